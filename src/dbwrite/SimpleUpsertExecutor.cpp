/*
 * Writes each record as an update by the key, followed by an insert when no row was updated.
 * Prepare builds both literal templates once, and Write fills them from the current record before
 * starting the next one.
 */
#include "dbwrite/SimpleUpsertExecutor.h"

#include "connection/Connection.h"
#include "dbwrite/SqlCreator.h"
#include "platform/Exception.h"

namespace tarnwick {

void TSimpleUpsertExecutor::Prepare()
{
    SqlCreator->PrepareSql();
    UpdateTemplate = SqlCreator->MakeTemplate(SqlCreator->GetUpdateSql());
    InsertTemplate = SqlCreator->MakeTemplate(SqlCreator->GetInsertSql());
    Record.Reset(FieldCount());
}

void TSimpleUpsertExecutor::Write(int recordIndex)
{
    (void)recordIndex;
    const std::vector<std::string>& values = Record.Values();
    std::string sql = UpdateTemplate.Fill(values);
    try {
        if (Conn().Execute(sql).RowsAffected() == 0) {
            // sql is replaced here, so an error raised below carries whichever statement failed,
            // the update or the insert.
            sql = InsertTemplate.Fill(values);
            Conn().Execute(sql);
        }
    } catch (const Exception& e) {
        ClearFailures();
        LostWhileSending(1);
        RaiseWithSql(sql, e);
    }
    Record.StartRecord();
}

} // namespace tarnwick
