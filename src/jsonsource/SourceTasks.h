#pragma once
// The source side's long work as tasks of a TTaskRunner.
#include "platform/TaskRunner.h"

#include <cstdint>
#include <string>

namespace tarnwick {

class TFolderScanner;

// Downloads url into path (see TFileDownloader) with the given size limit in
// bytes. Progress counts the bytes received; a stop request ends the transfer
// and fails the task with "Download Stopped.".
TTaskRunner::TTask DownloadTask(std::string url, std::string path, std::int64_t maxBytes);

// Scans the folder the scanner is set to; its Files are read once the task has
// finished. The final progress gives the number of files found. The scanner is
// not owned and must outlive the task.
TTaskRunner::TTask FolderScanTask(TFolderScanner& scanner);

// Counts the lines of a text file (see TFileLineCountCache); the final progress
// gives the count as both position and total.
TTaskRunner::TTask LineCountTask(std::string path);

} // namespace tarnwick
