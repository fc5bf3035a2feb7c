/*
 * Loads, saves and compares two option groups: the run's error limit and log file, and its row
 * window. Each group writes only its own keys into the caller's section of the session file. The
 * file also holds the check that keeps a log file apart from the source file.
 */
#include "session/ConvertMiscOptions.h"

#include "platform/Exception.h"
#include "platform/FileUtil.h"
#include "platform/IniDocument.h"
#include "platform/IniFile.h"

namespace tarnwick {

void TConvertMiscOptions::SaveToFile(const std::string& fileName, const std::string& section) const
{
    TIniFile ini(fileName);
    ini.WriteInteger(section, "ErrorsToAllow", ErrorsToAllow);
    ini.WriteString(section, "LogFile", LogFile);
}

void TConvertMiscOptions::LoadFromFile(const std::string& fileName, const std::string& section)
{
    const TMyIniFile ini(fileName);
    // A missing key gives the same 50 the field starts with, so a file without this key loads like
    // a new object.
    ErrorsToAllow = ini.ReadInteger(section, "ErrorsToAllow", 50);
    LogFile = ini.ReadString(section, "LogFile", "");
}

bool TConvertMiscOptions::Equals(const TDataConvertModel& other) const
{
    const auto* o = dynamic_cast<const TConvertMiscOptions*>(&other);
    // The cast fails for any other option class, so objects of different classes are never equal.
    return o && ErrorsToAllow == o->ErrorsToAllow && LogFile == o->LogFile;
}

// The comparison ignores case, so "Part" and "PART" also select the row window.
bool TConvertRowsSelectOptions::IsPart() const { return platform::IniDocument::sameName(LoadRowsType, "part"); }

void TConvertRowsSelectOptions::SaveToFile(const std::string& fileName, const std::string& section) const
{
    TIniFile ini(fileName);
    ini.WriteString(section, "LoadRowsType", LoadRowsType);
    ini.WriteInteger(section, "LoadRows", LoadRows);
    ini.WriteInteger(section, "SkipRows", SkipRows);
}

void TConvertRowsSelectOptions::LoadFromFile(const std::string& fileName, const std::string& section)
{
    const TIniFile ini(fileName);
    LoadRowsType = ini.ReadString(section, "LoadRowsType", "");
    LoadRows = ini.ReadInteger(section, "LoadRows", 0);
    SkipRows = ini.ReadInteger(section, "SkipRows", 0);
}

bool TConvertRowsSelectOptions::Equals(const TDataConvertModel& other) const
{
    const auto* o = dynamic_cast<const TConvertRowsSelectOptions*>(&other);
    return o && LoadRowsType == o->LoadRowsType && LoadRows == o->LoadRows && SkipRows == o->SkipRows;
}

void CheckLogFileIsNotSourceFile(const std::string& logFile, const std::string& sourceFile)
{
    if (platform::isSameFile(logFile, sourceFile))
        throw Exception("Log File can not set to Source Data File.");
}

} // namespace tarnwick
