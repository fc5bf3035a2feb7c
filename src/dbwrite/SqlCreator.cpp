#include "dbwrite/SqlCreator.h"

#include "connection/CopyLoader.h"
#include "dbschema/DBDictionary.h"
#include "dbschema/TableCreator.h"
#include "dbschema/TypeInference.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"
#include "valueparse/ValueText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string_view>
#include <utility>

namespace tarnwick {
namespace {


constexpr const char* kAutoDetectLower = "auto detect";

bool ContainsNoCase(const std::vector<std::string>& list, const std::string& name)
{
    return std::any_of(list.begin(), list.end(), [&](const std::string& item) { return EqualsNoCase(item, name); });
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A field's null text, ignoring case; no null text matches nothing. The sizes
// are compared first, so a value with a NUL after the null text is no match.
bool IsTheNullText(const std::string& nullText, const std::string& value)
{
    return !nullText.empty() && nullText.size() == value.size() && EqualsNoCase(nullText, value);
}

// Carriage returns and line feeds made blanks: a date or number text is one line.
std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text has blanks around it or a line break in it. One plain pass: this
// runs for every date and number that needs reading, and a search for a set
// of characters costs a call per character.
bool NeedsOneTrimmedLine(std::string_view text)
{
    if (text.empty())
        return false;
    if (IsBlank(text.front()) || IsBlank(text.back()))
        return true;
    // Without an early return, so that the compiler tests many characters at once.
    unsigned lineBreaks = 0;
    for (const char c : text)
        lineBreaks |= static_cast<unsigned>(c == '\r') | static_cast<unsigned>(c == '\n');
    return lineBreaks != 0;
}

// TrimText(OneLine(text)), copied only when it differs from the text.
const std::string& OneTrimmedLine(const std::string& text, std::string& scratch)
{
    if (!NeedsOneTrimmedLine(text))
        return text;
    scratch = TrimText(OneLine(text));
    return scratch;
}

// TDateTime::ToText without a formatted print, appended: "yyyy-mm-dd hh:mi:ss.ffffff".
void AppendDateText(const TDateTime& date, std::string& out)
{
    if (date.Year < 0 || date.Year > 9999) {
        out += date.ToText();
        return;
    }
    static constexpr auto pairs = [] {
        std::array<char, 200> digits{};
        for (std::size_t n = 0; n < 100; ++n) {
            digits[2 * n] = static_cast<char>('0' + n / 10);
            digits[2 * n + 1] = static_cast<char>('0' + n % 10);
        }
        return digits;
    }();
    char text[26];
    // The last `width` digits of the value; two at a time where it is not negative.
    const auto put = [&text](std::size_t at, int value, int width) {
        if (value >= 0) {
            for (int k = width - 2; k >= 0; k -= 2, value /= 100)
                std::memcpy(text + at + static_cast<std::size_t>(k), &pairs[2 * static_cast<std::size_t>(value % 100)], 2);
            return;
        }
        for (int k = width - 1; k >= 0; --k, value /= 10)
            text[at + static_cast<std::size_t>(k)] = static_cast<char>('0' + value % 10);
    };
    put(0, date.Year, 4);
    text[4] = '-';
    put(5, date.Month, 2);
    text[7] = '-';
    put(8, date.Day, 2);
    text[10] = ' ';
    put(11, date.Hour, 2);
    text[13] = ':';
    put(14, date.Minute, 2);
    text[16] = ':';
    put(17, date.Second, 2);
    text[19] = '.';
    put(20, date.Microsecond, 6);
    out.append(text, sizeof text);
}

bool IsSimpleDecimal(const std::string& text) { return ReadSimpleDecimal(text).Simple; }

// The text without the blanks around it and the round brackets around the
// whole of it, in which the NULL words are also written ("(n/a)").
std::string_view BareWord(std::string_view text)
{
    std::string_view word = TrimmedText(text);
    if (word.size() >= 2 && word.front() == '(' && word.back() == ')')
        word = TrimmedText(word.substr(1, word.size() - 2));
    return word;
}

// A bare word that can be no number, date or yes/no value: empty, "-", "--",
// "N/A", "NA" or "null", in any case.
bool IsNoValueWord(std::string_view word)
{
    static constexpr std::string_view words[] = {"", "-", "--", "n/a", "na", "null"};
    return std::any_of(std::begin(words), std::end(words),
                       [&](std::string_view w) { return EqualsNoCase(word, w); });
}

// Whether a text can be one of the words below, NaN or a zero date: each of
// those, after the blanks and the bracket BareWord drops, starts with "-", "n",
// "N" or "0" (or is empty), and "-" and a digit start none of them. The test
// that spares the common value, a number, date or yes/no word, the search.
bool MayBeNoValue(std::string_view text)
{
    if (text.empty())
        return true;
    switch (text[0]) {
    case ' ': case '\t': case '\r': case '\n': case '(': case 'n': case 'N': case '0':
        return true;
    case '-':
        return text.size() < 2 || !IsDigit(text[1]);
    default:
        return false;
    }
}

// The zero dates other tools write for "no date"; 1 January 1900 and 31
// December 1899 are dates like any other.
bool IsZeroDate(std::string_view text)
{
    static constexpr std::string_view zeros[] = {"0000-00-00 00:00:00.0", "00-00-0000", "0/0/0 0:0:0.0"};
    const std::string_view trimmed = TrimmedText(text);
    return std::any_of(std::begin(zeros), std::end(zeros),
                       [&](std::string_view z) { return EqualsNoCase(trimmed, z); });
}

// The most digits an integer field's number is written out with; more is out
// of the range of every integer type.
constexpr std::size_t kIntegerDigits = 19;

bool IsIntegerFieldType(TFieldType type)
{
    return type == ftSmallint || type == ftInteger || type == ftWord || type == ftAutoInc || type == ftLargeint
           || type == ftShortint;
}

// The decimal places a numeric field keeps: none for an integer type, the scale
// of a "numeric(p,s)"; -1 where any number fits (floating types, no scale).
long KeptDecimalPlaces(TFieldType type, const std::string& dbType)
{
    if (IsIntegerFieldType(type))
        return 0;
    const std::size_t comma = dbType.find(',');
    if (type != ftBCD || comma == std::string::npos || dbType.back() != ')')
        return -1;
    const std::string scale = TrimText(dbType.substr(comma + 1, dbType.size() - comma - 2));
    const bool digits = !scale.empty() && std::all_of(scale.begin(), scale.end(), IsDigit);
    return digits && scale.size() < 6 ? std::stol(scale) : -1;
}

// A plain number whose digits are all zero, with a minus sign.
bool IsNegativeZero(const std::string& number)
{
    return !number.empty() && number[0] == '-' && number.find_first_of("123456789") >= number.find_first_of("eE");
}

std::string BinaryAsByteaHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out = "\\x";
    out.reserve(2 + bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

bool IsPostgresType(const std::string& dbType) { return LowerAscii(dbType).find("postgres") != std::string::npos; }

} // namespace

bool IsPlainNumber(const std::string& text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < n && IsDigit(text[i]))
        ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponent = 0;
        while (i < n && IsDigit(text[i]))
            ++i, ++exponent;
        if (exponent == 0)
            return false;
    }
    return i == n;
}

std::string MakeParamName(const std::string& fieldName)
{
    std::string name;
    name.reserve(fieldName.size());
    for (std::size_t i = 0; i < fieldName.size(); ++i) {
        const auto c = static_cast<unsigned char>(fieldName[i]);
        if (c == '\r' || c == '\n')
            continue;
        if (c == '/')
            break;
        if (c >= 0x80) {
            // One "_" per character, not per byte of its UTF-8 form.
            while (i + 1 < fieldName.size() && (static_cast<unsigned char>(fieldName[i + 1]) & 0xC0) == 0x80)
                ++i;
            name.push_back('_');
            continue;
        }
        // Only letters, digits and "_" can stand in a placeholder name.
        name.push_back(std::isalnum(c) || c == '_' ? static_cast<char>(c) : '_');
    }
    name = ("p_" + name).substr(0, 28);
    return name + "_0";
}

std::string NextUniqueName(const std::string& name, int width, int suffixWidth)
{
    const std::size_t keep = static_cast<std::size_t>(width - suffixWidth);
    int counter = 1;
    if (name.size() > keep && name[keep] == '_' && name.size() > keep + 1) {
        const std::string rest = name.substr(keep + 1);
        if (std::all_of(rest.begin(), rest.end(), [](char c) { return IsDigit(c); }) && rest.size() < 9)
            counter = std::stoi(rest) + 1;
    }
    std::string number = std::to_string(counter);
    if (number.size() < 3)
        number.insert(0, 3 - number.size(), '0');
    return name.substr(0, keep) + "_" + number;
}

TSqlCreator::TSqlCreator() : Helper_(NewDBHelperFor("")), DateParser_(std::make_unique<TDateFormatParser>()) {}

TSqlCreator::~TSqlCreator() = default;

void TSqlCreator::SetTableStruct(TTableStruct* tableStruct)
{
    TableStruct_ = tableStruct;
    const std::string dbType = tableStruct ? tableStruct->DBType() : std::string();
    Helper_ = NewDBHelperFor(dbType);
    IsPostgres_ = IsPostgresType(dbType);
    if (IsPostgres_)
        DateParser_ = std::make_unique<TPostgresDateFormatParser>();
    else
        DateParser_ = std::make_unique<TDateFormatParser>();
    DateFormatCache_.clear();   // resolved by the parser just replaced
}

const std::vector<std::string>& TSqlCreator::FieldNames() const
{
    static const std::vector<std::string> none;
    return TableStruct_ ? TableStruct_->DestFieldNames : none;
}

std::string TSqlCreator::GetLoadType() const { return TableStruct_ ? TableStruct_->LoadType : std::string(); }

bool TSqlCreator::IsUpdateLoad() const
{
    const std::string type = LowerAscii(GetLoadType());
    return type == "update" || type == "upsert";
}

void TSqlCreator::PrepareSql()
{
    if (!TableStruct_)
        throw Exception("TSqlCreator.PrepareSql: no table description");
    DateParser_->ClearLocalNameCaches();
    BuildParamNames();
    ClassifyFields();
    NumberFormats_.assign(FieldNames().size(), nfUndefined);
    KeptDecimals_.clear();
    for (int i = 0; i < FieldCount(); ++i)
        KeptDecimals_.push_back(KeptDecimalPlaces(GetFieldType(i), GetFieldDBType(i)));
    NullTexts_.clear();
    for (const std::string& name : FieldNames()) {
        const int index = TableStruct_->NullValues.IndexOfName(name);
        NullTexts_.push_back(index < 0 ? std::string()
                                       : TableStruct_->NullValues.Entries()[static_cast<std::size_t>(index)].second);
    }
    DateFormatCache_.clear();   // per field index, of the fields just named
    BuildValueExprs();
    CheckUpdateKey();
}

std::string TSqlCreator::GetWriteSql()
{
    PrepareSql();
    const std::string type = LowerAscii(GetLoadType());
    if (type == "update")
        return GetUpdateSql();
    if (type == "upsert")
        return GetUpsertSql();
    return GetInsertSql();
}

void TSqlCreator::BuildParamNames()
{
    ParamNames_.clear();
    for (const std::string& field : FieldNames()) {
        std::string name = MakeParamName(field);
        while (std::find(ParamNames_.begin(), ParamNames_.end(), name) != ParamNames_.end())
            name = NextUniqueName(name, 30, 4);
        ParamNames_.push_back(name);
    }
}

TFieldType TSqlCreator::GetFieldType(int i) const
{
    const auto& types = TableStruct_->FieldTypes;
    const auto found = types.find(FieldName(i));
    return found == types.end() ? ftUnknown : found->second;
}

std::string TSqlCreator::GetFieldDBType(int i) const { return TableStruct_->FieldDBTypes.Value(FieldName(i)); }

void TSqlCreator::ClassifyFields()
{
    DateFields_.clear();
    NumericFields_.clear();
    LobFields_.clear();
    HasBinaryLob_ = false;
    Classes_.assign(FieldNames().size(), FieldClass::Other);
    OffsetDates_.assign(FieldNames().size(), 0);
    const bool typed = !TableStruct_->FieldTypes.empty();
    const std::vector<std::string>& numeric =
        SourceNumericFields_.empty() ? TableStruct_->NumericFields : SourceNumericFields_;
    for (int i = 0; i < FieldCount(); ++i) {
        const std::string& name = FieldName(i);
        FieldClass& cls = Classes_[static_cast<std::size_t>(i)];
        if (typed) {
            const TFieldType type = GetFieldType(i);
            OffsetDates_[static_cast<std::size_t>(i)] = type == ftTimeStampOffset;
            if (IsDateTimeFieldType(type))
                cls = FieldClass::Date;
            else if (IsNumericFieldType(type) || type == ftShortint)
                cls = FieldClass::Numeric;
            else if (IsBlobFieldType(type))
                cls = FieldClass::Binary;
            else if (IsMemoFieldType(type))
                cls = FieldClass::Memo;
            else if (type == ftBoolean)
                cls = FieldClass::Boolean;
        } else if (!TrimText(TableStruct_->DateFormats.Value(name)).empty()) {
            cls = FieldClass::Date;
        } else if (ContainsNoCase(numeric, name)) {
            cls = FieldClass::Numeric;
        }
        if (cls == FieldClass::Date)
            DateFields_.push_back(name);
        else if (cls == FieldClass::Numeric)
            NumericFields_.push_back(name);
        else if (cls == FieldClass::Memo || cls == FieldClass::Binary)
            LobFields_.push_back(name);
        if (cls == FieldClass::Binary)
            HasBinaryLob_ = true;
    }
}

void TSqlCreator::BuildValueExprs()
{
    ValueExprs_.clear();
    HasConversion_.assign(FieldNames().size(), 0);
    for (int i = 0; i < FieldCount(); ++i) {
        const std::string& param = GetParamName(i);
        const std::string dbType = GetFieldDBType(i);
        const FieldClass cls = Classes_[static_cast<std::size_t>(i)];
        std::string expr;
        if (cls == FieldClass::Memo || cls == FieldClass::Binary)
            expr = dbType.empty() ? ":" + param : Helper_->GetLobParamExpr(param, dbType);
        else if (cls == FieldClass::Date)
            expr = GetDateExpr(i);
        else
            expr = dbType.empty() ? ":" + param : Helper_->GetParamExpr(param, dbType);
        HasConversion_[static_cast<std::size_t>(i)] = expr != ":" + param;
        ValueExprs_.push_back(std::move(expr));
    }
}

std::string TSqlCreator::RunDateFormat(int i) const
{
    const std::string format = TableStruct_->DateFormats.Value(FieldName(i));
    // A format still undecided at run time is found for each value on its own.
    return LowerAscii(TrimText(format)) == kAutoDetectLower ? std::string(kDetectPerRecord) : format;
}

std::string TSqlCreator::GetDateExpr(int i) const
{
    const std::string plain = ":" + GetParamName(i);
    if (!Helper_->NeedStringToDate())
        return plain;
    const TFieldType type = TableStruct_->FieldTypes.empty() ? ftDateTime : GetFieldType(i);
    const std::string format = RunDateFormat(i);
    if (TrimText(format).empty())
        return plain;
    const std::string converted = DateParser_->ToSqlFormat(format, type);
    if (TrimText(converted).empty() || LowerAscii(TrimText(converted)) == kAutoDetectLower)
        return plain;
    // The program reads every value of such a field itself (DateText) and hands
    // the server that reading, so the statement converts the one notation the
    // program writes; the field's own format never reaches the SQL text.
    const std::string templ = type == ftTimeStampOffset ? kCanonicalZoneTemplate : kCanonicalTemplate;
    return Helper_->GetStringToDateFunction(type) + "(" + plain + "," + TextLiteral(templ) + ")";
}

bool TSqlCreator::HasConversion(int i) const { return HasConversion_.at(static_cast<std::size_t>(i)) != 0; }

std::string TSqlCreator::GetQualifiedTableName() const
{
    return Helper_->GetQualifiedName(TableStruct_->Schema, TableStruct_->TableName);
}

std::string TSqlCreator::GetInsertHead() const
{
    return "insert into " + GetQualifiedTableName() + " (" + Helper_->QuoteNameList(FieldNames()) + ") " + "\r\n"
           + "  values";
}

std::string TSqlCreator::GetInsertRow() const
{
    std::string row = " (";
    for (std::size_t i = 0; i < ValueExprs_.size(); ++i) {
        if (i > 0)
            row += ",";
        row += ValueExprs_[i];
    }
    return row + ") ";
}

std::string TSqlCreator::GetClientDateInsertRow() const
{
    std::string row = " (";
    for (std::size_t i = 0; i < ValueExprs_.size(); ++i) {
        if (i > 0)
            row += ",";
        const bool date = Classes_[i] == FieldClass::Date && HasConversion_[i];
        row += date ? ":" + GetParamName(static_cast<int>(i)) : ValueExprs_[i];
    }
    return row + ") ";
}

std::string TSqlCreator::GetInsertSql() const { return GetInsertHead() + GetInsertRow(); }

std::string TSqlCreator::GetNamedInsertSql()
{
    PrepareSql();
    std::string values;
    for (int i = 0; i < FieldCount(); ++i)
        values += (i > 0 ? "," : "") + (":" + GetParamName(i));
    return GetInsertHead() + " (" + values + ") ";
}

int TSqlCreator::KeyIndex() const
{
    for (int i = 0; i < FieldCount(); ++i) {
        if (EqualsNoCase(FieldName(i), TableStruct_->UpdateKey))
            return i;
    }
    return -1;
}

void TSqlCreator::CheckUpdateKey() const
{
    if (!IsUpdateLoad() || KeyIndex() >= 0)
        return;
    // Without the key in the where clause the statement would rewrite every row.
    throw Exception("The update key \"" + TableStruct_->UpdateKey + "\" is not one of the destination fields of "
                    + GetQualifiedTableName() + ": the load type " + GetLoadType() + " needs it. Nothing was written.");
}

std::string TSqlCreator::GetUpdateSql() const
{
    CheckUpdateKey();
    const int key = KeyIndex();
    std::string assignments;
    for (int i = 0; i < FieldCount(); ++i) {
        if (i == key)
            continue;
        if (!assignments.empty())
            assignments += ",";
        assignments += Helper_->QuoteFieldName(FieldName(i)) + "=" + ValueExprs_[static_cast<std::size_t>(i)];
    }
    const std::string keyCondition =
        Helper_->QuoteFieldName(FieldName(key)) + "=" + ValueExprs_[static_cast<std::size_t>(key)];
    if (assignments.empty())   // only the key: set it to itself so the statement still finds the row
        assignments = keyCondition;
    return "update " + GetQualifiedTableName() + " set " + assignments + "\r\n" + "where " + keyCondition + " ";
}

std::string TSqlCreator::GetUpsertSql() const
{
    CheckUpdateKey();
    return Helper_->GetUpsertSql(TableStruct_->Schema, TableStruct_->TableName, ValueExprs_, FieldNames(),
                                 TableStruct_->UpdateKey);
}

bool TSqlCreator::IsNullValue(const std::string& fieldName, const std::string& value) const
{
    if (!TableStruct_)
        return false;
    const int index = TableStruct_->NullValues.IndexOfName(fieldName);
    if (index < 0)
        return false;
    return IsTheNullText(TableStruct_->NullValues.Entries()[static_cast<std::size_t>(index)].second, value);
}

bool TSqlCreator::IsDateField(const std::string& name) const { return ContainsNoCase(DateFields_, name); }
bool TSqlCreator::IsNumericField(const std::string& name) const { return ContainsNoCase(NumericFields_, name); }
bool TSqlCreator::IsLobField(const std::string& name) const { return ContainsNoCase(LobFields_, name); }

std::string TSqlCreator::ParseNumber(int i, const std::string& value, const std::string& target)
{
    TNumberFormat& format = NumberFormats_.at(static_cast<std::size_t>(i));
    // What the parser gives back unchanged for a field of point decimals, found without it.
    if (format == nfNormal && IsSimpleDecimal(value))
        return value;
    if (format == nfUndefined) {
        format = NumberParser_.DetectNumberFormat(value);
        TLog::Global().Debug("In TSqlCreator.ParseNumber, " + FieldName(i) + " => " + NumberFormatName(format));
    }
    return NumberParser_.ConvertNumber(value, format, target);
}

void TSqlCreator::NumberText(int i, const std::string& value, std::string& out)
{
    if (NumberFormats_.at(static_cast<std::size_t>(i)) == nfNormal) {
        // One pass tells a ready number and counts its places.
        const TSimpleDecimal ready = ReadSimpleDecimal(value);
        if (ready.Simple) {
            // Without a point such a number has nothing to fit; most others fit as written.
            if (!ready.Point || KeepsAsWritten(i, ready.Places)) {
                out += value;
                return;
            }
            std::string number = value;
            FitPlaces(i, value, number, ready.Places);
            out += number;
            return;
        }
    }
    std::string scratch;
    const std::string& text = OneTrimmedLine(value, scratch);
    TNumberFormat& format = NumberFormats_.at(static_cast<std::size_t>(i));
    const TNumberFormat before = format;
    std::string number;
    try {
        number = TrimText(ParseNumber(i, text, "DB"));
        // Only a plain number may stand in SQL text or reach a numeric parameter.
        if (!IsPlainNumber(number))
            throw Exception("\"" + text + "\" is not a number");
        FitToField(i, text, number);
    } catch (const Exception&) {
        format = before;   // a refused value does not fix the field's notation
        throw;
    }
    out += number;
}

bool TSqlCreator::KeepsAsWritten(int i, long places) const
{
    const long kept = KeptDecimals_[static_cast<std::size_t>(i)];
    return kept < 0 || (kept > 0 && places <= kept);
}

void TSqlCreator::FitToField(int i, const std::string& value, std::string& number) const
{
    const long kept = KeptDecimals_.at(static_cast<std::size_t>(i));
    if (kept < 0 || std::none_of(number.begin(), number.end(), [](char c) { return c == '.' || c == 'e' || c == 'E'; }))
        return;
    FitPlaces(i, value, number, DecimalPlaces(number));
}

void TSqlCreator::FitPlaces(int i, const std::string& value, std::string& number, long places) const
{
    if (KeepsAsWritten(i, places))
        return;
    const long kept = KeptDecimals_.at(static_cast<std::size_t>(i));
    // Named only when a value is refused: this runs for every number with a point.
    auto field = [&] {
        const std::string dbType = GetFieldDBType(i);
        return "the field " + FieldName(i) + (dbType.empty() ? "" : " (" + dbType + ")");
    };
    if (places > kept)
        throw Exception("\"" + value + "\" would be rounded: " + field() + " keeps "
                        + (kept == 0 ? std::string("no") : std::to_string(kept)) + " decimal places");
    // COPY and a parameter read an integer column's text as an integer only.
    number = IntegerText(number, kIntegerDigits);
    if (number.empty())
        throw Exception("\"" + value + "\" is out of the range of " + field());
}

std::string TSqlCreator::NumberLiteral(int i, const std::string& number) const
{
    // A numeric constant has no negative zero; quoted, the column reads the
    // text itself, as it does from COPY and from a parameter.
    if (IsNegativeZero(number) && GetFieldType(i) == ftFloat)
        return TextLiteral(number);
    return number;
}

bool TSqlCreator::IsNull(int i, const std::string& value) const
{
    if (std::string_view(value) == "null")
        return true;
    // The classes and the null texts are one per field: one bounds check serves both.
    const FieldClass cls = Classes_.at(static_cast<std::size_t>(i));
    if (IsTheNullText(NullTexts_[static_cast<std::size_t>(i)], value))
        return true;
    if (cls != FieldClass::Numeric && cls != FieldClass::Date && cls != FieldClass::Boolean)
        return false;   // any other text is a value of a text or binary field
    // The word search on its own, so that this test stays small.
    return MayBeNoValue(value) && IsNoValueText(value, cls == FieldClass::Date);
}

bool TSqlCreator::IsNoValueText(const std::string& value, bool date)
{
    const std::string_view word = BareWord(value);
    if (IsNoValueWord(word))
        return true;
    // NaN has always loaded as NULL; a float column could hold it, but sums and
    // averages over a column that once held NULL would change under the user.
    if (EqualsNoCase(word, "nan"))
        return true;
    return date && IsZeroDate(value);
}

bool TSqlCreator::BooleanValue(const std::string& value)
{
    // JSON's own words need no reading.
    const std::string_view word = value;
    if (word == "true" || word == "false")
        return word == "true";
    const std::optional<bool> yesNo = TNumberFormatParser::ReadYesNo(value);
    if (!yesNo)
        throw Exception("\"" + value + "\" is not a yes/no value");
    return *yesNo;
}

std::string TSqlCreator::TextLiteral(const std::string& text) const { return QuotedTextLiteral(*Helper_, text); }

std::string TSqlCreator::FormatDate(int i, const std::string& value)
{
    const TFieldType type = TableStruct_->FieldTypes.empty() ? ftDateTime : GetFieldType(i);
    return DateParser_->PrepareValue(value, RunDateFormat(i), type);
}

std::string TSqlCreator::FormatDate(const std::string& fieldName, const std::string& value)
{
    const auto& names = FieldNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (EqualsNoCase(names[i], fieldName))
            return FormatDate(static_cast<int>(i), value);
    }
    throw Exception("TSqlCreator.FormatDate: no field " + fieldName);
}

