#pragma once
// The destination options of a session: the destination fields in write order
// with their date formats and null texts, and the writer of the next run.
#include "dbschema/NameValueList.h"
#include "session/SessionSides.h"

#include <string>
#include <vector>

namespace tarnwick {

class TDataWriter;

// A field as the field map page (or a session file) adds it.
struct TDestItemInfo {
    std::string Name;
    std::string DateFormat;
    std::string NullText;
    bool Flag = false;
};

class TDestOptions : public TDestOptionsBase {
public:
    std::vector<std::string> DestFields;
    TNameValueList DateFormats;
    TNameValueList NullValues;
    std::vector<std::string> FlaggedFields;   // not saved

    // The texts of the three lists are equal.
    bool Equals(const TDataConvertModel& other) const override;

    virtual void CreateWriters() = 0;
    virtual void FreeWriters() { CurrentWriter = nullptr; }
    virtual void PrepareDataWriter() = 0;
    virtual std::string GetDestDesc() const = 0;
    virtual void AddAllFields() = 0;
    // Whether the field holds dates in the destination (decides whether
    // AddDestItem keeps a date format).
    virtual bool IsDateField(const std::string& name) const { (void)name; return false; }
    // Without a field map the destination fields follow the source's columns,
    // known once the reader is open: by name, else by position. With
    // `keepFields` (a shared writer is at work) the fields stay and the source
    // is laid out onto them. Returns per destination field the source column
    // it takes (-1: none), or nothing when the source is read as it is.
    virtual std::vector<int> FollowSourceColumns(const std::vector<std::string>& sourceNames, bool keepFields)
    {
        (void)sourceNames, (void)keepFields;
        return {};
    }

    void AddDestItem(const TDestItemInfo& info);
    // As AddDestItem, but a date format is kept whenever one is given.
    void AddDestItemFromFile(const TDestItemInfo& info);
    void ClearDestItems();
    const std::string& GetDestField(int i) const { return DestFields.at(static_cast<std::size_t>(i)); }
    std::string GetDateFormat(int i) const { return DateFormats.Value(GetDestField(i)); }
    std::string GetNullValue(int i) const { return NullValues.Value(GetDestField(i)); }
    bool IsFlagged(int i) const;
    int GetDestFieldCount() const { return static_cast<int>(DestFields.size()); }

    // AfterLoad, then PrepareDataWriter: called before every run.
    void PrepareConvert();
    // The writer of the next run; owned by the options.
    TDataWriter* DataWriter() const { return CurrentWriter; }

protected:
    TDataWriter* CurrentWriter = nullptr;
};

} // namespace tarnwick
