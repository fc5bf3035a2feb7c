#include "dbwrite/FileWriter.h"

#include "connection/TextUtil.h"
#include "dbschema/TableStruct.h"
#include "platform/Exception.h"
#include "platform/Folders.h"
#include "platform/TextCodec.h"

#include <cstdio>
#include <filesystem>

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
    const std::string lower = LowerAscii(text);
    std::string out;
    std::size_t from = 0;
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
    return encoding != "ANSI" && encoding.find("UTF-8") == std::string::npos;
}

} // namespace

std::string ResolveFileNameTemplate(const std::string& fileNameTemplate, const std::tm& now)
{
    if (fileNameTemplate.find('#') == std::string::npos)
        return fileNameTemplate;
    std::string name = fileNameTemplate;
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
    if (FieldNames_.empty())
        FieldNames_ = SourceFieldNames_;
    SourceFieldTypes_.clear();
    for (const std::string& name : SourceFieldNames_) {
        const auto found = source->FieldTypes.find(name);
        SourceFieldTypes_.push_back(found == source->FieldTypes.end() ? ftUnknown : found->second);
    }
}

TFlatFileWriter::~TFlatFileWriter() = default;

void TFlatFileWriter::OpenFile()
{
    namespace fs = std::filesystem;
    if (File_.is_open())
        File_.close();
    const fs::path path(FileName_);
    if (path.has_parent_path() && !platform::makeFolders(path.parent_path().string()))
        throw Exception("Cannot create the folder " + path.parent_path().string());
    std::error_code error;
    if (fs::exists(path, error)) {
        const fs::path backup(FileName_ + ".bak");
        fs::remove(backup, error);
        fs::rename(path, backup, error);
        if (error)
            throw Exception("Cannot rename " + FileName_ + " to " + backup.string() + ": " + error.message());
    }
    File_.open(path, std::ios::binary | std::ios::trunc);
    if (!File_)
        throw Exception("Cannot create the file " + FileName_);
    const std::string mark = ByteOrderMark(Encoding_);
    File_.write(mark.data(), static_cast<std::streamsize>(mark.size()));
}

void TFlatFileWriter::WriteText(const std::string& text)
{
    if (!File_.is_open())
        throw Exception("The file " + FileName_ + " is not open");
    if (text.empty())
        return;
    if (IsUtf16Encoding(Encoding_)) {
        const std::string bytes = EncodeText(text, Encoding_);
        File_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    } else {
        File_.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    if (!File_)
        throw Exception("Cannot write to the file " + FileName_);
}

void TFlatFileWriter::AfterWork()
{
    if (!File_.is_open())
        return;
    File_.close();
    if (File_.fail())
        throw Exception("Cannot write to the file " + FileName_);
}

} // namespace tarnwick