const TResolvedDateFormat* TSqlCreator::FixedDateFormat(int i)
{
    // The list's stamp moves with every change to it, so a field's format is
    // looked up by name only when the list changed since.
    const auto index = static_cast<std::size_t>(i);
    if (index < DateFormatCache_.size()) {
        const ResolvedDateFormat& cache = DateFormatCache_[index];
        if (cache.Valid && cache.Version == TableStruct_->DateFormats.Version())
            return cache.Format ? &*cache.Format : nullptr;
    }
    return ResolveDateFormat(i);
}

const TResolvedDateFormat* TSqlCreator::ResolveDateFormat(int i)
{
    const auto index = static_cast<std::size_t>(i);
    if (DateFormatCache_.size() <= index)
        DateFormatCache_.resize(std::max(FieldNames().size(), index + 1));
    ResolvedDateFormat& cache = DateFormatCache_[index];
    cache.Valid = true;
    cache.Version = TableStruct_->DateFormats.Version();
    const std::string format = RunDateFormat(i);
    if (TrimText(format).empty() || format == kDetectPerRecord)
        cache.Format.reset();
    else
        cache.Format = DateParser_->Resolve(format);
    return cache.Format ? &*cache.Format : nullptr;
}

TDateTime TSqlCreator::ParseDate(int i, const std::string& value)
{
    const std::string& field = FieldName(i);
    const TResolvedDateFormat* fixed = FixedDateFormat(i);
    if (!fixed) {
        const std::string format = DateParser_->Detect(value);
        if (TrimText(format).empty() || LowerAscii(format) == "cannot detect")
            throw Exception("Cannot detect the date format of \"" + value + "\"");
        if (RunDateFormat(i).empty())
            TableStruct_->DateFormats.SetValue(field, DateParser_->ToTargetFormat(format));
        return DateParser_->ParseDateTime(value, format);
    }
    if (const std::optional<TDateTime> read = DateParser_->ReadDateTime(value, *fixed))
        return *read;
    // A text the field's format does not read whole is refused, also when it is
    // a date in another notation: read by its own notation it could be another
    // day (03/04 both ways), and read by a part of it another instant.
    if (fixed->Indexes.empty())
        throw Exception("The date format " + fixed->Name + " of field " + field + " is not one the program reads");
    if (LowerAscii(DateParser_->Detect(value)) == "cannot detect")
        throw Exception("\"" + value + "\" is not a date");
    throw Exception("\"" + value + "\" is not a date in the format " + fixed->Name + " of field " + field);
}

