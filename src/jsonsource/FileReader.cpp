/*
 * Implements the file-based reader. SetFileName checks that the file exists and holds more than a
 * byte-order mark, and LogFileInfo writes its size, line count and a sample to the debug log once
 * per file. The field methods append an optional "FileName" field after the reader's own fields,
 * whose values come from DoGetFieldValue.
 */
#include "jsonsource/FileReader.h"

#include "jsonsource/LineCounter.h"
#include "jsonsource/TextFile.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/TextCodec.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

// A file that holds a byte-order mark and nothing else has no text either.
bool OnlyByteOrderMark(const std::string& path, std::uintmax_t size) {
    // No byte-order mark is longer than four bytes, so larger files are not read; a smaller file
    // counts as empty only when the detected mark spans all its bytes.
    if (size > 4)
        return false;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return !bytes.empty() && platform::detectBom(bytes).length == bytes.size();
}

} // namespace

// 1023 gives "1023 Bytes", 1536 gives "1.500 KB", and 1048576 gives "   1.000 MB", padded to eight
// characters; 1048575 still counts in KB.
std::string FileSizeText(std::uint64_t size) {
    char text[64];
    if (size < 1024)
        std::snprintf(text, sizeof text, "%llu Bytes", static_cast<unsigned long long>(size));
    else if (size > 1048575)
        std::snprintf(text, sizeof text, "%8.3f MB", static_cast<double>(size) / 1048576.0);
    else
        std::snprintf(text, sizeof text, "%3.3f KB", static_cast<double>(size) / 1024.0);
    return text;
}

void TFileReader::SetFileName(const std::string& path) {
    // The error_code overloads report failure instead of throwing; a failed file_size also counts
    // as empty.
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        throw Exception("Can not find file: " + path);
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size == 0 || OnlyByteOrderMark(path, size))
        throw Exception("The file is empty: " + path);
    FileName = path;
}

void TFileReader::LogFileInfo() {
    if (TDebugHelper::IsLogged(FileName))
        return;
    TLogger& log = TLog::Global();
    log.Debug(FileName);
    std::error_code error;
    log.Debug(FileSizeText(fs::file_size(FileName, error)));
    // Counted here, not when the name is set: a reader that counts its objects
    // first leaves the count in the cache, and the file is read once.
    if (NeedLineCount())
        LineCount = TFileLineCountCache::GetLineCount(FileName);
    if (NeedLineCount())
        log.Debug(std::to_string(LineCount) + " lines");
    if (NeedLogFileContent())
        log.Debug(GetFileSample(FileName, LineCount));
    TDebugHelper::MarkLogged(FileName);
}

bool TFileReader::NeedLogFileContent() { return true; }

bool TFileReader::NeedLineCount() { return true; }

bool TFileReader::IsFileNameField(int index) const {
    // The name field sits just past the reader's own fields: with three FieldNames it is index 3.
    return FileNameAsColumn && index == static_cast<int>(FieldNames.size());
}

std::string TFileReader::GetFieldName(int index) {
    if (IsFileNameField(index))
        return "FileName";
    return FieldNames.at(static_cast<std::size_t>(index));
}

std::string TFileReader::GetFieldValue(int index) {
    if (!IsFileNameField(index))
        return DoGetFieldValue(index);
    return WithoutExt ? ExtractFileNameOnly(FileName) : fs::path(FileName).filename().string();
}

int TFileReader::GetFieldCount() { return static_cast<int>(FieldNames.size()) + (FileNameAsColumn ? 1 : 0); }

std::string TFileReader::GetDesc() { return "From File: " + FileName; }

std::string TFileReader::GetBadFileName() {
    const fs::path path(FileName);
    const std::string ext = path.extension().string();
    // The extension test is case-sensitive: ".txt", ".xls" and ".xlsx" give a "_bad.csv" name, and
    // every other extension, ".XLSX" included, a "_bad.txt" one.
    const bool sheet = ext == ".txt" || ext == ".xls" || ext == ".xlsx";
    return RemoveFileExt(FileName) + "_bad" + (sheet ? ".csv" : ".txt");
}

} // namespace tarnwick
