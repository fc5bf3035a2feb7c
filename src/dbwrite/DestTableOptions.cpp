/*
 * Reads and writes the destination schema and table options in an INI section, and accepts older
 * key names when loading. Load types are stored as numbers 0 to 3 that index kLoadTypes, and both
 * directions convert between number and name. Equals compares every saved field.
 */
#include "dbwrite/DestTableOptions.h"

#include "log/Log.h"
#include "platform/IniFile.h"
#include "platform/TextUtil.h"

namespace tarnwick {
namespace {

// The first key that holds a non-empty value.
std::string ReadEither(const TIniFile& ini, const std::string& section, const char* key, const char* oldKey)
{
    std::string value = ini.ReadString(section, key, "");
    // The old key is read only when the new one is missing or empty.
    if (value.empty())
        value = ini.ReadString(section, oldKey, "");
    return value;
}

} // namespace

void TDestSchemaOptions::SaveToFile(const std::string& fileName, const std::string& section) const
{
    TMyIniFile ini(fileName);
    ini.WriteString(section, "DestSchema", Schema);
}

void TDestSchemaOptions::LoadFromFile(const std::string& fileName, const std::string& section)
{
    const TMyIniFile ini(fileName);
    const bool present = ini.ValueExists(section, "DestSchema") || ini.ValueExists(section, "Schema");
    // Schema keeps its value when neither key exists; a key that is present but empty clears it.
    if (present)
        Schema = ReadEither(ini, section, "DestSchema", "Schema");
}

bool TDestSchemaOptions::Equals(const TDataConvertModel& other) const
{
    const auto* o = dynamic_cast<const TDestSchemaOptions*>(&other);
    return o && Schema == o->Schema;
}

// An empty load type means the first entry, the one numbered 0.
std::string EffectiveLoadType(const std::string& loadType) { return loadType.empty() ? kLoadTypes[0] : loadType; }

int LoadTypeNumber(const std::string& loadType)
{
    const std::string lower = LowerAscii(loadType);
    // The match ignores case, so "UPDATE" gives 2; any name outside the four gives -1.
    for (int i = 0; i < 4; ++i) {
        if (lower == LowerAscii(kLoadTypes[i]))
            return i;
    }
    return -1;
}

void TDestTableOptions::SaveToFile(const std::string& fileName, const std::string& section) const
{
    TMyIniFile ini(fileName);
    ini.WriteString(section, "DestTable", TableName);
    // An empty or unknown load type is written as 1.
    const int number = LoadType.empty() ? 1 : LoadTypeNumber(LoadType);
    ini.WriteInteger(section, "LoadType", number < 0 ? 1 : number);
    // Only an update needs a key; an old one must not linger in the file.
    if (number == 2 || number == 3)
        ini.WriteString(section, "UpdateKey", UpdateKey);
    else if (ini.ValueExists(section, "UpdateKey"))
        ini.DeleteKey(section, "UpdateKey");
    ini.WriteString(section, "SaveToSqlFile", SqlFile);
    ini.WriteString(section, "SqlToSqlEncoding", SqlFileEncoding);
}

void TDestTableOptions::LoadFromFile(const std::string& fileName, const std::string& section)
{
    const TMyIniFile ini(fileName);
    TableName = ReadEither(ini, section, "DestTable", "Table");
    const int number = ini.ReadInteger(section, "LoadType", 0);
    // A missing key reads as 0. An out-of-range number keeps the current LoadType and warns in
    // both the command-line and global logs.
    if (number >= 0 && number < 4) {
        LoadType = kLoadTypes[number];
    } else {
        // Only a load type the user chose may empty a table.
        const std::string warning = "LoadType=" + std::to_string(number) + " in " + fileName +
                                    " is not a load type (0 Append, 1 Replace, 2 Update, 3 Upsert); the load type stays " +
                                    EffectiveLoadType(LoadType) + ".";
        TLog::GetLogger("cmdline").Warn(warning);
        TLog::Global().Warn(warning);
    }
    // UpdateKey is read whatever the load type is; saving removes it for load types other than 2
    // and 3.
    UpdateKey = ini.ReadString(section, "UpdateKey", "");
    SqlFile = ini.ReadString(section, "SaveToSqlFile", "");
    SqlFileEncoding = ini.ReadString(section, "SqlToSqlEncoding", "");
}

bool TDestTableOptions::Equals(const TDataConvertModel& other) const
{
    const auto* o = dynamic_cast<const TDestTableOptions*>(&other);
    return o && TableName == o->TableName && LoadType == o->LoadType && UpdateKey == o->UpdateKey
           && SqlFile == o->SqlFile && SqlFileEncoding == o->SqlFileEncoding;
}

} // namespace tarnwick
