#include "dbwrite/ValuesArrayExecutor.h"

#include "connection/Connection.h"
#include "connection/Query.h"
#include "dbwrite/SqlCreator.h"
#include "platform/Exception.h"
#include "platform/StopRequest.h"
#include "platform/TextUtil.h"

namespace tarnwick {
namespace {

// The most parameters one statement can carry; a group of a wider table goes as literals.
constexpr std::size_t kMaxParameters = 65535;

} // namespace

TValuesArrayExecutor::TValuesArrayExecutor() = default;
TValuesArrayExecutor::~TValuesArrayExecutor() = default;

void TValuesArrayExecutor::Prepare()
{
    BatchSize_ = kGroupSize;
    SqlCreator->GetWriteSql();   // prepares the creator; only Append and Replace come here
    Head = SqlCreator->GetInsertHead();
    // Dates go as the program read them, as COPY sends them: the server then
    // converts no text per row, which is most of its work on such a statement.
    RowTemplate = SqlCreator->MakeTemplate(SqlCreator->GetClientDateInsertRow());
    // Prepared at the first full group, where a statement the server refuses
    // fails that group's rows one by one, as a statement of literals does.
    FullGroup = {};
    Record.Reset(FieldCount());
    Pending.clear();
    PendingCount = 0;
}

void TValuesArrayExecutor::SetValue(int recordIndex, int fieldIndex, const std::string& value)
{
    (void)recordIndex;
    try {
        std::string stored;
        if (SqlCreator->CopyValue(fieldIndex, value, stored))
            Record.Set(fieldIndex, std::move(stored));
        else
            Record.Set(fieldIndex, std::nullopt);
    } catch (const Exception& e) {
        RaiseSetValue("TValuesArrayExecutor", fieldIndex, e);
    }
}

void TValuesArrayExecutor::Write(int recordIndex)
{
    (void)recordIndex;
    if (Pending.size() == PendingCount)
        Pending.emplace_back();
    Pending[PendingCount] = Record.Values();
    ++PendingCount;
    Record.StartRecord();
    // By the rows held, not by the record index: a failed group does not
    // advance the index, and the next group must still hold 100 rows.
    if (static_cast<int>(PendingCount) >= BatchSize_)
        Flush();
}

void TValuesArrayExecutor::Finish()
{
    if (PendingCount > 0)
        Flush();
    FullGroup = {};   // the statement is freed on the server, or goes with the session
}

void TValuesArrayExecutor::Flush()
{
    ClearFailures();
    try {
        if (IsStopRequested())
            FailRows(0, StoppedText(PendingCount));
        try {
            SendGroup();
        } catch (const Exception& e) {
            // On a lost connection each row alone would fail just the same.
            if (LostWhileSending(static_cast<int>(PendingCount)))
                FailRows(0, GroupMessage(e));
            if (IsStopRequested())
                FailRows(0, StoppedText(PendingCount));
            RetryRows();
        }
    } catch (...) {
        PendingCount = 0;
        throw;
    }
    PendingCount = 0;
}

void TValuesArrayExecutor::SendGroup()
{
    const std::size_t fields = static_cast<std::size_t>(FieldCount());
    if (PendingCount * fields > kMaxParameters) {
        Conn().Execute(LiteralGroup());
        return;
    }
    TGroupStatement shortGroup;
    TGroupStatement* statement = &shortGroup;
    if (static_cast<int>(PendingCount) == BatchSize_) {
        if (!FullGroup.Query)
            FullGroup = GroupStatement(PendingCount);
        FullGroup.Query->Prepare();   // once per session
        statement = &FullGroup;
    } else {
        shortGroup = GroupStatement(PendingCount);
    }
    TQuery& query = *statement->Query;
    for (std::size_t p = 0; p < statement->ValueOfParam.size(); ++p) {
        const std::size_t k = statement->ValueOfParam[p];
        const std::optional<std::string>& value = Pending[k / fields][k % fields];
        if (value)
            query.SetParam(p, *value);
        else
            query.SetParamNull(p);
    }
    query.Execute();
}

TValuesArrayExecutor::TGroupStatement TValuesArrayExecutor::GroupStatement(std::size_t rows) const
{
    TGroupStatement statement;
    statement.Query = std::make_unique<TQuery>(Conn(), GroupSql(rows));
    // Parameter "v<k>" holds value k of the group, row by row; the row's shape
    // decides where it stands among the parameters. Read once per statement.
    for (const std::string& name : statement.Query->ParamNames())
        statement.ValueOfParam.push_back(std::stoul(name.substr(1)));
    return statement;
}

std::string TValuesArrayExecutor::GroupSql(std::size_t rows) const
{
    const std::size_t fields = static_cast<std::size_t>(FieldCount());
    std::string sql = Head;
    std::vector<std::string> names(fields);
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t f = 0; f < fields; ++f)
            names[f] = ":v" + std::to_string(row * fields + f);
        sql += row == 0 ? "\r\n" : ",\r\n";
        sql += RowTemplate.Fill(names);
    }
    return sql;
}

std::string TValuesArrayExecutor::LiteralRow(std::size_t i) const
{
    const Row& row = Pending[i];
    std::vector<std::string> literals(row.size());
    for (std::size_t f = 0; f < row.size(); ++f)
        literals[f] = row[f] ? SqlCreator->StoredValueLiteral(static_cast<int>(f), *row[f]) : std::string("null");
    return RowTemplate.Fill(literals);
}

std::string TValuesArrayExecutor::LiteralGroup() const
{
    std::string statement = Head;
    for (std::size_t i = 0; i < PendingCount; ++i) {
        statement += i == 0 ? "\r\n" : ",\r\n";
        statement += LiteralRow(i);
    }
    return statement;
}

std::string TValuesArrayExecutor::GroupMessage(const Exception& e) const
{
    const auto* db = dynamic_cast<const DatabaseException*>(&e);
    if (!db || db->statement().empty() || e.message().rfind(db->statement(), 0) != 0)
        return e.message();
    return LiteralGroup() + e.message().substr(db->statement().size());
}

void TValuesArrayExecutor::RetryRows()
{
    std::string messages;
    for (std::size_t i = 0; i < PendingCount; ++i) {
        const std::string row = LiteralRow(i);
        try {
            Conn().Execute(Head + "\r\n" + row);
        } catch (const Exception& e) {
            if (LostWhileSending(1))
                FailRows(i, messages + e.message());
            if (IsStopRequested())
                FailRows(i, messages + StoppedText(PendingCount - i));
            KeepFailedRow(row);
            messages += e.message() + "\r\n";
        }
    }
    if (!messages.empty())
        throw Exception(messages);
}

void TValuesArrayExecutor::FailRows(std::size_t first, const std::string& message)
{
    for (std::size_t i = first; i < PendingCount; ++i)
        KeepFailedRow(LiteralRow(i));
    throw Exception(message);
}

void TValuesArrayExecutor::KeepFailedRow(const std::string& row)
{
    // The row is " (" + value list + ") ": keep the value list.
    const std::string trimmed = TrimText(row);
    ErrorData_ += "\r\n" + trimmed.substr(1, trimmed.size() - 2);
    ++FailedRows_;
}

} // namespace tarnwick
