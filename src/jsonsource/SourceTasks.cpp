/*
 * Builds runner tasks for the source side's long work. The download and line-count tasks keep
 * their own copies of their arguments, while the folder scan keeps a reference to the caller's
 * scanner. Each task returns 0 once its work returns.
 */
#include "jsonsource/SourceTasks.h"

#include "jsonsource/FileDownloader.h"
#include "jsonsource/FolderScanner.h"
#include "jsonsource/LineCounter.h"

namespace tarnwick {

TTaskRunner::TTask DownloadTask(std::string url, std::string path, std::int64_t maxBytes)
{
    return [url = std::move(url), path = std::move(path), maxBytes](TTaskContext& context) {
        TTaskProgressMonitor monitor(context);
        TFileDownloader downloader;
        downloader.SetMonitor(&monitor);
        downloader.SetMaxBytes(maxBytes);
        // The hook ends a running transfer at once; the check after each piece
        // catches a request that came before the transfer began.
        const TScopedStopHook hook(context, [&downloader] { downloader.Stop(); });
        // Polled during the transfer, this stops a download whose stop request came before the
        // hook could reach a running transfer.
        downloader.ProcessMessages = [&] {
            if (context.StopRequested())
                downloader.Stop();
        };
        downloader.Download(url, path);
        return 0;
    };
}

TTaskRunner::TTask FolderScanTask(TFolderScanner& scanner)
{
    return [&scanner](TTaskContext& context) {
        scanner.Scan();
        // Position and total are both the file count, so the progress reads complete.
        context.Progress(scanner.Count, scanner.Count);
        return 0;
    };
}

TTaskRunner::TTask LineCountTask(std::string path)
{
    return [path = std::move(path)](TTaskContext& context) {
        const std::int64_t lines = TFileLineCountCache::GetLineCount(path);
        // The line count is both position and total, so progress ends complete.
        context.Progress(lines, lines);
        return 0;
    };
}

} // namespace tarnwick