void TSqlCreator::DateText(int i, const std::string& value, std::string& out)
{
    const bool converted = HasConversion(i);
    const bool offset = OffsetDates_[static_cast<std::size_t>(i)] != 0;
    if (converted && !offset) {
        // Nearly every value has the field's layout; where that is the beginning
        // of the text written here, a check is all such a value needs.
        const TResolvedDateFormat* fixed = FixedDateFormat(i);
        TFixedDateLayout::TCanonicalText canonical;
        if (fixed && fixed->CanonicalLayout && fixed->CanonicalLayout->CanonicalText(value, canonical)) {
            out.append(canonical, sizeof canonical);
            return;
        }
    }
    std::string scratch;
    const std::string& text = OneTrimmedLine(value, scratch);
    // Without a conversion in the statement the server reads the prepared text
    // itself; one it cannot hold is refused before the row joins a batch.
    if (!converted) {
        const std::string prepared = FormatDate(i, text);
        CheckStorableText(prepared);
        out += prepared;
        return;
    }
    AppendDateText(ParseDate(i, text), out);
    if (offset)
        out += ZoneOffset(text);
}

std::string TSqlCreator::SqlLiteral(int i, const std::string& value)
{
    // to_timestamp(null, ...) is null, so the slot inside a date conversion takes it too.
    if (IsNull(i, value))
        return "null";
    switch (Classes_.at(static_cast<std::size_t>(i))) {
    case FieldClass::Date: {
        std::string text;
        DateText(i, value, text);
        return TextLiteral(text);
    }
    case FieldClass::Boolean:
        if (IsPostgres_)
            return BooleanValue(value) ? "True" : "False";
        return BooleanValue(value) ? "1" : "0";
    case FieldClass::Numeric: {
        std::string number;
        NumberText(i, value, number);
        return NumberLiteral(i, number);
    }
    default:
        return TextLiteral(value);
    }
}

