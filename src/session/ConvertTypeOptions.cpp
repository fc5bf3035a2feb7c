/*
 * Holds a session's kind and its two type names. It splits the kind into source and destination at
 * "To", reads and writes the four keys, and classes the kind as 1-to-1, N-to-1 or N-to-N by which
 * names contain "Set".
 */
#include "session/ConvertTypeOptions.h"

#include "platform/IniFile.h"

namespace tarnwick {
namespace {

void splitConvertType(const std::string& convertType, std::string& sourceType, std::string& destType)
{
    // The split uses the first "To" and is case-sensitive: "JsonSetToTable" gives "JsonSet" and
    // "Table".
    const auto to = convertType.find("To");
    sourceType = to == std::string::npos ? std::string() : convertType.substr(0, to);
    destType = to == std::string::npos ? std::string() : convertType.substr(to + 2);
}

} // namespace

TConvertTypeOptions::TConvertTypeOptions(const std::string& convertType) : ConvertType(convertType)
{
    splitConvertType(ConvertType, SourceType, DestType);
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::CreateFromFile(const std::string& fileName)
{
    const std::string section = GetSessionSection(fileName);
    if (section.empty())
        return nullptr;
    auto options = std::make_unique<TConvertTypeOptions>();
    options->LoadFromFile(fileName, section);
    // The kind itself is not required here; both type names are.
    if (options->SourceType.empty() || options->DestType.empty())
        return nullptr;
    return options;
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::Clone() const
{
    auto copy = std::make_unique<TConvertTypeOptions>(*this);
    // With ConvertType "JsonSetToTable" and an empty SourceType, the copy gets SourceType
    // "JsonSet", while a non-empty DestType stays as copied.
    if (copy->SourceType.empty() || copy->DestType.empty()) {
        std::string source, dest;
        splitConvertType(ConvertType, source, dest);
        if (copy->SourceType.empty())
            copy->SourceType = source;
        if (copy->DestType.empty())
            copy->DestType = dest;
    }
    return copy;
}

// A single source with a set destination makes all three of these checks false.
bool TConvertTypeOptions::Is1To1() const { return !IsSetType(SourceType) && !IsSetType(DestType); }
bool TConvertTypeOptions::IsNTo1() const { return IsSetType(SourceType) && !IsSetType(DestType); }
bool TConvertTypeOptions::IsNToN() const { return IsSetType(SourceType) && IsSetType(DestType); }

std::string TConvertTypeOptions::Describe() const
{
    return "ConvertType: " + ConvertType + ", SourceType: " + SourceType + ", DestType: " + DestType +
           ", SourceStoreType: " + SourceStoreType;
}

void TConvertTypeOptions::SaveToFile(const std::string& fileName, const std::string& section) const
{
    TIniFile ini(fileName);
    ini.WriteString(section, "ConvertType", ConvertType);
    ini.WriteString(section, "SourceType", SourceType);
    ini.WriteString(section, "DestType", DestType);
    ini.WriteString(section, "SourceStoreType", SourceStoreType);
}

void TConvertTypeOptions::LoadFromFile(const std::string& fileName, const std::string& section)
{
    const TMyIniFile ini(fileName);
    // Missing keys read as empty strings, which CreateFromFile and the session's load treat as
    // unset.
    ConvertType = ini.ReadString(section, "ConvertType", "");
    SourceType = ini.ReadString(section, "SourceType", "");
    DestType = ini.ReadString(section, "DestType", "");
    SourceStoreType = ini.ReadString(section, "SourceStoreType", "");
}

bool TConvertTypeOptions::Equals(const TDataConvertModel& other) const
{
    const auto* o = dynamic_cast<const TConvertTypeOptions*>(&other);
    // All four fields take part, SourceStoreType included.
    return o && ConvertType == o->ConvertType && SourceType == o->SourceType && DestType == o->DestType &&
           SourceStoreType == o->SourceStoreType;
}

} // namespace tarnwick
