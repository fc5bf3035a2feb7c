#include "dbwrite/MergeExecutor.h"

#include "connection/Connection.h"
#include "connection/CopyLoader.h"
#include "connection/Query.h"
#include "dbwrite/SqlCreator.h"
#include "platform/Exception.h"
#include "platform/StopRequest.h"
#include "platform/TextUtil.h"

#include <algorithm>

namespace tarnwick {
namespace {

constexpr const char* kStageName = "tarnwick_merge";

} // namespace

TMergeExecutor::TMergeExecutor() = default;
TMergeExecutor::~TMergeExecutor() = default;

void TMergeExecutor::Prepare()
{
    SqlCreator->PrepareSql();   // refuses an update key that is no destination field
    NumberRows = true;
    // Update and Upsert wrote one record at a time: a failure counts at its own record.
    GroupRows = 1;
    OrderColumn = "tarnwick_row";
    while (std::find(FieldNames->begin(), FieldNames->end(), OrderColumn) != FieldNames->end())
        OrderColumn += "_";
    const TDBHelper& helper = SqlCreator->Helper();
    Stage = helper.QuoteName("pg_temp") + "." + helper.QuoteName(kStageName);
    BuildStatements();
    // Emptied by every commit and rollback: each batch finds it empty.
    const std::string create = "create temporary table " + Stage + " on commit delete rows as select cast(0 as bigint) as "
                               + helper.QuoteFieldName(OrderColumn) + ", " + helper.QuoteNameList(*FieldNames) + " from "
                               + SqlCreator->GetQualifiedTableName() + " with no data";
    try {
        Conn().Execute("drop table if exists " + Stage);
        Conn().Execute(create);
    } catch (const Exception& e) {
        RaiseWithSql(create, e);
    }
    TCopyExecutor::Prepare();
}

bool TMergeExecutor::KeyIsUnique() const
{
    TQuery query(Conn(), "select 1 from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = "
                         "i.indkey[0] where i.indrelid = to_regclass(:t) and i.indisunique and i.indimmediate and "
                         "i.indnkeyatts = 1 and i.indpred is null and i.indexprs is null and a.attname = :k");
    query.SetParam("t", SqlCreator->GetQualifiedTableName());
    std::string key = SqlCreator->TableStruct()->UpdateKey;
    for (const std::string& name : *FieldNames) {
        if (EqualsNoCase(name, key))
            key = name;   // the column as the field list spells it
    }
    query.SetParam("k", key);
    return query.Execute().RowCount() > 0;
}

void TMergeExecutor::BuildStatements()
{
    const TDBHelper& helper = SqlCreator->Helper();
    const std::string table = SqlCreator->GetQualifiedTableName();
    std::string keyName;
    for (const std::string& name : *FieldNames) {
        if (EqualsNoCase(name, SqlCreator->TableStruct()->UpdateKey))
            keyName = name;
    }
    const std::string key = helper.QuoteFieldName(keyName);
    const std::string order = helper.QuoteFieldName(OrderColumn);
    std::string columns;
    std::string sourceColumns;
    std::string fromSource;
    std::string fromExcluded;
    for (const std::string& name : *FieldNames) {
        const std::string field = helper.QuoteFieldName(name);
        columns += (columns.empty() ? "" : ",") + field;
        sourceColumns += (sourceColumns.empty() ? "" : ",") + ("tw_s." + field);
        if (name == keyName)
            continue;
        fromSource += (fromSource.empty() ? "" : ",") + field + "=tw_s." + field;
        fromExcluded += (fromExcluded.empty() ? "" : ",") + field + "=excluded." + field;
    }
    if (fromSource.empty()) {   // only the key: set it to itself so the row is still reached
        fromSource = key + "=tw_s." + key;
        fromExcluded = key + "=excluded." + key;
    }
    // The batch's last record of each key; a NULL key matches no row, so each
    // such record stands for itself.
    const std::string nullApart = "case when " + key + " is null then " + order + " end";
    const std::string source = "(select distinct on (" + key + ", " + nullApart + ") * from " + Stage + " order by "
                               + key + ", " + nullApart + ", " + order + " desc) as tw_s";
    const std::string update =
        "update " + table + " as tw_t set " + fromSource + " from " + source + " where tw_t." + key + "=tw_s." + key;
    Statements.clear();
    if (LowerAscii(SqlCreator->GetLoadType()) == "update") {
        Statements.push_back(update);
        return;
    }
    const std::string insert = "insert into " + table + " (" + columns + ") select " + sourceColumns + " from " + source;
    if (KeyIsUnique()) {
        Statements.push_back(insert + " on conflict (" + key + ") do update set " + fromExcluded);
        return;
    }
    Statements.push_back(update);
    Statements.push_back(insert + " where not exists (select 1 from " + table + " as tw_t where tw_t." + key + "=tw_s."
                         + key + ")");
}

std::unique_ptr<TCopyLoader> TMergeExecutor::MakeLoader()
{
    std::vector<std::string> columns{OrderColumn};
    columns.insert(columns.end(), FieldNames->begin(), FieldNames->end());
    return std::make_unique<TCopyLoader>(Conn(), "pg_temp", kStageName, columns);
}

void TMergeExecutor::BeforeCopy() { Conn().StartTransaction(); }

void TMergeExecutor::AfterCopy()
{
    for (const std::string& statement : Statements) {
        try {
            Conn().Execute(statement);
        } catch (const Exception& e) {
            RaiseWithSql(statement, e);
        }
    }
    Conn().Commit();
}

void TMergeExecutor::AfterFailure()
{
    if (Conn().IsOpen() && Conn().InTransaction())
        Conn().Rollback();
}

void TMergeExecutor::Finish()
{
    try {
        TCopyExecutor::Finish();
    } catch (...) {
        DropStage();
        throw;
    }
    DropStage();
}

void TMergeExecutor::DropStage()
{
    if (IsStopRequested() || !Conn().IsOpen())
        return;   // it goes with the session
    try {
        Conn().Execute("drop table if exists " + Stage);
    } catch (const Exception&) {   // it goes with the session
    }
}

} // namespace tarnwick