bool TSqlCreator::CopyValue(int i, const std::string& value, std::string& out)
{
    std::string stored;
    if (!AppendStoredValue(i, value, stored, false))
        return false;
    out = std::move(stored);
    return true;
}

void TSqlCreator::AppendCopyField(int i, const std::string& value, std::string& out)
{
    if (!AppendStoredValue(i, value, out, true))
        out += "\\N";
}

bool TSqlCreator::AppendStoredValue(int i, const std::string& value, std::string& out, bool escape)
{
    if (IsNull(i, value))
        return false;
    const std::string* stored = &value;
    switch (Classes_[static_cast<std::size_t>(i)]) {
    case FieldClass::Boolean: {
        const std::string_view word = BooleanValue(value) ? "true" : "false";
        out.append(word.data(), word.size());
        return true;
    }
    case FieldClass::Numeric:
        // A checked plain number: nothing in it for COPY to escape.
        NumberText(i, value, out);
        return true;
    case FieldClass::Date:
        // The program's own reading of a date is digits and separators: nothing to escape.
        if (HasConversion(i) && !OffsetDates_[static_cast<std::size_t>(i)]) {
            DateText(i, value, out);
            return true;
        }
        Scratch_.clear();
        DateText(i, value, Scratch_);
        stored = &Scratch_;
        break;
    case FieldClass::Binary:
        if (IsPostgres_) {
            Scratch_ = BinaryAsByteaHex(value);
            stored = &Scratch_;
        }
        break;
    default:
        // Refused here, as the literal refuses it, so the row never joins a batch it would fail.
        if (escape) {
            // The pass that escapes the text finds a NUL in it as well.
            if (AppendCopyText(out, value))
                CheckStorableText(value);
            return true;
        }
        CheckStorableText(value);
        break;
    }
    if (escape)
        AppendCopyText(out, *stored);
    else
        out += *stored;
    return true;
}

