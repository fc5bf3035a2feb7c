#include "dbwrite/PostgresWriter.h"

#include "connection/TextUtil.h"
#include "dbwrite/SqlCreator.h"

namespace tarnwick {

void TPostgresWriter::DecideWriteMethod()
{
    SqlCreator_->PrepareSql();   // classifies the destination fields
    const std::string loadType = LowerAscii(GetLoadType());
    if (SqlCreator_->HasBinaryLob() || (loadType != "append" && loadType != "replace"))
        WriteMethod_ = "one_by_one";
    else
        WriteMethod_ = "values_array";
}

std::unique_ptr<TUniDBWriter> NewDBWriter(const std::string& dbType)
{
    if (LowerAscii(dbType).find("postgres") != std::string::npos)
        return std::make_unique<TPostgresWriter>();
    return std::make_unique<TUniDBWriter>();
}

} // namespace tarnwick
