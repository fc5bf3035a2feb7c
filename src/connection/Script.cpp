/*
 * Splits SQL into statements and runs them in order on the connection, keeping each statement's
 * rows-affected count and the last result.
 */
#include "connection/Script.h"

#include "connection/SqlLexer.h"

namespace tarnwick {

void TScript::Execute()
{
    // All three members are reset here, so after a throw Statements() lists every statement while
    // RowsAffected() stops before the failing one.
    statements_ = SplitSqlScript(SQL);
    rowsAffected_.clear();
    last_ = TResult();
    for (const std::string& statement : statements_) {
        last_ = connection_.Execute(statement);
        rowsAffected_.push_back(last_.RowsAffected());
        if (AfterStatement)
            AfterStatement(statement, last_);
    }
}

} // namespace tarnwick
