/*
 * Reads date and time texts by the format list of TDateFormatDetector, resolving a chosen format
 * name to one or more list entries and turning values into parts or into a canonical text. A
 * format is looked up by its own list name or by a target spelling from ToTargetFormat. Several
 * entries can share one spelling and then form a family that is tried in list order. PrepareValue
 * keeps per-value state in CurrentValue, CurrentFormat, CurrentIndexes and CurrentFieldType, which
 * NormalizeValue and its helpers read and rewrite. TPostgresDateFormatParser supplies the template
 * spelling, the SQL template for a field and the value rewrites that go with them.
 */
#include "valueparse/DateFormatParser.h"

#include "platform/Exception.h"
#include "platform/TextUtil.h"
#include "valueparse/ValueText.h"

#include <algorithm>
#include <charconv>

namespace tarnwick {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

bool isExcel(const std::string& format) { return format.rfind("Excel ", 0) == 0; }

// from_chars leaves value at 0 when it reads nothing, so empty text reads as 0; "07" gives 7.
int toInt(std::string_view digits)
{
    int value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// The first six fraction digits as microseconds (45 gives 450000).
int microseconds(std::string_view digits)
{
    // Only the first six digits count and missing ones are zeros: "1234567" gives 123456, "5"
    // gives 500000.
    int value = 0;
    for (std::size_t i = 0; i < 6; ++i)
        value = value * 10 + (i < digits.size() ? digits[i] - '0' : 0);
    return value;
}

// Two-digit years as the database's templates read them: 00-69 are 2000-2069, 70-99 are 1970-1999.
int fullYear(int twoDigits) { return twoDigits < 70 ? 2000 + twoDigits : 1900 + twoDigits; }

// "+hh:mm" from an offset such as "+0200", "-07:00", "5" or "+0530".
std::string normalizedOffset(std::string_view sign, std::string_view hour, std::string_view minute)
{
    // Any sign other than "-", including none, becomes "+". Hour "5" with no minute gives
    // "+05:00", and hour "05" with minute "30" gives "+05:30".
    std::string out = sign == "-" ? "-" : "+";
    if (hour.size() < 2)
        out += '0';
    out += hour;
    out += ':';
    if (minute.size() < 2)
        out += '0';
    out += minute.empty() ? "0" : minute;
    return out;
}

// The serial a spreadsheet value holds, read with a decimal point whatever the locale.
double readSerial(const std::string& value)
{
    const std::string_view text = valuetext::Trim(value);
    double serial = 0;
    // from_chars ignores the locale, so "45000.5" reads, while "45000,5" stops at the comma and
    // fails the end check.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), serial);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw Exception("'" + value + "' is not a valid floating point value");
    return serial;
}

TDateTime serialDateTime(const std::string& value)
{
    const auto dateTime = TDateTime::FromSerial(readSerial(value));
    if (!dateTime)
        throw Exception("'" + value + "' is not a valid date and time");
    return *dateTime;
}

// The quoted text inside ISODate("..."), letters of the wrapper in any case;
// the value itself when it has no such wrapper.
std::string unwrappedISODate(const std::string& value)
{
    // The search ignores case, and 9 is the length of the opening ISODate(" text, so start points
    // at the first character inside the quotes: ISODate("2020-01-02") yields 2020-01-02. Without a
    // closing quote and parenthesis the value comes back whole, and callers reject it by comparing
    // it with the input.
    const std::size_t open = FindNoCase(value, "ISODate(\"");
    if (open == std::string::npos)
        return value;
    const std::size_t start = open + 9;
    const std::size_t close = value.find("\")", start);
    return close == std::string::npos ? value : value.substr(start, close - start);
}

} // namespace

TDateFormatParser::TDateFormatParser() : TDateFormatParser(platform::LocaleSettings::current()) {}

TDateFormatParser::TDateFormatParser(const platform::LocaleSettings& locale)
    : Detector_(std::make_unique<TDateFormatDetector>()), Translator_(std::make_unique<TDateLocaleTranslator>(locale))
{
    // FormatRegexes_ maps each lower-cased list name to its position, so a chosen name finds its
    // entry whatever its case.
    const auto& patterns = Detector_->FormatPatterns();
    for (std::size_t i = 0; i < patterns.size(); ++i)
        FormatRegexes_[LowerAscii(patterns[i].Name)] = i;
    BuildTables();
}

TDateFormatParser::~TDateFormatParser() = default;

// TargetFormats_ groups list positions by lower-cased target spelling, in list order, and
// TargetNames_ holds each spelling once in first-seen order. The choices are kAutoDetect followed
// by those spellings. With TPostgresDateFormatParser the .f, .ff and .fff entries of "yyyy-mm-dd
// hh24:mi:ss" all become YYYY-MM-DD HH24:MI:SS.MS, so one choice covers three positions.
void TDateFormatParser::BuildTables()
{
    // Clearing first lets a subclass constructor call this again and replace the tables built
    // during the base constructor.
    TargetNames_.clear();
    TargetFormats_.clear();
    const auto& patterns = Detector_->FormatPatterns();
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        const std::string target = ToTargetFormat(patterns[i].Name);
        auto& indexes = TargetFormats_[LowerAscii(target)];
        if (indexes.empty())
            TargetNames_.push_back(target);
        indexes.push_back(i);
    }
    FormatChoices_.assign(1, kAutoDetect);
    FormatChoices_.insert(FormatChoices_.end(), TargetNames_.begin(), TargetNames_.end());
}

