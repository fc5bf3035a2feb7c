#pragma once
// Turns a destination table description into the SQL that loads records: the
// parameterised insert, update and upsert statements, the statements that empty
// a table, and for the strategies that send SQL text (multi-row VALUES, the SQL
// script file) the SQL literal of each value. Numbers and dates are normalised on
// their way to the database.
//
// The literal, the COPY text and the bound parameter of a value come from one
// rule set (IsNull, NumberText, DateText, BooleanValue), so every write method
// stores the same value, or refuses the same record, for the same text.
//
// Every value reaches SQL either as a bound parameter or as a literal built here:
// texts are quoted with their quotes doubled (and backslashes in an E'' literal),
// numbers are checked to be numbers with a decimal point, booleans are True or
// False. Identifiers always go through the dialect helper's quoting.
#include "dbschema/DBHelper.h"
#include "dbschema/TableStruct.h"
#include "dbwrite/SqlTemplate.h"
#include "platform/FieldType.h"
#include "valueparse/DateFormatParser.h"
#include "valueparse/NumberFormatParser.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

// A plain number: optional sign, digits with at most one decimal point, an
// optional exponent. What a numeric literal must be before it goes into SQL text.
bool IsPlainNumber(const std::string& text);
// "p_" + the name with every character other than an ASCII letter, digit or "_"
// made "_" (line breaks removed, text from the first "/" dropped), at most 28
// characters, then "_0".
std::string MakeParamName(const std::string& fieldName);
// The name cut to width - suffixWidth characters, "_" and a counter of at least
// three digits: 1, or one more than the counter the name already ends with.
std::string NextUniqueName(const std::string& name, int width, int suffixWidth);

class TSqlCreator {
public:
    TSqlCreator();
    ~TSqlCreator();
    TSqlCreator(const TSqlCreator&) = delete;
    TSqlCreator& operator=(const TSqlCreator&) = delete;

    // Stores the description (not owned) and makes the dialect helper and the
    // date parser of its database type.
    void SetTableStruct(TTableStruct* tableStruct);
    TTableStruct* TableStruct() const { return TableStruct_; }
    const TDBHelper& Helper() const { return *Helper_; }
    const std::vector<std::string>& FieldNames() const;
    int FieldCount() const { return static_cast<int>(FieldNames().size()); }

    // Recomputes parameter names, field classes and value expressions, and forgets
    // the number notations of the last run. Fails for an Update or Upsert whose
    // update key is not a destination field.
    void PrepareSql();
    // PrepareSql, then the insert, update or upsert statement of the load type.
    std::string GetWriteSql();
    std::string GetLoadType() const;
    bool IsUpdateLoad() const;   // "update" or "upsert"
    // The update key's position among the fields, -1 when it is none of them.
    int KeyIndex() const;

    std::string GetInsertSql() const;
    // "insert into T (F1,...,Fn) \r\n  values" and the row " (V1,...,Vn) " of it.
    std::string GetInsertHead() const;
    std::string GetInsertRow() const;
    // The row with every date field a plain slot: its literal then holds the
    // program's own reading of the date, which the column takes as COPY's text.
    std::string GetClientDateInsertRow() const;
    // The insert with plain parameters (no conversion around them); calls PrepareSql.
    std::string GetNamedInsertSql();
    std::string GetUpdateSql() const;
    std::string GetUpsertSql() const;
    std::string GetTruncateSql() const { return "truncate table " + GetQualifiedTableName(); }
    std::string GetDeleteSql() const { return "delete from " + GetQualifiedTableName(); }
    std::string GetQualifiedTableName() const;

    // The template of a statement built by this creator, one slot per field.
    TSqlTemplate MakeTemplate(const std::string& statement) const { return TSqlTemplate(statement, ParamNames_); }

    // The SQL literal of a value of field i: null, a quoted text, a checked
    // number or True/False. Fails for a number, date or boolean text that is none.
    std::string SqlLiteral(int i, const std::string& value);
    // The value of field i as a bound parameter, empty for NULL: numbers as
    // point-decimal text, booleans "true"/"false", dates as DateText gives
    // them, binary large objects as bytea hex text, texts as they are. Fails
    // for a number, date or boolean text that is none.
    std::optional<std::string> ParamValue(int i, const std::string& value);
    // The text COPY stores for a value of field i, into out; false for NULL.
    // The stored value is the one SqlLiteral gives.
    bool CopyValue(int i, const std::string& value, std::string& out);
    // CopyValue's text as a field of a COPY row, appended to out: escaped for
    // COPY's text form, "\N" for NULL. Fails as CopyValue fails, with out
    // then holding part of the field.
    void AppendCopyField(int i, const std::string& value, std::string& out);
    // A value CopyValue gave, as the SQL literal that reports it.
    std::string StoredValueLiteral(int i, const std::string& stored) const;

    std::string ParseNumber(int i, const std::string& value, const std::string& target);
    TDateTime ParseDate(int i, const std::string& value);
    std::string FormatDate(int i, const std::string& value);
    std::string FormatDate(const std::string& fieldName, const std::string& value);
    // The field has a null text and the value equals it, ignoring case.
    bool IsNullValue(const std::string& fieldName, const std::string& value) const;

