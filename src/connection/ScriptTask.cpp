/*
 * Wraps a SQL script as a runner task that reports each finished statement as a message and as one
 * step of statements-done out of statements-total.
 */
#include "connection/ScriptTask.h"

#include "connection/Script.h"
#include "connection/SqlLexer.h"

namespace tarnwick {

TTaskRunner::TTask SqlScriptTask(TConnection& connection, std::string sql)
{
    // The connection is captured by reference and the text by value, so the text survives the
    // caller while the connection must not.
    return [&connection, sql = std::move(sql)](TTaskContext& context) {
        TScript script(connection);
        script.SQL = sql;
        // The script is split here only to count its statements. Execute splits the same text with
        // the same splitter, so the count matches the number of callbacks.
        const auto total = static_cast<std::int64_t>(SplitSqlScript(sql).size());
        std::int64_t done = 0;
        script.AfterStatement = [&](const std::string& statement, const TResult&) {
            context.Message(statement);
            context.Progress(++done, total);
        };
        script.Execute();
        return 0;
    };
}

} // namespace tarnwick
