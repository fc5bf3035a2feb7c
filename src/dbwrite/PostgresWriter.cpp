#include "dbwrite/PostgresWriter.h"

#include "dbwrite/SqlCreator.h"
#include "dbwrite/WriteMethodSetting.h"
#include "log/Log.h"
#include "platform/TextUtil.h"

namespace tarnwick {

void TPostgresWriter::DecideWriteMethod()
{
    SqlCreator_->PrepareSql();   // classifies the destination fields
    const std::string loadType = LowerAscii(GetLoadType());
    const std::string chosen = ChosenWriteMethod();
    const bool update = loadType != "append" && loadType != "replace";
    if (chosen == "one_by_one")
        WriteMethod_ = "one_by_one";
    else if (chosen == "auto" || chosen == "copy")
        WriteMethod_ = update ? "merge" : "copy";   // binary large objects travel as bytea text
    else if (update || SqlCreator_->HasBinaryLob())
        WriteMethod_ = "one_by_one";
    else
        WriteMethod_ = "values_array";
    const std::string line = "Write method: " + WriteMethod_;
    TLog::Global().Info(line + " (chosen: " + chosen + ")");
    // A run's log names the method where the user chose one; the default run's log stays as it was.
    if (chosen != "auto")
        TLog::GetLogger("cmdline").Info(line);
}

std::unique_ptr<TUniDBWriter> NewDBWriter(const std::string& dbType)
{
    if (LowerAscii(dbType).find("postgres") != std::string::npos)
        return std::make_unique<TPostgresWriter>();
    return std::make_unique<TUniDBWriter>();
}

} // namespace tarnwick
