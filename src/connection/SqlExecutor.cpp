#include "connection/SqlExecutor.h"

#include "connection/Script.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace tarnwick {

bool TUniSqlExecutor::Execute(const std::string& script)
{
    TLog::Global().Debug(script);
    if (!Connection_)
        throw Exception("TUniSqlExecutor.Execute: no connection");
    TScript runner(*Connection_);
    runner.SQL = script;
    runner.Execute();
    // A file database (DBF) must be reopened to see its new tables; PostgreSQL never.
    if (LowerAscii(Connection_->ProviderName()) == "dbf") {
        Connection_->Close();
        Connection_->Open();
    }
    return true;
}

} // namespace tarnwick