// An exact list name wins over a target spelling and yields just its own position; an unknown name
// gives an empty list, which callers treat as unresolved.
std::vector<std::size_t> TDateFormatParser::FormatIndexes(const std::string& format) const
{
    const std::string key = LowerAscii(valuetext::Trim(format));
    if (const auto own = FormatRegexes_.find(key); own != FormatRegexes_.end())
        return {own->second};
    if (const auto target = TargetFormats_.find(key); target != TargetFormats_.end())
        return target->second;
    return {};
}

int TDateFormatParser::MatchingIndex(const std::string& value, const std::vector<std::size_t>& indexes) const
{
    // Returns the first position, in the order given, whose expression matches the normalized
    // value, so the order of indexes decides which family member reads it.
    const std::string v = TDateFormatDetector::Normalize(value);
    for (std::size_t index : indexes) {
        if (Detector_->FormatPatterns()[index].Regex.Matches(v))
            return static_cast<int>(index);
    }
    return -1;
}

bool TDateFormatParser::CarriesZone(const TDateFormatPattern& pattern)
{
    return pattern.GroupOf(TDateToken::TimeZone) > 0 || pattern.GroupOf(TDateToken::ZoneName) > 0;
}

std::string TDateFormatParser::Detect(const std::string& value)
{
    ClearLocalNameCaches();
    return Detector_->Detect(value);
}

// MonthNameFormats and AmPmFormats remember formats already found to carry local names; each new
// detection clears them so TranslateLocalNames tests values afresh.
void TDateFormatParser::ClearLocalNameCaches()
{
    MonthNameFormats.clear();
    AmPmFormats.clear();
}

std::string TDateFormatParser::DetectTargetFormat(const std::string& value)
{
    const std::string format = ToTargetFormat(Detect(value));
    // An undetectable value falls back to DefaultFormat instead of returning the Cannot Detect
    // text.
    return UpperAscii(format) == "CANNOT DETECT" ? DefaultFormat() : format;
}

std::vector<std::string> TDateFormatParser::ColumnValues(const TSampleRows& rows, std::size_t column) const
{
    std::vector<std::string> values;
    // Rows too short for the column, empty cells and "N/A" in any case are skipped, so they
    // neither decide nor veto the column's format.
    for (const auto& row : rows) {
        if (column >= row.size())
            continue;
        const std::string_view value = valuetext::Trim(row[column]);
        if (!value.empty() && !EqualsNoCase(value, "N/A"))
            values.emplace_back(value);
    }
    return values;
}

