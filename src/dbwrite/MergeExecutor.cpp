#include "dbwrite/MergeExecutor.h"

#include "connection/Connection.h"
#include "connection/CopyLoader.h"
#include "connection/Query.h"
#include "dbwrite/SqlCreator.h"
#include "platform/Exception.h"
#include "platform/StopRequest.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <string_view>

namespace tarnwick {
namespace {

constexpr const char* kStageName = "tarnwick_merge";
// For the merge's transaction only: the key's index is then the join's one way.
constexpr const char* kJoinByIndex = "set local enable_hashjoin = off; set local enable_mergejoin = off";
// The same where the table is over three times the batch's size. Measured on
// 50000-row batches: into 500000 rows the index took 168 ms a batch where the
// hash took 327 ms; into 10000 rows 56 ms where the hash took 21 ms (a probe
// costs about three times what a row of the hashed table costs).
constexpr const char* kJoinByIndexIfLarge =
    "select set_config('enable_hashjoin', 'off', true), set_config('enable_mergejoin', 'off', true) "
    "where pg_relation_size(to_regclass(:t)) > 3 * pg_relation_size(to_regclass(:s))";

// A line of EXPLAIN's text without its indent and arrow: the node's name first.
std::string_view PlanNode(std::string_view line)
{
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    if (line.starts_with("->"))
        line.remove_prefix(std::min(line.find_first_not_of(' ', 2), line.size()));
    return line;
}

// Whether the plan reaches the destination by the key's index alone: a
// condition of an index scan takes the staged record's key, and no join
// compares the rows of a scan (a partition without the index, or an index of
// another column read whole, would be read once per record).
bool ReachesByIndex(const TResult& plan)
{
    bool index = false;
    for (int row = 0; row < plan.RowCount(); ++row) {
        const std::string line = plan.Value(row, 0);
        const std::string_view node = PlanNode(line);
        if ((node.starts_with("Seq Scan ") && !node.ends_with(" tw_s")) || node.starts_with("Join Filter: ") ||
            node.starts_with("Hash Cond: ") || node.starts_with("Merge Cond: "))
            return false;
        index = index || (node.starts_with("Index Cond: ") && node.find("tw_s.") != std::string_view::npos);
    }
    return index;
}

} // namespace

TMergeExecutor::TMergeExecutor() = default;
TMergeExecutor::~TMergeExecutor() = default;

void TMergeExecutor::Prepare()
{
    SqlCreator->PrepareSql();   // refuses an update key that is no destination field
    NumberRows = true;
    // Update and Upsert wrote one record at a time: a failure counts at its own record.
    GroupRows = 1;
    OrderColumn = UnusedColumnName("tarnwick_row");
    RoundColumn = UnusedColumnName("tarnwick_round");
    const TDBHelper& helper = SqlCreator->Helper();
    Stage = helper.QuoteName("pg_temp") + "." + helper.QuoteName(kStageName);
    BuildStatementParts();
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
    // An Upsert by a unique key joins nothing: ON CONFLICT finds the rows by the index itself.
    JoinByIndex = (UpdateOnly || !UniqueKey) && KeyIndexReaches();
    TCopyExecutor::Prepare();
}

std::string TMergeExecutor::UnusedColumnName(std::string name) const
{
    while (std::find(FieldNames->begin(), FieldNames->end(), name) != FieldNames->end())
        name += "_";
    return name;
}

bool TMergeExecutor::KeyIsUnique() const
{
    TQuery query(Conn(), "select 1 from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = "
                         "i.indkey[0] where i.indrelid = to_regclass(:t) and i.indisunique and i.indimmediate and "
                         "i.indnkeyatts = 1 and i.indpred is null and i.indexprs is null and a.attname = :k");
    query.SetParam("t", SqlCreator->GetQualifiedTableName());
    query.SetParam("k", FieldName(SqlCreator->KeyIndex()));
    return query.Execute().RowCount() > 0;
}

bool TMergeExecutor::KeyIndexReaches()
{
    // Its own transaction ends in a rollback: there must be no other open.
    if (Conn().InTransaction())
        return false;
    // Sequential scans off as well, so that the answer does not depend on the
    // table's size now: it grows as the load goes on.
    bool reaches = false;
    try {
        Conn().StartTransaction();
        Conn().Execute(std::string(kJoinByIndex) + "; set local enable_seqscan = off");
        reaches = ReachesByIndex(Conn().Execute("explain (costs off) " + RoundStatements(1, 1).front()));
        Conn().Rollback();
    } catch (const Exception&) {
        // The planner then chooses alone; a statement that cannot run fails with the first batch.
        try {
            AfterFailure();
        } catch (const Exception&) {
        }
        return false;
    }
    return reaches;
}

void TMergeExecutor::BuildStatementParts()
{
    const TDBHelper& helper = SqlCreator->Helper();
    Table = SqlCreator->GetQualifiedTableName();
    const std::string keyName = FieldName(SqlCreator->KeyIndex());
    Key = helper.QuoteFieldName(keyName);
    KeyGroup = Key + ", case when " + Key + " is null then " + helper.QuoteFieldName(OrderColumn) + " end";
    Columns.clear();
    SourceColumns.clear();
    FromSource.clear();
    FromExcluded.clear();
    for (const std::string& name : *FieldNames) {
        const std::string field = helper.QuoteFieldName(name);
        Columns += (Columns.empty() ? "" : ",") + field;
        SourceColumns += (SourceColumns.empty() ? "" : ",") + ("tw_s." + field);
        if (name == keyName)
            continue;
        FromSource += (FromSource.empty() ? "" : ",") + field + "=tw_s." + field;
        FromExcluded += (FromExcluded.empty() ? "" : ",") + field + "=excluded." + field;
    }
    if (FromSource.empty()) {   // only the key: set it to itself so the row is still reached
        FromSource = Key + "=tw_s." + Key;
        FromExcluded = Key + "=excluded." + Key;
    }
    UpdateOnly = LowerAscii(SqlCreator->GetLoadType()) == "update";
    UniqueKey = !UpdateOnly && KeyIsUnique();
}

long long TMergeExecutor::CountRounds()
{
    const std::string count = "select coalesce(max(tw_n), 0) from (select count(*) as tw_n from " + Stage
                              + " group by " + KeyGroup + ") as tw_g";
    try {
        return std::stoll(Conn().Execute(count).Value(0, 0));
    } catch (const Exception& e) {
        RaiseWithSql(count, e);
    }
    return 0;
}

std::vector<std::string> TMergeExecutor::RoundStatements(long long round, long long rounds) const
{
    const TDBHelper& helper = SqlCreator->Helper();
    std::string source = Stage + " as tw_s";
    if (rounds > 1) {
        const std::string rank = helper.QuoteFieldName(RoundColumn);
        source = "(select * from (select *, row_number() over (partition by " + KeyGroup + " order by "
                 + helper.QuoteFieldName(OrderColumn) + ") as " + rank + " from " + Stage + ") as tw_r where " + rank
                 + " = " + std::to_string(round) + ") as tw_s";
    }
    const std::string update =
        "update " + Table + " as tw_t set " + FromSource + " from " + source + " where tw_t." + Key + "=tw_s." + Key;
    if (UpdateOnly)
        return {update};
    const std::string insert = "insert into " + Table + " (" + Columns + ") select " + SourceColumns + " from " + source;
    if (UniqueKey)
        return {insert + " on conflict (" + Key + ") do update set " + FromExcluded};
    return {update,
            insert + " where not exists (select 1 from " + Table + " as tw_t where tw_t." + Key + "=tw_s." + Key + ")"};
}

std::unique_ptr<TCopyLoader> TMergeExecutor::MakeLoader()
{
    std::vector<std::string> columns{OrderColumn};
    columns.insert(columns.end(), FieldNames->begin(), FieldNames->end());
    return std::make_unique<TCopyLoader>(Conn(), "pg_temp", kStageName, columns);
}

void TMergeExecutor::BeforeCopy() { Conn().StartTransaction(); }

void TMergeExecutor::AfterCopy(std::size_t rows)
{
    if (JoinByIndex) {
        TQuery large(Conn(), kJoinByIndexIfLarge);
        large.SetParam("t", Table);
        large.SetParam("s", Stage);
        try {
            large.Execute();
        } catch (const Exception& e) {
            RaiseWithSql(kJoinByIndexIfLarge, e);
        }
    }
    // A single row (a refused batch's rows tried alone) needs no count.
    const long long rounds = rows > 1 ? CountRounds() : static_cast<long long>(rows);
    for (long long round = 1; round <= rounds; ++round) {
        for (const std::string& statement : RoundStatements(round, rounds)) {
            try {
                Conn().Execute(statement);
            } catch (const Exception& e) {
                RaiseWithSql(statement, e);
            }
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
