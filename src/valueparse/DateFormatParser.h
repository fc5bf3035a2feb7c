#pragma once
// Date format parsing: turns the detector's format names into the database's
// spelling and conversion template, prepares each date text so that the database
// can convert it with that template, detects the format of a column from sample
// values, and reads a date text into a date-time value.
//
// One parser serves one conversion on one thread: PrepareValue keeps the state of
// the value at hand in the object.
#include "platform/FieldType.h"
#include "platform/SampleRows.h"
#include "valueparse/DateFormatDetector.h"
#include "valueparse/DateLocaleTranslator.h"
#include "valueparse/DateTimeValue.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarnwick {

inline constexpr const char* kAutoDetect = "Auto Detect";
inline constexpr const char* kDetectPerRecord = "detect per record";

// A format name looked up once, for reading many values in it.
struct TResolvedDateFormat {
    std::string Name;
    std::vector<std::size_t> Indexes;   // the detector entries the name stands for
    // The layout of the first entry, which a value is read by before anything
    // else, when it is the canonical text's beginning; null otherwise.
    const TFixedDateLayout* CanonicalLayout = nullptr;
};

class TDateFormatParser {
public:
    TDateFormatParser();
    // With the given locale texts instead of the process locale's.
    explicit TDateFormatParser(const platform::LocaleSettings& locale);
    virtual ~TDateFormatParser();
    TDateFormatParser(const TDateFormatParser&) = delete;
    TDateFormatParser& operator=(const TDateFormatParser&) = delete;

    // Extension points for databases that convert some formats themselves; nothing here.
    virtual void NormalizeValue() {}
    virtual std::string ToTargetFormat(const std::string& format) const { return format; }
    virtual std::string DetectTargetFormat(const std::string& value);
    virtual std::string ToSqlFormat(const std::string& format, TFieldType fieldType) const;

    // ClearLocalNameCaches, then the detector's answer ("Cannot Detect" when none).
    std::string Detect(const std::string& value);
    std::string DefaultFormat() const { return ToTargetFormat("yyyy-mm-dd hh24:mi:ss"); }

    // The format of a column: the first format, in trial order, that every sample
    // value of the column matches (empty and "N/A" values do not count), in the
    // database's spelling. DefaultFormat when there is no value; the database's
    // spelling of "Cannot Detect" when no format fits them all.
    std::string DetectColumnFormat(const TSampleRows& rows, std::size_t column);
    // As DetectColumnFormat, but the detector's own name, and "CANNOT DETECT" when
    // there is nothing to detect from.
    std::string DetectColumnFormatRaw(const TSampleRows& rows, std::size_t column);

    // The text to hand to the database for a value of a field with this format.
    // Spreadsheet serials, ISODate wrappers and "detect per record" values come out
    // as "yyyy-mm-dd hh:mi:ss[.ffffff]"; a field of type ftTimeStampOffset keeps the
    // value's time-zone offset, any other type drops it.
    // Throws Exception for a value that no format reads under "detect per record",
    // an ISODate whose inner text is no date, and an unreadable spreadsheet serial.
    std::string PrepareValue(const std::string& value, const std::string& format, TFieldType fieldType = ftDateTime);

    // The date-time a value denotes in a format (the detector's name or the
    // database's spelling). 1 January 1900 when the value does not match the
    // format; throws Exception for impossible parts (month 13, hour 25).
    TDateTime ParseDateTime(const std::string& value, const std::string& format) const;
    // As ParseDateTime, for a format resolved once for a whole column.
    TDateTime ParseDateTime(const std::string& value, const TResolvedDateFormat& format) const;
    // As ParseDateTime, but nothing when the value does not match the format, so
    // that a value that is 1 January 1900 is told from one that is no date.
    std::optional<TDateTime> ReadDateTime(const std::string& value, const TResolvedDateFormat& format) const;
    TResolvedDateFormat Resolve(const std::string& format) const;

    void ClearLocalNameCaches();
    const std::vector<std::string>& FormatChoices() const { return FormatChoices_; }
    const TDateFormatDetector& Detector() const { return *Detector_; }
    const TDateLocaleTranslator& Translator() const { return *Translator_; }

protected:
    // Fills the target formats and choices through the virtual ToTargetFormat;
    // a subclass calls it again from its own constructor.
    void BuildTables();

    // The detector list indexes a format name stands for: its own entry, or every
    // entry with that database spelling. Empty for an unknown name.
    std::vector<std::size_t> FormatIndexes(const std::string& format) const;
    // The index of the first of these formats that the value matches, or -1.
    int MatchingIndex(const std::string& value, const std::vector<std::size_t>& indexes) const;
    // The value read by the detector entry; throws when the value does not match it.
    TDateTime ReadParts(const std::string& value, std::size_t index, std::string* offset) const;
    // The parts of a value from the groups of its pattern's match on the normalized text.
    TDateTime ReadGroups(const std::string& value, std::string_view normalized, const TDateFormatPattern& pattern,
                         const TRegexMatch& match, std::string* offset) const;
    // "yyyy-mm-dd hh:mi:ss.ffffff", with "+hh:mm" when asked for and present.
    std::string CanonicalText(const std::string& value, std::size_t index, bool withOffset) const;
    static bool CarriesZone(const TDateFormatPattern& pattern);

    std::string CurrentFormat;
    std::string CurrentValue;
    TFieldType CurrentFieldType = ftDateTime;
    std::vector<std::size_t> CurrentIndexes;
    std::vector<std::string> MonthNameFormats;
    std::vector<std::string> AmPmFormats;

private:
    void ExcelToText();
    std::vector<std::string> ColumnValues(const TSampleRows& rows, std::size_t column) const;
    std::optional<std::size_t> FirstFormatOfAll(const std::vector<std::string>& values) const;

    std::unique_ptr<TDateFormatDetector> Detector_;
    std::unique_ptr<TDateLocaleTranslator> Translator_;
    // Lower-cased detector name -> list index.
    std::unordered_map<std::string, std::size_t> FormatRegexes_;
    // Database spelling in choice order, and lower-cased spelling -> the entries it stands for.
    std::vector<std::string> TargetNames_;
    std::unordered_map<std::string, std::vector<std::size_t>> TargetFormats_;
    std::vector<std::string> FormatChoices_;
    std::string ResolvedFormat_;
    std::vector<std::size_t> ResolvedIndexes_;
    // Scratch of ParseDateTime, kept to spare an allocation per value.
    mutable TRegexMatch Match_;
};

// The PostgreSQL spelling: templates of to_timestamp.
class TPostgresDateFormatParser : public TDateFormatParser {
public:
    TPostgresDateFormatParser();
    explicit TPostgresDateFormatParser(const platform::LocaleSettings& locale);

    void NormalizeValue() override;
    std::string ToTargetFormat(const std::string& format) const override;
    std::string ToSqlFormat(const std::string& format, TFieldType fieldType) const override;

private:
    void TranslateLocalNames();
    void UnwrapISODate();
    void StripTimeZone();
};

// The template for values that PrepareValue writes as "yyyy-mm-dd hh:mi:ss.ffffff".
inline constexpr const char* kCanonicalTemplate = "YYYY-MM-DD HH24:MI:SS.US";
inline constexpr const char* kCanonicalZoneTemplate = "YYYY-MM-DD HH24:MI:SS.USTZH:TZM";

} // namespace tarnwick
