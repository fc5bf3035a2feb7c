#include "dbwrite/BadFileCreator.h"

#include "log/Log.h"
#include "platform/DataReader.h"
#include "platform/Folders.h"

#include <unistd.h>

#include <filesystem>

namespace tarnwick {
namespace {

// Whether a new file can be made in the file's folder, without touching the file itself.
bool CanCreateIn(const std::string& fileName)
{
    namespace fs = std::filesystem;
    fs::path folder = fs::path(fileName).parent_path();
    if (folder.empty())
        folder = ".";
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return platform::makeFolders(folder.string());
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

} // namespace

TBadFileCreator::TBadFileCreator()
{
    Writer.SetEncoding("UTF-8 + BOM");
    Writer.Delimiter = ",";
    Writer.QuoteChar = "\"";
}

std::string TBadFileCreator::FallbackFileName(const std::string& fileName)
{
    return platform::documentsFolder() + "/Tarnwick/" + std::filesystem::path(fileName).filename().string();
}

void TBadFileCreator::SetSource(TDataReader& reader)
{
    Reader = &reader;
    BadFileName_ = reader.GetBadFileName();
    Writer.WriteHeader = reader.HasFieldNames();
    std::vector<std::string> names;
    FieldCount = reader.GetFieldCount();
    for (int i = 0; i < FieldCount; ++i)
        names.push_back(reader.GetFieldName(i));
    Writer.SetFieldNames(names);
    Writer.SetSourceFieldNames(names);
}

void TBadFileCreator::StartCreate()
{
    HasBadRecords_ = false;
    CreatedThisRun = false;
}

void TBadFileCreator::OpenIfNeeded()
{
    if (Opened)
        return;
    if (!CanCreateIn(BadFileName_)) {
        BadFileName_ = FallbackFileName(BadFileName_);
        platform::makeFolders(std::filesystem::path(BadFileName_).parent_path().string());
    }
    Writer.SetExactFileName(BadFileName_);
    try {
        Writer.BeforeWork();   // an earlier bad file is kept as ".bak"; the header is written
    } catch (const Exception&) {
        CreatedThisRun = Writer.IsOpen();   // a file made but left without its header goes at the end
        throw;
    }
    Opened = true;
    CreatedThisRun = true;
}

void TBadFileCreator::WriteCurrentRecord()
{
    if (Reader)
        WriteFailedData(CurrentRecordText());
}

std::string TBadFileCreator::CurrentRecordText()
{
    if (!Reader)
        return {};
    Writer.StartRecord();
    try {
        for (int i = 0; i < FieldCount; ++i)
            Writer.SetValue(i, Reader->GetFieldValue(i));
    } catch (const TDataReadError& e) {
        // A record that does not parse has no values: keep it as the source wrote it.
        Writer.StartRecord();
        Writer.SetValue(FieldCount - 1, e.RecordText);
    }
    return Writer.CurrentLine();
}

void TBadFileCreator::WriteFailedData(const std::string& data)
{
    OpenIfNeeded();
    // The rows come each preceded by "\r\n"; in the file each ends its line.
    const std::string rows = data.rfind("\r\n", 0) == 0 ? data.substr(2) : data;
    Writer.WriteText(rows + "\r\n");
    HasBadRecords_ = true;
}

void TBadFileCreator::RetireStaleFile()
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(BadFileName_, error)))
        return;
    try {
        KeepAsBackup(BadFileName_);
    } catch (const Exception& e) {
        TLog::GetLogger("cmdline").Warn("The bad file of an earlier run stays: " + e.message());
    }
}

void TBadFileCreator::EndCreate()
{
    try {
        Writer.AfterWork();
    } catch (const Exception& e) {
        TLog::Global().Debug("Close bad file error: " + e.message());
    }
    Opened = false;
    if (!HasBadRecords_ && CreatedThisRun) {
        std::error_code ignored;
        std::filesystem::remove(BadFileName_, ignored);
    } else if (!HasBadRecords_) {
        RetireStaleFile();
    }
    CreatedThisRun = false;
}

} // namespace tarnwick
