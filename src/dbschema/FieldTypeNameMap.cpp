/*
 * Maps field type names to column types of the selected database and holds the process-wide
 * DefaultFieldType setting. The setting lives in a function-local string guarded by a mutex, read
 * under the lock by DefaultFieldType and replaced by SetDefaultFieldType. A map copies it once
 * when constructed, so a later change reaches only maps made afterwards. The ini helpers read and
 * write the same section and key.
 */
#include "dbschema/FieldTypeNameMap.h"

#include "log/Log.h"
#include "platform/IniFile.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string_view>
#include <utility>

namespace tarnwick {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kPostgresTypes = {{
    {"integer", "integer"},
    {"largeint", "bigint"},
    {"bytes", "bit(127)"},
    {"boolean", "boolean"},
    {"string", "varchar(255)"},
    {"datetime", "timestamp"},
    {"date", "date"},
    {"time", "time"},
    {"timestamp", "timestamp"},
    {"float", "numeric"},
    {"blob", "bytea"},
    {"widestring", "varchar(255)"},
    {"memo", "text"},
    {"unknown", "varchar(255)"},
}};

constexpr const char* kSection = "DBImport";
constexpr const char* kKey = "DefaultFieldType";

std::string& setting()
{
    static std::string value;
    return value;
}

// The options dialog may change the setting while a worker thread creates a table.
std::mutex& settingLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

TFieldTypeNameMap::TFieldTypeNameMap() : TFieldTypeNameMap(DefaultFieldType()) {}

TFieldTypeNameMap::TFieldTypeNameMap(std::string defaultFieldType) : DefaultFieldType_(std::move(defaultFieldType)) {}

void TFieldTypeNameMap::SelectDatabase(const std::string& databaseType)
{
    // A provider name becomes its database type first ("PostgreSQL" -> "postgres").
    const std::string name = LowerAscii(databaseType);
    // Any other name clears the selection, after which MapType gives empty text.
    Selected_ = name.find("postgres") != std::string::npos ? "postgres" : std::string();
}

std::string TFieldTypeNameMap::AbstractTypeName(const std::string& fieldTypeName)
{
    std::string name = LowerAscii(fieldTypeName);
    // Every occurrence of "ft" is removed, not just a prefix; the search resumes at the point of
    // the erase.
    for (std::size_t at = name.find("ft"); at != std::string::npos; at = name.find("ft", at))
        name.erase(at, 2);
    return name;
}

std::string TFieldTypeNameMap::MapType(const std::string& fieldTypeName) const
{
    if (Selected_.empty())
        return {};
    const std::string name = AbstractTypeName(fieldTypeName);
    // Only the exact abstract name "string" is replaced: with DefaultFieldType "text", ftString
    // gives "text", but ftWideString still gives "varchar(255)".
    if (name == "string" && !DefaultFieldType_.empty())
        return DefaultFieldType_;
    const auto row = std::find_if(kPostgresTypes.begin(), kPostgresTypes.end(),
                                  [&](const auto& entry) { return entry.first == name; });
    // A name without a row falls back to the last row, "unknown": ftLargeint gives "bigint", and
    // ftVariant gives "varchar(255)".
    return std::string(row != kPostgresTypes.end() ? row->second : kPostgresTypes.back().second);
}

std::string ReadDefaultFieldType(const std::string& iniFileName)
{
    return TIniFile(iniFileName).ReadString(kSection, kKey, "");
}

void WriteDefaultFieldType(const std::string& iniFileName, const std::string& fieldType)
{
    TIniFile(iniFileName).WriteString(kSection, kKey, fieldType);
}

std::string DefaultFieldType()
{
    std::lock_guard guard(settingLock());
    return setting();
}

void SetDefaultFieldType(std::string fieldType)
{
    std::lock_guard guard(settingLock());
    setting() = std::move(fieldType);
}

void LoadDefaultFieldType(const std::string& iniFileName) { SetDefaultFieldType(ReadDefaultFieldType(iniFileName)); }

} // namespace tarnwick