std::optional<std::string> TSqlCreator::ParamValue(int i, const std::string& value)
{
    if (IsNull(i, value))
        return std::nullopt;
    std::string text;
    switch (Classes_.at(static_cast<std::size_t>(i))) {
    case FieldClass::Binary:
        return IsPostgres_ ? BinaryAsByteaHex(value) : value;
    case FieldClass::Numeric:
        NumberText(i, value, text);
        return text;
    case FieldClass::Boolean:
        return std::string(BooleanValue(value) ? "true" : "false");
    case FieldClass::Date:
        DateText(i, value, text);
        return text;
    default:
        return value;
    }
}

std::string TSqlCreator::ZoneOffset(const std::string& text)
{
    // The canonical text keeps the value's offset for a field with one; the
    // date-time itself comes from the field's own format.
    std::string canonical;
    try {
        canonical = DateParser_->PrepareValue(text, kDetectPerRecord, ftTimeStampOffset);
    } catch (const Exception&) {
        return {};
    }
    const std::size_t time = canonical.find(' ');
    const std::size_t sign = time == std::string::npos ? std::string::npos : canonical.find_first_of("+-", time);
    return sign == std::string::npos ? std::string() : canonical.substr(sign);
}

std::string TSqlCreator::StoredValueLiteral(int i, const std::string& stored) const
{
    switch (Classes_.at(static_cast<std::size_t>(i))) {
    case FieldClass::Numeric:
        return NumberLiteral(i, stored);   // a checked plain number
    case FieldClass::Boolean:
        if (IsPostgres_)
            return stored == "true" ? "True" : "False";
        return stored == "true" ? "1" : "0";
    default:
        return TextLiteral(stored);
    }
}