    bool HasLobField() const { return !LobFields_.empty(); }
    bool HasBinaryLob() const { return HasBinaryLob_; }
    bool IsDateField(const std::string& name) const;
    bool IsNumericField(const std::string& name) const;
    bool IsLobField(const std::string& name) const;
    TFieldType GetFieldType(int i) const;
    const std::string& GetParamName(int i) const { return ParamNames_.at(static_cast<std::size_t>(i)); }
    std::string GetFieldDBType(int i) const;
    const std::vector<std::string>& ParamNames() const { return ParamNames_; }

    // For the SQL script writer, whose description has no field types: the
    // source's numeric fields, and date formats and numeric fields from samples.
    void InitBySourceTableStruct(const TTableStruct* source);
    void ReadSourceSample(const TSampleRows& rows);
    // For the database writer: every "auto detect" date format replaced by the
    // format detected from its sample column ("detect per record" when none fits).
    void DetectAutoDateFormats(const TSampleRows& rows);
    TDateFormatParser& DateParser() { return *DateParser_; }

private:
    // CopyValue's text appended to out, escaped for COPY when asked; false for NULL.
    bool AppendStoredValue(int i, const std::string& value, std::string& out, bool escape);
    void BuildParamNames();
    void ClassifyFields();
    void BuildValueExprs();
    std::string GetDateExpr(int i) const;
    // The date rule of every write path, for a value of field i that is not
    // NULL, appended to out. A field with a conversion in the statement has each
    // value read here, in the field's format ("yyyy-mm-dd hh:mi:ss.ffffff", and
    // the value's offset for a field with a time zone), and a text that format
    // does not read whole fails; other date fields get the prepared text.
    void DateText(int i, const std::string& value, std::string& out);
    // The date format the run uses for field i ("detect per record" for an
    // unresolved "auto detect").
    std::string RunDateFormat(int i) const;
    // Field i's run format resolved for the parser, or null when each value's
    // format is detected on its own. Resolved again only when the format changes.
    const TResolvedDateFormat* FixedDateFormat(int i);
    // FixedDateFormat looked up afresh.
    const TResolvedDateFormat* ResolveDateFormat(int i);
    bool HasConversion(int i) const;
    void CheckUpdateKey() const;
    std::string TextLiteral(const std::string& text) const;
    // The "+hh:mm" offset a date text carries, empty when none.
    std::string ZoneOffset(const std::string& text);
    // The one number rule of every path, for a value of field i that is not
    // NULL, appended to out: the text is wholly a number in the field's
    // notation (or NaN, in a field that holds it), and it is never rounded to
    // fit the column. Fails otherwise.
    void NumberText(int i, const std::string& value, std::string& out);
    // A number with this many decimal places is stored in field i as written.
    bool KeepsAsWritten(int i, long places) const;
    // Refuses a number with more decimal places than field i keeps; writes an
    // integer field's whole number as digits ("12.0" -> "12").
    void FitToField(int i, const std::string& value, std::string& number) const;
    // As FitToField, for a number whose decimal places are known.
    void FitPlaces(int i, const std::string& value, std::string& number, long places) const;
    // A checked number as SQL text.
    std::string NumberLiteral(int i, const std::string& number) const;
    // The NULL rule of every write path: JSON null and the field's null text in
    // any field; in a number, date or yes/no field also the words that can be
    // no value of it (empty, "-", "--", "N/A", "NA", "null", any case, also in
    // round brackets), NaN where the column cannot hold it, and in a date
    // field the zero dates of other tools. Any other text of a text or binary
    // field is its value, "(null)" and "NULL" too. Inline (defined with its
    // callers): a call per value cost more than the test.
    inline bool IsNull(int i, const std::string& value) const;
    // A number, date (`date`) or yes/no text that IsNull takes for no value of its field.
    static bool IsNoValueText(const std::string& value, bool date);
    // A yes/no word read as a boolean; fails for any other text.
    static bool BooleanValue(const std::string& value);
    const std::string& FieldName(int i) const { return FieldNames().at(static_cast<std::size_t>(i)); }

    TTableStruct* TableStruct_ = nullptr;
    std::unique_ptr<TDBHelper> Helper_;
    std::unique_ptr<TDateFormatParser> DateParser_;
    TNumberFormatParser NumberParser_;
    std::vector<std::string> ParamNames_;
    std::vector<std::string> ValueExprs_;
    std::vector<std::string> DateFields_;
    std::vector<std::string> NumericFields_;
    std::vector<std::string> LobFields_;
    std::vector<std::string> SourceNumericFields_;
    std::vector<TNumberFormat> NumberFormats_;
    std::vector<long> KeptDecimals_;   // per field index: decimal places it keeps, -1 for any
    // Per field index: its class, and whether a conversion function wraps its parameter.
    enum class FieldClass : char { Other, Date, Numeric, Boolean, Memo, Binary };
    std::vector<FieldClass> Classes_;
    std::vector<char> HasConversion_;
    std::vector<char> OffsetDates_;   // per field index: of type ftTimeStampOffset
    std::vector<std::string> NullTexts_;   // per field index: its null text, empty for none
    struct ResolvedDateFormat {
        bool Valid = false;
        std::uint64_t Version = 0;   // of the format list it was resolved from
        std::optional<TResolvedDateFormat> Format;
    };
    std::vector<ResolvedDateFormat> DateFormatCache_;   // per field index
    bool HasBinaryLob_ = false;
    bool IsPostgres_ = false;
    // A date or binary text on its way into a COPY row, kept to spare an allocation per value.
    std::string Scratch_;
};

} // namespace tarnwick