// values must hold at least one entry because front() is read; both callers return early on an
// empty list.
std::optional<std::size_t> TDateFormatParser::FirstFormatOfAll(const std::vector<std::string>& values) const
{
    // No entry before the first value's own format matches that value. Formats
    // that share one database spelling (.f, .ff and .fff) count as one.
    const int first = Detector_->DetectIndex(values.front());
    if (first < 0)
        return std::nullopt;
    const auto& patterns = Detector_->FormatPatterns();
    // Example: for "03/04/2020" and "25/04/2020" the first value names mm/dd/yyyy, which the
    // second fails. The search then moves forward and stops at dd/mm/yyyy, the first entry from
    // there on that both values fit.
    for (std::size_t i = static_cast<std::size_t>(first); i < patterns.size(); ++i) {
        const std::vector<std::size_t> family = FormatIndexes(ToTargetFormat(patterns[i].Name));
        // A value fits if any member of the candidate's family matches it; when the family lookup
        // finds nothing, the candidate alone is tried.
        const auto fits = [&](const std::string& v) { return MatchingIndex(v, family.empty() ? std::vector<std::size_t>{i} : family) >= 0; };
        if (std::all_of(values.begin(), values.end(), fits))
            return i;
    }
    return std::nullopt;
}

std::string TDateFormatParser::DetectColumnFormat(const TSampleRows& rows, std::size_t column)
{
    // Only the first row's width is checked here; shorter rows further down are skipped by
    // ColumnValues.
    if (rows.empty() || column >= rows.front().size())
        return DefaultFormat();
    const std::vector<std::string> values = ColumnValues(rows, column);
    if (values.empty())
        return DefaultFormat();
    ClearLocalNameCaches();
    const auto index = FirstFormatOfAll(values);
    return ToTargetFormat(index ? Detector_->FormatPatterns()[*index].Name : std::string(kCannotDetect));
}

std::string TDateFormatParser::DetectColumnFormatRaw(const TSampleRows& rows, std::size_t column)
{
    // The early returns give upper-case "CANNOT DETECT" while the later one gives kCannotDetect;
    // TFileDateFormatMatcher upper-cases before comparing and treats both the same.
    if (rows.empty() || column >= rows.front().size())
        return "CANNOT DETECT";
    const std::vector<std::string> values = ColumnValues(rows, column);
    if (values.empty())
        return "CANNOT DETECT";
    ClearLocalNameCaches();
    const auto index = FirstFormatOfAll(values);
    return index ? Detector_->FormatPatterns()[*index].Name : std::string(kCannotDetect);
}

std::string TDateFormatParser::ToSqlFormat(const std::string& format, TFieldType) const { return format; }

std::string TDateFormatParser::PrepareValue(const std::string& value, const std::string& format, TFieldType fieldType)
{
    // An empty value returns at once and leaves CurrentFieldType, CurrentFormat and CurrentIndexes
    // as the previous value set them.
    CurrentValue = value;
    if (value.empty())
        return CurrentValue;
    CurrentFieldType = fieldType;
    const bool withOffset = fieldType == ftTimeStampOffset;

    if (EqualsNoCase(format, kDetectPerRecord)) {
        // Each value in its own notation: the field's template cannot follow it, so
        // the value is rewritten into the one notation that template reads.
        const int index = Detector_->DetectIndex(value);
        // A value that no list entry matches throws, naming the value.
        if (index < 0)
            throw Exception("Cannot detect the date format of \"" + value + "\"");
        CurrentFormat = Detector_->FormatPatterns()[index].Name;
        CurrentIndexes = {static_cast<std::size_t>(index)};
        CurrentValue = CanonicalText(value, static_cast<std::size_t>(index), withOffset);
        return CurrentValue;
    }

    // A field asks with the same format for every value: resolve it once.
    if (format != ResolvedFormat_) {
        // The cache is keyed on the exact format string, so the same name in other case or with
        // spaces is resolved again but gives the same indexes.
        ResolvedFormat_ = format;
        ResolvedIndexes_ = FormatIndexes(format);
    }
    CurrentIndexes = ResolvedIndexes_;
    // With a family, CurrentFormat is its last member, e.g. the .fff entry for YYYY-MM-DD
    // HH24:MI:SS.MS, and the name tests in NormalizeValue and its helpers look at that name. An
    // unresolved format keeps the caller's text.
    CurrentFormat = CurrentIndexes.empty() ? format : Detector_->FormatPatterns()[CurrentIndexes.back()].Name;
    // Serial numbers are rewritten into date and time text first, in the shapes that ToSqlFormat's
    // templates for these formats expect.
    if (CurrentFormat == "Excel DateTime" || CurrentFormat == "Excel Date" || CurrentFormat == "Excel Time")
        ExcelToText();
    NormalizeValue();
    return CurrentValue;
}

