/*
 * Writes one record per execution of a single statement with named parameters, committing every
 * GetCommitInterval records when the helper uses transactions. SetDataSet picks the helper for the
 * connection's provider. Prepare maps each field to its parameter's position. Then, for each
 * record, StartRecord clears the parameters, SetValue binds each field, and Write executes. Finish
 * commits what remains and unprepares the statement.
 */
#include "dbwrite/OneByOneExecutor.h"

#include "connection/Query.h"
#include "dbschema/DBDictionary.h"
#include "dbwrite/SqlCreator.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/StopRequest.h"
#include "platform/TextUtil.h"

#include <strings.h>

namespace tarnwick {

TOneByOneExecutor::TOneByOneExecutor() = default;
TOneByOneExecutor::~TOneByOneExecutor() = default;

void TOneByOneExecutor::SetDataSet(TConnection* connection)
{
    TDBWriteExecutor::SetDataSet(connection);
    // A null connection passes an empty provider name to NewDBHelperFor.
    Helper = NewDBHelperFor(connection ? connection->ProviderName() : std::string());
}

void TOneByOneExecutor::Prepare()
{
    DateLog.clear();
    Provider_ = LowerAscii(Conn().ProviderName());
    BatchSize_ = Helper->GetCommitInterval();
    // The "UseUnicode" provider option is not read: text always travels as UTF-8.
    if (Helper->UseTransaction() && Conn().InTransaction())
        Conn().Rollback();
    Query = std::make_unique<TQuery>(Conn());
    Query->SetSQL(SqlCreator->GetWriteSql());
    try {
        // A statement with LOB fields is not prepared in advance.
        if (!SqlCreator->HasLobField())
            Query->Prepare();
        if (Helper->UseTransaction())
            Conn().StartTransaction();
        Params.clear();
        const auto& names = Query->ParamNames();
        // The match ignores case. Example: the statement names [b, a] and field 0's parameter "A"
        // give Params[0]=1.
        for (int i = 0; i < FieldCount(); ++i) {
            const std::string& param = SqlCreator->GetParamName(i);
            std::size_t index = 0;
            while (index < names.size() && strcasecmp(names[index].c_str(), param.c_str()) != 0)
                ++index;
            if (index == names.size())
                throw Exception("Parameter '" + param + "' not found");
            Params.push_back(index);
        }
    } catch (const Exception& e) {
        // Every failure during preparation carries the statement's SQL in front of its message.
        throw Exception(Query->SQL() + "\r\n" + e.message());
    }
}

void TOneByOneExecutor::StartRecord()
{
    if (Query)
        Query->ClearParams();
}

void TOneByOneExecutor::SetValue(int recordIndex, int fieldIndex, const std::string& value)
{
    (void)recordIndex;
    try {
        const std::size_t param = Params.at(static_cast<std::size_t>(fieldIndex));
        // The date values are kept only for the error log that Write writes if the record fails.
        if (SqlCreator->IsDateField(FieldName(fieldIndex)))
            DateLog += FieldName(fieldIndex) + "=>\"" + value + "\"    ";
        std::optional<std::string> bound = SqlCreator->ParamValue(fieldIndex, value);
        if (bound)
            Query->SetParam(param, std::move(*bound));
        else
            Query->SetParamNull(param);
    } catch (const Exception& e) {
        RaiseSetValue("TOneByOneExecutor", fieldIndex, e);
    }
}

void TOneByOneExecutor::Write(int recordIndex)
{
    LastIndex = recordIndex;
    try {
        Query->Execute();
        // The commit depends on the record index: with an interval of 500, it comes after indices
        // 499, 999 and so on.
        if (Helper->UseTransaction() && (recordIndex + 1) % BatchSize_ == 0) {
            Conn().Commit();
            Conn().StartTransaction();
        }
    } catch (const Exception& e) {
        ClearFailures();
        // A failed execution counts as one lost record.
        LostWhileSending(1);
        // Date values are logged only for the first records (index up to 20), which keeps the log
        // short.
        if (LastIndex <= 20 && !DateLog.empty()) {
            TLog::Global().Error("In TUniDBWriter.Write, All Date: " + DateLog);
            DateLog.clear();
        }
        RaiseWithSql(Query->SQL(), e);
    }
    DateLog.clear();
}

void TOneByOneExecutor::Finish()
{
    // This commits the records written since the last interval commit.
    if (Helper->UseTransaction() && Conn().InTransaction())
        Conn().Commit();
    // After a stop the statement would be cancelled; the session forgets it at its end.
    if (Query && !IsStopRequested())
        Query->Unprepare();
    DateLog.clear();
}

} // namespace tarnwick
