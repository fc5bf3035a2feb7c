/*
 * Shared groundwork for the write strategies. Init and SetDataSet must run first: Conn raises when
 * no connection was given, and FieldName and FieldCount read the stored field names. The other
 * helpers set each field through the creator, build failure messages, count rows left in doubt by
 * a lost connection, and turn a row into a quoted value list for the bad-record file.
 */
#include "dbwrite/DBWriteExecutor.h"

#include "connection/Connection.h"
#include "dbwrite/SqlCreator.h"
#include "platform/Exception.h"

namespace tarnwick {

void TDBWriteExecutor::Init(TSqlCreator* sqlCreator, const std::vector<std::string>* fieldNames)
{
    SqlCreator = sqlCreator;
    FieldNames = fieldNames;
}

TConnection& TDBWriteExecutor::Conn() const
{
    if (!Connection)
        throw Exception("The write strategy has no connection");
    return *Connection;
}

const std::string& TDBWriteExecutor::MissingText()
{
    static const std::string text = "null";
    return text;
}

void TDBWriteExecutor::SetValues(int recordIndex, const TDataReader::TValueRef* values, int count, int& field)
{
    // The loop counter is the out-parameter, so when SetValue raises, `field` names the refused
    // field; on success it ends equal to count.
    for (field = 0; field < count; ++field)
        SetValue(recordIndex, field, values[field].Missing ? MissingText() : *values[field].Text);
}

void TDBWriteExecutor::RaiseSetValue(const char* strategy, int fieldIndex, const Exception& cause) const
{
    throw Exception(std::string(strategy) + ".SetValue " + FieldName(fieldIndex) + "\r\n" + cause.message());
}

void TDBWriteExecutor::RaiseWithSql(const std::string& sql, const Exception& cause)
{
    // Throwing *db keeps the DatabaseException type for the caller, so the statement is not added
    // twice.
    if (const auto* db = dynamic_cast<const DatabaseException*>(&cause))
        throw *db;
    throw Exception(sql + "\r\n" + cause.message());
}

bool TDBWriteExecutor::LostWhileSending(int rows)
{
    // An open connection means the server refused the rows itself, so none are in doubt; the count
    // adds up across sends until ClearFailures.
    if (Connection && Connection->IsOpen())
        return false;
    InDoubtRows_ += rows;
    return true;
}

std::string TDBWriteExecutor::StoppedText(std::size_t rows)
{
    // For 1 the text reads "1 row not yet written is not loaded."; for 3 it reads "3 rows ... are
    // not loaded."
    const bool one = rows == 1;
    return "The run was stopped: " + std::to_string(rows) + (one ? " row" : " rows") + " not yet written " +
           (one ? "is" : "are") + " not loaded.";
}

void TDBWriteExecutor::ClearFailures()
{
    ErrorData_.clear();
    FailedRows_ = 0;
    InDoubtRows_ = 0;
}

std::string TDBWriteExecutor::ValueList(const std::vector<std::optional<std::string>>& row)
{
    std::string list;
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0)
            list += ",";
        if (!row[i]) {
            list += "null";
            continue;
        }
        list += "'";
        for (const char c : *row[i]) {
            // Each single quote is doubled, so it's becomes 'it''s'.
            if (c == '\'')
                list += '\'';
            list += c;
        }
        list += "'";
    }
    return list;
}

void TLiteralExecutor::SetValue(int recordIndex, int fieldIndex, const std::string& value)
{
    (void)recordIndex;
    try {
        // A conversion failure is raised again with the strategy and field name in front, and the
        // field is left unset.
        Record.Set(fieldIndex, SqlCreator->SqlLiteral(fieldIndex, value));
    } catch (const Exception& e) {
        RaiseSetValue(Name(), fieldIndex, e);
    }
}

void TPlainValueExecutor::SetValue(int recordIndex, int fieldIndex, const std::string& value)
{
    (void)recordIndex;
    try {
        Current.Set(fieldIndex, SqlCreator->ParamValue(fieldIndex, value));
    } catch (const Exception& e) {
        RaiseSetValue(Name(), fieldIndex, e);
    }
}

} // namespace tarnwick