void TDateFormatParser::ExcelToText()
{
    // readSerial runs first, so non-numeric text throws a parse error before any conversion. A
    // serial below 1 keeps only hh:mi:ss, a value written with a decimal point keeps date and
    // time, and a whole number keeps only the date, each cut from ToText's fixed layout: "0.25"
    // gives a time, "45000.25" a date and time, "45000" a date.
    const double serial = readSerial(CurrentValue);
    const TDateTime t = serialDateTime(CurrentValue);
    std::string text = t.ToText();   // yyyy-mm-dd hh:mi:ss.ffffff
    if (serial < 1)
        CurrentValue = text.substr(11, 8);
    else if (CurrentValue.find('.') != std::string::npos)
        CurrentValue = text.substr(0, 19);
    else
        CurrentValue = text.substr(0, 10);
}

TDateTime TDateFormatParser::ReadParts(const std::string& value, std::size_t index, std::string* offset) const
{
    const TDateFormatPattern& pattern = Detector_->FormatPatterns()[index];
    // Serial entries have no groups to read, so the number is converted whole.
    if (isExcel(pattern.Name))
        return serialDateTime(value);
    if (pattern.Name == "ISODate") {
        const std::string inner = unwrappedISODate(value);
        const int innerIndex = Detector_->DetectIndex(inner);
        // The inner text must differ from the value, be detectable and not be another wrapper; the
        // last test keeps ReadParts from recursing into a nested ISODate.
        if (inner == value || innerIndex < 0 || Detector_->FormatPatterns()[innerIndex].Name == "ISODate")
            throw Exception("The date \"" + value + "\" is not in the format \"ISODate\"");
        return ReadParts(inner, static_cast<std::size_t>(innerIndex), offset);
    }
    const std::string v = TDateFormatDetector::Normalize(value);
    TRegexMatch match;
    // Groups are read from the normalized text, while the original value is kept for error
    // messages.
    if (!pattern.Regex.Match(v, match))
        throw Exception("The date \"" + value + "\" is not in the format \"" + pattern.Name + "\"");
    return ReadGroups(value, v, pattern, match, offset);
}

TDateTime TDateFormatParser::ReadGroups(const std::string& value, std::string_view v, const TDateFormatPattern& pattern,
                                        const TRegexMatch& match, std::string* offset) const
{
    TDateTime t;
    int year2 = -1, century = -1;
    bool hasYear4 = false;
    std::string amPm, zoneSign, zoneHour, zoneMinute, zoneName;
    for (std::size_t g = 0; g < pattern.Groups.size(); ++g) {
        // Group g + 1 holds the part named by Groups[g]; its text is trimmed before it is read.
        const std::string_view text = valuetext::Trim(match.Text(v, g + 1));
        switch (pattern.Groups[g]) {
        case TDateToken::Year4: t.Year = toInt(text); hasYear4 = true; break;
        case TDateToken::Year2: year2 = toInt(text); break;
        case TDateToken::Century: century = toInt(text); break;
        case TDateToken::Month: t.Month = toInt(text); break;
        case TDateToken::MonthName:
            t.Month = Translator_->MonthNumber(text);
            if (t.Month == 0)
                throw Exception("\"" + std::string(text) + "\" is not a month name");
            break;
        case TDateToken::Day: t.Day = toInt(text); break;
        case TDateToken::Hour: t.Hour = toInt(text); break;
        case TDateToken::Minute: t.Minute = toInt(text); break;
        case TDateToken::Second: t.Second = toInt(text); break;
        case TDateToken::Fraction: t.Microsecond = microseconds(text); break;
        case TDateToken::AmPm: amPm = UpperAscii(Translator_->TranslateAmPm(text)); break;
        // Only the first character of the whole offset is kept as its sign; an unsigned offset
        // such as "5" passes "5", which normalizedOffset turns into "+".
        case TDateToken::TimeZone: zoneSign = text.empty() ? "" : std::string(1, text.front()); break;
        case TDateToken::TimeZoneHour: zoneHour = text; break;
        case TDateToken::TimeZoneMinute: zoneMinute = text; break;
        case TDateToken::ZoneName: zoneName = text; break;
        case TDateToken::None: break;
        }
    }
    // The designator expression takes any word: one that is no designator (a zone
    // name such as PST) must not be dropped silently.
    if (!amPm.empty() && amPm != "AM" && amPm != "PM")
        throw Exception("\"" + amPm + "\" is not an AM/PM designator");
    // A century group appears only in yyyymmdd: "20200415" gives century 20 and year 20, hence
    // 2020. Other two-digit years go through fullYear, so "12/31/69" is 2069 and "12/31/70" is
    // 1970.
    if (!hasYear4 && year2 >= 0)
        t.Year = century >= 0 ? century * 100 + year2 : fullYear(year2);
    // One PM becomes 13 and 12 AM becomes 0; 12 PM stays 12, and an hour already 13 or more is
    // left alone.
    if (amPm == "PM" && t.Hour < 12)
        t.Hour += 12;
    else if (amPm == "AM" && t.Hour == 12)
        t.Hour = 0;
    t.Validate();
    // A zone hour wins over a zone name, so GMT+0200 gives +02:00, while a lone GMT, UTC or Z
    // gives +00:00; no zone at all clears the offset.
    if (offset) {
        if (toInt(zoneHour) > 15)   // no zone is that far from UTC; the server refuses it too
            throw Exception("Invalid time zone offset in \"" + value + "\"");
        if (!zoneHour.empty())
            *offset = normalizedOffset(zoneSign, zoneHour, zoneMinute);
        else if (!zoneName.empty())
            *offset = "+00:00";
        else
            offset->clear();
    }
    return t;
}

