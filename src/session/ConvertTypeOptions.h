#pragma once
// The kind of a session: "ConvertType" is source type + "To" + destination type
// ("JsonToTable", "JsonSetToTable"); a type name containing "Set" stands for a
// set of items. It is the first option object of every session.
#include "session/DataConvertModel.h"

#include <memory>
#include <string>

namespace tarnwick {

class TConvertTypeOptions : public TDataConvertModel {
public:
    TConvertTypeOptions() = default;
    // Splits the convert type at its first "To" (both halves empty without one).
    explicit TConvertTypeOptions(const std::string& convertType);

    // The options stored in the file's main section, or none when the file has
    // no main section or does not name both a source and a destination type.
    static std::unique_ptr<TConvertTypeOptions> CreateFromFile(const std::string& fileName);
    // A copy; an empty SourceType or DestType is refilled from ConvertType.
    std::unique_ptr<TConvertTypeOptions> Clone() const;

    std::string ConvertType;
    std::string SourceType;
    std::string DestType;
    std::string SourceStoreType;

    bool Is1To1() const;
    bool IsNTo1() const;
    bool IsNToN() const;
    std::string Describe() const;

    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
};

} // namespace tarnwick
