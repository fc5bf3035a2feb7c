#pragma once
// The database writers: TDBWriter holds the destination table description and
// its SQL creator; TUniDBWriter runs a write strategy on a connection of the
// access layer; TPostgresWriter chooses the strategy for PostgreSQL.
#include "dbwrite/DataWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

class TConnection;
class TDBTableStruct;
class TDBWriteExecutor;
class TSqlCreator;
class TTableStruct;

class TDBWriter : public TDataWriter {
public:
    TDBWriter();
    ~TDBWriter() override;

    // The description is not owned (the destination options keep it).
    void SetTableStruct(TTableStruct* tableStruct);
    TTableStruct* TableStruct() const { return TableStruct_; }
    TSqlCreator& SqlCreator() const { return *SqlCreator_; }
    std::string GetLoadType() const;

    const std::vector<std::string>& GetFieldNames() const override;
    bool NeedInitBySourceTableStruct() const override { return false; }
    // True when a destination field has the date format "auto detect".
    bool NeedReadSourceSample() const override;
    // Replaces every "auto detect" date format by the one the sample shows.
    void ReadSourceSample(const TSampleRows& rows) override;

protected:
    TTableStruct* TableStruct_ = nullptr;
    std::unique_ptr<TSqlCreator> SqlCreator_;
};

class TUniDBWriter : public TDBWriter {
public:
    TUniDBWriter();
    ~TUniDBWriter() override;

    // The session connection (not owned).
    void SetConnection(TConnection* connection) { Connection_ = connection; }
    TConnection* Connection() const { return Connection_; }

    void BeforeWork() override;
    void AfterWork() override;
    void StartRecord() override;
    void SetValue(int fieldIndex, const std::string& value) override;
    void SetValues(const TDataReader::TValueRef* values, int count, int& field) override;
    void Write() override;
    bool IsBatchWrite() const override { return WriteMethod_ != "one_by_one"; }
    std::string GetFailedData() const override { return FailedData_; }
    int GetFailedRowCount() const override;
    int GetInDoubtRowCount() const override { return InDoubtRows_; }
    bool HoldsRecordErrors() const override;
    void HoldRecordError() override;
    void SetErrorAllowance(int errors) override;
    std::vector<TSettledError> TakeSettled() override;
    void Settle() override;
    long long GetWrittenRowCount() const override;
    long long GetGroupRowCount() const override;
    long long GetFirstOpenRow() const override;
    // "To Table: " + the quoted qualified table name.
    std::string GetDesc() const override;
    std::string GetBrokenReason() const override;

    const std::string& WriteMethod() const { return WriteMethod_; }
    int RecordIndex() const { return RecordIndex_; }

protected:
    // Sets WriteMethod_; the base always writes one record at a time.
    virtual void DecideWriteMethod() { WriteMethod_ = "one_by_one"; }
    virtual void DoBeforeClearTable() {}
    virtual void DoAfterClearTable() {}
    virtual void DoAfterWork() {}

    std::string WriteMethod_ = "one_by_one";

private:
    void ClearTable();
    void CreateExecutor();
    void KeepFailure(const TDBWriteExecutor& executor);
    // Runs a step of the strategy; what a failure left is kept for GetFailedData.
    void KeepingFailure(void (TDBWriteExecutor::*step)());

    TConnection* Connection_ = nullptr;
    std::unique_ptr<TDBWriteExecutor> Executor;
    int RecordIndex_ = 0;
    std::string FailedData_;
    int FailedRows_ = 0;
    int InDoubtRows_ = 0;
};

// The write strategy for a write method name ("one_by_one", "values_array",
// "batch_operate", "simple_upsert", "loader", "copy", "merge"); one-by-one for
// any other name.
std::unique_ptr<TDBWriteExecutor> NewWriteExecutor(const std::string& writeMethod);

} // namespace tarnwick