// When the value carries no zone the offset is empty, and nothing is appended even with
// withOffset.
std::string TDateFormatParser::CanonicalText(const std::string& value, std::size_t index, bool withOffset) const
{
    std::string offset;
    const TDateTime t = ReadParts(value, index, &offset);
    return withOffset ? t.ToText() + offset : t.ToText();
}

TResolvedDateFormat TDateFormatParser::Resolve(const std::string& format) const
{
    // CanonicalLayout comes only from the first index's layout and points into the detector's
    // pattern list. The parser owns that list and does not change it after construction, so the
    // pointer is good for as long as the parser lives.
    TResolvedDateFormat resolved{format, FormatIndexes(format)};
    if (!resolved.Indexes.empty()) {
        const std::optional<TFixedDateLayout>& layout = Detector_->FormatPatterns()[resolved.Indexes.front()].Layout;
        if (layout && layout->IsCanonicalStart())
            resolved.CanonicalLayout = &*layout;
    }
    return resolved;
}

TDateTime TDateFormatParser::ParseDateTime(const std::string& value, const std::string& format) const
{
    return ParseDateTime(value, Resolve(format));
}

TDateTime TDateFormatParser::ParseDateTime(const std::string& value, const TResolvedDateFormat& format) const
{
    // A value that no entry reads gives a default TDateTime instead of an exception; errors raised
    // while reading, such as an unknown month name, still throw.
    return ReadDateTime(value, format).value_or(TDateTime{});
}