void TSqlCreator::InitBySourceTableStruct(const TTableStruct* source)
{
    SourceNumericFields_.clear();
    if (!source)
        return;
    for (const auto& [name, type] : source->FieldTypes) {
        if (IsNumericFieldType(type))
            SourceNumericFields_.push_back(name);
    }
}

namespace {

void CheckSampleColumn(const char* operation, const std::string& name, std::size_t index, const TSampleRows& rows)
{
    const std::size_t columnCount = rows.empty() ? 0 : rows.front().size();
    if (index >= columnCount)
        throw Exception(std::string(operation) + ", FieldName: " + name + " FieldIndex: " + std::to_string(index)
                        + " > " + " Source Column Count: " + std::to_string(columnCount) + " - 1");
}

bool HasSampleValue(const TSampleRows& rows, std::size_t column)
{
    return std::any_of(rows.begin(), rows.end(), [&](const std::vector<std::string>& row) {
        return column < row.size() && !TrimText(row[column]).empty() && !EqualsNoCase(TrimText(row[column]), "N/A");
    });
}

} // namespace

void TSqlCreator::DetectAutoDateFormats(const TSampleRows& rows)
{
    // Set through the list, which marks each change, after the pass over it.
    std::vector<TNameValueList::Entry> decided;
    for (const auto& entry : TableStruct_->DateFormats) {
        // Named, not a structured binding: clang 14 (the fuzz build) cannot capture those in a lambda.
        const std::string& name = entry.first;
        const std::string& format = entry.second;
        if (LowerAscii(TrimText(format)) != kAutoDetectLower)
            continue;
        const auto& names = FieldNames();
        const auto found = std::find_if(names.begin(), names.end(),
                                        [&](const std::string& n) { return EqualsNoCase(n, name); });
        if (found == names.end())
            continue;
        const auto index = static_cast<std::size_t>(found - names.begin());
        CheckSampleColumn("TTableStruct.ReadSourceSample", name, index, rows);
        const std::string detected = HasSampleValue(rows, index) ? DateParser_->DetectColumnFormat(rows, index) : "";
        // With nothing to go by, or no one format for the whole sample, each value is read on its own.
        decided.emplace_back(name, detected.empty() || LowerAscii(detected) == "cannot detect"
                                       ? std::string(kDetectPerRecord)
                                       : detected);
    }
    for (auto& [name, format] : decided)
        TableStruct_->DateFormats.SetValue(name, std::move(format));
}

void TSqlCreator::ReadSourceSample(const TSampleRows& rows)
{
    TableStruct_->NumericFields.clear();
    const auto& names = FieldNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        CheckSampleColumn("TTableStruct.ReadSourceSampleForToFile", names[i], i, rows);
        const std::string configured = LowerAscii(TrimText(TableStruct_->DateFormats.Value(names[i])));
        if (!configured.empty() && configured != kAutoDetectLower)
            continue;   // a format the user chose stays
        const std::string raw = DateParser_->DetectColumnFormatRaw(rows, i);
        if (IsRealDateFormat(raw))
            TableStruct_->DateFormats.SetValue(names[i], DateParser_->ToTargetFormat(raw));
        else {
            TableStruct_->DateFormats.Remove(names[i]);
            if (IsNumericColumn(rows, i))
                TableStruct_->NumericFields.push_back(names[i]);
        }
    }
}

} // namespace tarnwick
