/*
 * Builds the database writers. TDBWriter keeps the table description, which it does not own, and
 * passes it to its own SQL creator; that creator supplies the field names and fills in
 * auto-detected date formats. TUniDBWriter runs one write run on a connection: BeforeWork resets
 * its state, prepares the SQL, may empty the table, and builds the strategy that DecideWriteMethod
 * names. Records then pass through StartRecord, SetValue(s) and Write into that strategy. Whenever
 * a strategy step raises, KeepFailure copies the strategy's error data and row counts, so they
 * stay readable after AfterWork has destroyed the strategy.
 */
#include "dbwrite/DBWriter.h"

#include "connection/Connection.h"
#include "dbschema/TableStruct.h"
#include "dbwrite/BatchOperateExecutor.h"
#include "dbwrite/CopyExecutor.h"
#include "dbwrite/LoaderExecutor.h"
#include "dbwrite/MergeExecutor.h"
#include "dbwrite/OneByOneExecutor.h"
#include "dbwrite/SimpleUpsertExecutor.h"
#include "dbwrite/SqlCreator.h"
#include "dbwrite/ValuesArrayExecutor.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/StopRequest.h"
#include "platform/TextUtil.h"

namespace tarnwick {

TDBWriter::TDBWriter() : SqlCreator_(std::make_unique<TSqlCreator>()) {}
TDBWriter::~TDBWriter() = default;

void TDBWriter::SetTableStruct(TTableStruct* tableStruct)
{
    TableStruct_ = tableStruct;
    SqlCreator_->SetTableStruct(tableStruct);
}

std::string TDBWriter::GetLoadType() const { return TableStruct_ ? TableStruct_->LoadType : std::string(); }

const std::vector<std::string>& TDBWriter::GetFieldNames() const { return SqlCreator_->FieldNames(); }

bool TDBWriter::NeedReadSourceSample() const
{
    if (!TableStruct_)
        return false;
    for (const auto& [name, format] : TableStruct_->DateFormats) {
        // The comparison ignores case, and a single field with "auto detect" is enough to ask for
        // a sample.
        if (LowerAscii(format) == "auto detect")
            return true;
    }
    return false;
}

void TDBWriter::ReadSourceSample(const TSampleRows& rows) { SqlCreator_->DetectAutoDateFormats(rows); }

TUniDBWriter::TUniDBWriter() = default;
TUniDBWriter::~TUniDBWriter() = default;

std::string TUniDBWriter::GetDesc() const
{
    // Without a table description the creator is not asked for a name, and only the prefix is
    // returned.
    return TableStruct_ ? "To Table: " + SqlCreator_->GetQualifiedTableName() : std::string("To Table: ");
}

std::string TUniDBWriter::GetBrokenReason() const
{
    // A null connection counts as not broken; only a connection that exists and is closed stops
    // further records.
    if (Connection_ && !Connection_->IsOpen())
        return "Lost the connection to the database server: no further record can be written.";
    return {};
}

void TUniDBWriter::BeforeWork()
{
    // Clearing the counters means a rerun does not report the previous run's failure. A strategy
    // left over from a run without AfterWork is destroyed here.
    RecordIndex_ = 0;
    FailedData_.clear();
    FailedRows_ = 0;
    InDoubtRows_ = 0;
    Executor.reset();
    // These checks come before any SQL, so a writer that is not set up throws without touching the
    // table.
    if (GetFieldNames().empty())
        throw Exception("FieldNames is not init.");
    if (!Connection_)
        throw Exception("TUniDBWriter.BeforeWork: no connection");
    // Statements and a refused update key are found before the table is touched.
    SqlCreator_->PrepareSql();
    // Subclass hooks run around the clearing; ClearTable itself does nothing unless the load type
    // is "replace".
    DoBeforeClearTable();
    ClearTable();
    DoAfterClearTable();
    CreateExecutor();
}

void TUniDBWriter::ClearTable()
{
    // The comparison ignores case; every other load type keeps the existing rows.
    if (LowerAscii(GetLoadType()) != "replace")
        return;
    try {
        // TRUNCATE is tried first. Any non-stop failure of it is only logged at debug level, and
        // DELETE then decides the outcome.
        Connection_->Execute(SqlCreator_->GetTruncateSql());
        return;
    } catch (const Exception& e) {
        // Stopped while it waited (for a lock held elsewhere): the table stays as it was.
        if (IsStopRequested())
            throw;
        TLog::Global().Debug("TUniDBWriter.ClearTable truncate: " + e.message());
    }
    const std::string deleteSql = SqlCreator_->GetDeleteSql() + "\r\n";
    try {
        Connection_->Execute(deleteSql);
    } catch (const DatabaseException& e) {
        // The message already is the statement, "\r\n" and the server's text.
        throw Exception(e.message());
    } catch (const Exception& e) {
        // A non-database error does not name the statement, so the DELETE text is put in front of
        // the message.
        throw Exception(deleteSql + "\r\n" + e.message());
    }
}

// Names must match exactly and are case-sensitive; an empty or unknown name gives the one-by-one
// strategy.
std::unique_ptr<TDBWriteExecutor> NewWriteExecutor(const std::string& writeMethod)
{
    if (writeMethod == "values_array")
        return std::make_unique<TValuesArrayExecutor>();
    if (writeMethod == "batch_operate")
        return std::make_unique<TBatchOperateExecutor>();
    if (writeMethod == "simple_upsert")
        return std::make_unique<TSimpleUpsertExecutor>();
    if (writeMethod == "loader")
        return std::make_unique<TLoaderExecutor>();
    if (writeMethod == "copy")
        return std::make_unique<TCopyExecutor>();
    if (writeMethod == "merge")
        return std::make_unique<TMergeExecutor>();
    return std::make_unique<TOneByOneExecutor>();
}

void TUniDBWriter::CreateExecutor()
{
    DecideWriteMethod();
    Executor = NewWriteExecutor(WriteMethod_);
    // Init gets a pointer to the creator's field list. Executor belongs to the derived class, so
    // it is destroyed before SqlCreator_.
    Executor->Init(SqlCreator_.get(), &GetFieldNames());
    Executor->SetDataSet(Connection_);
    Executor->Prepare();
}

void TUniDBWriter::StartRecord()
{
    // Before BeforeWork this quietly does nothing, unlike SetValue and Write, which throw.
    if (Executor)
        Executor->StartRecord();
}

void TUniDBWriter::SetValue(int fieldIndex, const std::string& value)
{
    if (!Executor)
        throw Exception("TUniDBWriter.SetValue: BeforeWork has not run");
    Executor->SetValue(RecordIndex_, fieldIndex, value);
}

void TUniDBWriter::SetValues(const TDataReader::TValueRef* values, int count, int& field)
{
    // field is reset first so the caller reads 0 for an empty record. An empty record is accepted
    // even before BeforeWork.
    field = 0;
    if (count == 0)
        return;
    if (!Executor)
        throw Exception("TUniDBWriter.SetValue: BeforeWork has not run");
    Executor->SetValues(RecordIndex_, values, count, field);
}

void TUniDBWriter::Write()
{
    if (!Executor)
        throw Exception("TUniDBWriter.Write: BeforeWork has not run");
    try {
        // RecordIndex_ grows only after a successful Write, so after a failure the next record
        // reuses the same index.
        Executor->Write(RecordIndex_);
    } catch (const Exception&) {
        KeepFailure(*Executor);
        throw;
    }
    ++RecordIndex_;
}

bool TUniDBWriter::HoldsRecordErrors() const { return Executor && Executor->HoldsRecordErrors(); }

void TUniDBWriter::HoldRecordError() { KeepingFailure(&TDBWriteExecutor::HoldRecordError); }

void TUniDBWriter::SetErrorAllowance(int errors)
{
    if (Executor)
        Executor->SetErrorAllowance(errors);
}

std::vector<TSettledError> TUniDBWriter::TakeSettled() { return Executor ? Executor->TakeSettled() : std::vector<TSettledError>(); }

long long TUniDBWriter::GetWrittenRowCount() const { return Executor ? Executor->WrittenRowCount() : 0; }

// Without a strategy each record counts as its own group, which matches TDataWriter's default of
// 1.
long long TUniDBWriter::GetGroupRowCount() const { return Executor ? Executor->GroupRowCount() : 1; }

long long TUniDBWriter::GetFirstOpenRow() const { return Executor ? Executor->FirstOpenRow() : 0; }

void TUniDBWriter::Settle() { KeepingFailure(&TDBWriteExecutor::Settle); }

// Calls the given strategy member through a member pointer; it does nothing when no strategy
// exists.
void TUniDBWriter::KeepingFailure(void (TDBWriteExecutor::*step)())
{
    if (!Executor)
        return;
    try {
        (Executor.get()->*step)();
    } catch (const Exception&) {
        KeepFailure(*Executor);
        throw;
    }
}

void TUniDBWriter::KeepFailure(const TDBWriteExecutor& executor)
{
    // These are copies, so they outlive the strategy that AfterWork destroys.
    FailedData_ = executor.ErrorData();
    FailedRows_ = executor.FailedRowCount();
    InDoubtRows_ = executor.InDoubtRowCount();
}

// The one-by-one method reports 0 here even when a failure count was kept.
int TUniDBWriter::GetFailedRowCount() const { return IsBatchWrite() ? FailedRows_ : 0; }

void TUniDBWriter::AfterWork()
{
    // When BeforeWork failed or never ran, only the subclass hook runs.
    if (!Executor) {
        DoAfterWork();
        return;
    }
    // The strategy goes even when its last group fails; what failed is kept.
    std::unique_ptr<TDBWriteExecutor> executor = std::move(Executor);
    // Executor is already empty at this point. If Finish raises, DoAfterWork is skipped, and the
    // count queries return their no-strategy defaults from then on.
    try {
        executor->Finish();
    } catch (const Exception&) {
        KeepFailure(*executor);
        throw;
    }
    DoAfterWork();
}

} // namespace tarnwick