std::optional<TDateTime> TDateFormatParser::ReadDateTime(const std::string& value,
                                                         const TResolvedDateFormat& format) const
{
    // Each entry first tries its fixed layout on the raw value, and only when that fails is the
    // value normalized, at most once, for the expression; Match_ serves as the match buffer across
    // calls.
    std::optional<std::string> normalized;
    for (const std::size_t index : format.Indexes) {
        const TDateFormatPattern& pattern = Detector_->FormatPatterns()[index];
        if (TDateTime parts; pattern.Layout && pattern.Layout->Read(value, parts)) {
            parts.Validate();
            return parts;
        }
        if (!normalized)
            normalized = TDateFormatDetector::Normalize(value);
        const std::string& v = *normalized;
        if (!pattern.Regex.Match(v, Match_))
            continue;
        // Serials and ISODate wrappers are not read from groups.
        if (isExcel(pattern.Name) || pattern.Name == "ISODate")
            return ReadParts(value, index, nullptr);
        return ReadGroups(value, v, pattern, Match_, nullptr);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------

TPostgresDateFormatParser::TPostgresDateFormatParser() : TPostgresDateFormatParser(platform::LocaleSettings::current()) {}

TPostgresDateFormatParser::TPostgresDateFormatParser(const platform::LocaleSettings& locale) : TDateFormatParser(locale)
{
    // A call made from the base constructor reaches only the base class's ToTargetFormat, so the
    // tables are built again here to use this class's spelling.
    BuildTables();
}

// Example: "yyyy-mm-ddThh24:mi:ss.ffffffZ" gives YYYY-MM-DD"T"HH24:MI:SS.USZ, since six f become
// US and the T is quoted. Only lower-case f counts, so an already converted spelling passes
// through unchanged.
std::string TPostgresDateFormatParser::ToTargetFormat(const std::string& format) const
{
    std::string out;
    // Runs of f: up to three are milliseconds, more are microseconds.
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != 'f') {
            out += format[i++];
            continue;
        }
        std::size_t run = 0;
        while (i < format.size() && format[i] == 'f')
            ++run, ++i;
        out += run < 4 ? "MS" : "US";
    }
    // Lower-casing TZ and Time first keeps their capital T out of the quoting step below, so TZR
    // and names ending in Time are not split; the final upper-casing restores them.
    out = valuetext::ReplaceAll(valuetext::ReplaceAll(out, "TZ", "tz"), "Time", "time");
    // CANNOT DETECT is left unquoted so it comes back unchanged and still compares equal to that
    // text.
    if (format != "CANNOT DETECT") {
        // A T between date and time is literal text in a template; one already
        // quoted stays as it is, so converting twice changes nothing.
        std::string quoted;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const bool alreadyQuoted = i > 0 && out[i - 1] == '"' && i + 1 < out.size() && out[i + 1] == '"';
            quoted += out[i] == 'T' && !alreadyQuoted ? std::string("\"T\"") : std::string(1, out[i]);
        }
        out = std::move(quoted);
    }
    return UpperAscii(out);
}

std::string TPostgresDateFormatParser::ToSqlFormat(const std::string& format, TFieldType fieldType) const
{
    const bool withOffset = fieldType == ftTimeStampOffset;
    // The format is trimmed and lower-cased before it is compared with kDetectPerRecord and
    // searched for isodate.
    const std::string lower = LowerAscii(valuetext::Trim(format));
    // These values are rewritten as "yyyy-mm-dd hh:mi:ss.ffffff" by PrepareValue; with
    // an offset that not every value carries, the server's own input reads them.
    if (lower == kDetectPerRecord || lower.find("isodate") != std::string::npos)
        return withOffset ? std::string() : std::string(kCanonicalTemplate);
    // For an offset-typed field, a family in which any member carries a zone gets the zone
    // template, since NormalizeValue writes zoned values of such fields as canonical text with an
    // offset.
    if (withOffset) {
        for (std::size_t index : FormatIndexes(format)) {
            if (CarriesZone(Detector().FormatPatterns()[index]))
                return kCanonicalZoneTemplate;
        }
    }
    // Serial names skip ToTargetFormat and are upper-cased, then replaced by the layouts
    // ExcelToText produces. DATETIME is replaced before DATE, because replacing "EXCEL DATE" first
    // would also hit the start of "EXCEL DATETIME" and leave TIME behind.
    std::string out = lower.find("excel") == std::string::npos ? ToTargetFormat(format) : UpperAscii(format);
    out = valuetext::ReplaceAll(out, "EXCEL DATETIME", "YYYY-MM-DD HH24:MI:SS");
    out = valuetext::ReplaceAll(out, "EXCEL DATE", "YYYY-MM-DD");
    out = valuetext::ReplaceAll(out, "EXCEL TIME", "HH24:MI:SS");
    // The offset part is dropped from the template because StripTimeZone removes offsets from
    // values whose format has TZR; " TZR" goes first so no trailing space is left.
    return valuetext::ReplaceAll(valuetext::ReplaceAll(out, " TZR", ""), "TZR", "");
}

void TPostgresDateFormatParser::NormalizeValue()
{
    // Local month and AM/PM names are translated first, so the steps below work on the translated
    // text.
    TranslateLocalNames();
    if (CurrentFormat.find("ISODate") != std::string::npos) {
        UnwrapISODate();
        return;
    }
    // Only offset-typed fields whose value matches a zone-carrying family member keep the zone, as
    // canonical text; every other value goes to StripTimeZone.
    if (CurrentFieldType == ftTimeStampOffset) {
        const int index = MatchingIndex(CurrentValue, CurrentIndexes);
        if (index >= 0 && CarriesZone(Detector().FormatPatterns()[index])) {
            CurrentValue = CanonicalText(CurrentValue, static_cast<std::size_t>(index), true);
            return;
        }
    }
    StripTimeZone();
}

