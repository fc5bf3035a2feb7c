/*
 * Works out a file name from a template with date placeholders, turns UTF-8 text into the chosen
 * encoding, and writes records to a file through a raw descriptor. TFileWriter holds the name,
 * encoding and field names, while TFlatFileWriter owns the open file. OpenFile must run before
 * WriteText: it moves an existing file to ".bak", creates a new one exclusively without following
 * links, and writes the byte-order mark. WriteBytes counts whole texts in Written_; on a failed
 * write it cuts the file back to that count and stores Broken_, and every later write then throws.
 * AfterWork closes the file and reports a failed close.
 */
#include "dbwrite/FileWriter.h"

#include "dbschema/TableStruct.h"
#include "platform/Exception.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/TextCodec.h"
#include "platform/TextUtil.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace tarnwick {
namespace {

std::string TwoDigits(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// Every occurrence of `tag`, compared without regard to case, replaced by `value`.
std::string ReplaceTag(const std::string& text, const std::string& tag, const std::string& value)
{
    // Positions found in the lowered copy fit the original because only ASCII letters change, byte
    // for byte; the callers' tags are lowercase. Example: text "a#MM#b", tag "#mm#", value "07":
    // at=1, out="a07", from=5, then "b" gives "a07b".
    const std::string lower = LowerAscii(text);
    std::string out;
    std::size_t from = 0;
    // The search runs over the original text only, so a value that holds a tag is never replaced
    // again.
    for (std::size_t at = lower.find(tag); at != std::string::npos; at = lower.find(tag, from)) {
        out.append(text, from, at - from);
        out += value;
        from = at + tag.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

bool IsUtf16Encoding(const std::string& encoding)
{
    // Any name that is not "ANSI" and holds no "UTF-8" counts as UTF-16, so "UTF-8 + BOM" stays
    // UTF-8.
    return encoding != "ANSI" && encoding.find("UTF-8") == std::string::npos;
}

} // namespace

std::string ResolveFileNameTemplate(const std::string& fileNameTemplate, const std::tm& now)
{
    // A template without '#' can hold no tag, so it is returned unchanged and the six scans are
    // skipped.
    if (fileNameTemplate.find('#') == std::string::npos)
        return fileNameTemplate;
    std::string name = fileNameTemplate;
    // std::tm counts years from 1900 and months from 0, hence the added 1900 and 1.
    name = ReplaceTag(name, "#yyyy#", std::to_string(now.tm_year + 1900));
    name = ReplaceTag(name, "#mm#", TwoDigits(now.tm_mon + 1));
    name = ReplaceTag(name, "#dd#", TwoDigits(now.tm_mday));
    name = ReplaceTag(name, "#hh#", TwoDigits(now.tm_hour));
    name = ReplaceTag(name, "#mi#", TwoDigits(now.tm_min));
    return ReplaceTag(name, "#ss#", TwoDigits(now.tm_sec));
}

std::string EncodeText(const std::string& text, const std::string& encoding)
{
    if (!IsUtf16Encoding(encoding))
        return text;
    // Only the exact name "Unicode Big Endian" gives big-endian; every other UTF-16 name gives
    // little-endian.
    return platform::utf8ToUtf16(text, encoding == "Unicode Big Endian");
}

std::string ByteOrderMark(const std::string& encoding)
{
    if (encoding == "UTF-8 + BOM")
        return "\xEF\xBB\xBF";
    if (encoding == "Unicode")
        return "\xFF\xFE";
    if (encoding == "Unicode Big Endian")
        return "\xFE\xFF";
    return {};
}

void TFileWriter::SetFileName(const std::string& fileNameTemplate)
{
    FileNameTemplate_ = fileNameTemplate;
    const std::time_t clock = std::time(nullptr);   // one reading for every part
    std::tm now{};
    // localtime_r gives local time into a buffer of our own, so no static buffer is shared.
    localtime_r(&clock, &now);
    FileName_ = ResolveFileNameTemplate(fileNameTemplate, now);
}

void TFileWriter::SetExactFileName(const std::string& fileName)
{
    FileNameTemplate_ = fileName;
    FileName_ = fileName;
}

void TFileWriter::InitBySourceTableStruct(const TTableStruct* source)
{
    if (!source)
        return;
    SourceName_ = source->TableName;
    SourceFieldNames_ = source->DestFieldNames;
    // Names set earlier by SetFieldNames keep precedence; only an empty list takes the source's
    // names.
    if (FieldNames_.empty())
        FieldNames_ = SourceFieldNames_;
    SourceFieldTypes_.clear();
    for (const std::string& name : SourceFieldNames_) {
        const auto found = source->FieldTypes.find(name);
        // A field missing from the type map gets ftUnknown, so the types stay aligned, index by
        // index, with SourceFieldNames_.
        SourceFieldTypes_.push_back(found == source->FieldTypes.end() ? ftUnknown : found->second);
    }
}

void KeepAsBackup(const std::string& fileName)
{
    // The rename replaces an older backup in one step.
    const std::string backup = fileName + ".bak";
    const std::string failure = "Cannot rename " + fileName + " to " + backup + ": ";
    if (platform::isSymbolicLink(backup))
        throw Exception(failure + "it is a symbolic link");
    if (std::rename(fileName.c_str(), backup.c_str()) != 0)
        throw Exception(failure + std::strerror(errno));
}

// Closing here reports no error; AfterWork is the path that reports a failed close.
TFlatFileWriter::~TFlatFileWriter() { Close(); }

void TFlatFileWriter::Close()
{
    if (Fd_ >= 0)
        ::close(Fd_);
    Fd_ = -1;
}

void TFlatFileWriter::OpenFile()
{
    namespace fs = std::filesystem;
    // Reopening first releases any earlier descriptor and resets the broken state and byte count,
    // so the truncation offset starts at 0.
    Close();
    Broken_.clear();
    Written_ = 0;
    const fs::path path(FileName_);
    if (path.has_parent_path() && !platform::makeFolders(path.parent_path().string()))
        throw Exception("Cannot create the folder " + path.parent_path().string());
    // A link at the file's name could lead the output anywhere: it is refused,
    // not followed, and not moved over a backup.
    if (platform::isSymbolicLink(FileName_))
        throw Exception("Cannot create the file " + FileName_ + ": it is a symbolic link");
    std::error_code error;
    // symlink_status does not follow links, and its error_code form does not throw; a name it
    // cannot read counts as absent, and O_EXCL then decides.
    if (fs::exists(fs::symlink_status(path, error)))
        KeepAsBackup(FileName_);
    // The name is free now; a file or link appearing there meanwhile is not written through.
    Fd_ = ::open(FileName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (Fd_ < 0)
        throw Exception("Cannot create the file " + FileName_ + ": " + std::strerror(errno));
    // The mark goes through WriteBytes so it counts in Written_, and a later cut never removes it;
    // for encodings without a mark, nothing is written.
    WriteBytes(ByteOrderMark(Encoding_));
}

void TFlatFileWriter::WriteText(const std::string& text)
{
    if (Fd_ < 0)
        throw Exception("The file " + FileName_ + " is not open");
    if (IsUtf16Encoding(Encoding_))
        WriteBytes(EncodeText(text, Encoding_));
    else
        WriteBytes(text);
}

void TFlatFileWriter::WriteBytes(const std::string& bytes)
{
    if (!Broken_.empty())
        throw Exception(Broken_);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::write(Fd_, bytes.data() + done, bytes.size() - done);
        // A write cut short by a signal is retried from the same offset.
        if (got < 0 && errno == EINTR)
            continue;
        // A write that takes no bytes of a non-empty request counts as a full disk (ENOSPC).
        if (got <= 0) {
            const int error = got < 0 ? errno : ENOSPC;
            // The part that went in is no whole text: cut it off again.
            if (done > 0 && ::ftruncate(Fd_, Written_) == 0)
                ::lseek(Fd_, Written_, SEEK_SET);
            Broken_ = "Cannot write to the file " + FileName_ + ": " + std::strerror(error);
            throw Exception(Broken_);
        }
        done += static_cast<std::size_t>(got);
    }
    Written_ += static_cast<std::int64_t>(done);
}

void TFlatFileWriter::AfterWork()
{
    if (Fd_ < 0)
        return;
    // close can report delayed write errors; the descriptor counts as released either way, so Fd_
    // is cleared before the check.
    const int result = ::close(Fd_);
    Fd_ = -1;
    // When the writer is already broken, its reason has been thrown before and is not thrown
    // again.
    if (result != 0 && Broken_.empty())
        throw Exception("Cannot write to the file " + FileName_ + ": " + std::strerror(errno));
}

} // namespace tarnwick