void TPostgresDateFormatParser::TranslateLocalNames()
{
    const TDateLocaleTranslator& translator = Translator();
    // Once a format has been seen with a local designator it stays in AmPmFormats, so later values
    // of that format are translated without being tested again, until the next detection clears
    // the list. The AM test on the name is case-sensitive, while the MON test upper-cases the name
    // first.
    if (contains(AmPmFormats, CurrentFormat) ||
        (CurrentFormat.find("AM") != std::string::npos && translator.HasLocalAmPm(CurrentValue))) {
        if (!contains(AmPmFormats, CurrentFormat))
            AmPmFormats.push_back(CurrentFormat);
        CurrentValue = translator.TranslateAmPm(CurrentValue);
    }
    if (contains(MonthNameFormats, CurrentFormat) ||
        (UpperAscii(CurrentFormat).find("MON") != std::string::npos && translator.HasLocalMonthName(CurrentValue))) {
        if (!contains(MonthNameFormats, CurrentFormat))
            MonthNameFormats.push_back(CurrentFormat);
        CurrentValue = translator.TranslateMonthNames(CurrentValue);
    }
}

void TPostgresDateFormatParser::UnwrapISODate()
{
    const std::string inner = unwrappedISODate(CurrentValue);
    const int index = Detector().DetectIndex(inner);
    if (inner == CurrentValue || index < 0 || Detector().FormatPatterns()[index].Name == "ISODate")
        throw Exception("The date \"" + CurrentValue + "\" is not in the format \"ISODate\"");
    // The unwrapped text is written in canonical form, with its offset only for offset-typed
    // fields.
    CurrentValue = CanonicalText(inner, static_cast<std::size_t>(index), CurrentFieldType == ftTimeStampOffset);
}

void TPostgresDateFormatParser::StripTimeZone()
{
    // Edits go by the spans of the format's own expression, so only the offset
    // is removed (a year after it stays), and fraction digits beyond the
    // microseconds the server keeps are cut. A value that does not fit its
    // format is left for the server to report.
    // A text in its format's fixed layout has neither, and needs no expression.
    const std::string_view trimmed = valuetext::Trim(CurrentValue);
    std::optional<std::string> upper;
    for (std::size_t index : CurrentIndexes) {
        const TDateFormatPattern& pattern = Detector().FormatPatterns()[index];
        if (pattern.Layout && pattern.Layout->Fits(CurrentValue))
            return;
        if (!upper)
            upper = UpperAscii(trimmed);
        TRegexMatch match;
        // The first family member whose expression matches decides the cuts; members that do not
        // match are skipped.
        if (!pattern.Regex.Match(*upper, match))
            continue;
        const bool stripZone = CurrentFormat.find("TZR") != std::string::npos;
        std::vector<std::pair<std::size_t, std::size_t>> cuts;   // offset, length
        for (std::size_t g = 0; g < pattern.Groups.size(); ++g) {
            // Spans found in the upper-cased text are applied to the original-case copy, which
            // relies on upper-casing keeping the text's length.
            const auto& span = match[g + 1];
            if (!span.set())
                continue;
            const TDateToken token = pattern.Groups[g];
            if (token == TDateToken::Fraction && span.length > 6)
                cuts.emplace_back(span.offset + 6, span.length - 6);
            else if (stripZone && (token == TDateToken::TimeZone || (token == TDateToken::ZoneName && match.Text(*upper, g + 1) == "GMT")))
                cuts.emplace_back(span.offset, span.length);
        }
        if (cuts.empty())
            return;
        std::string out(trimmed);
        // Erasing from the highest offset down keeps the lower offsets valid. Example: "2020-01-02
        // 03:04:05.1234567 +02:00" as yyyy-mm-dd hh24:mi:ss.fffffff TZR loses "+02:00" and then
        // the seventh digit, and the final trim removes the space left before the offset, giving
        // 2020-01-02 03:04:05.123456.
        std::sort(cuts.rbegin(), cuts.rend());
        for (const auto& [offset, length] : cuts)
            out.erase(offset, length);
        CurrentValue = std::string(valuetext::Trim(out));
        return;
    }
}

} // namespace tarnwick
