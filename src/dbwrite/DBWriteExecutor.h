#pragma once
// A write strategy: the part of the database writer that turns the values of
// each record into database work. The writer picks one per run by its write
// method name; it lives from the writer's BeforeWork to its AfterWork.
//
// Order: SetDataSet, Prepare; per record StartRecord, SetValue for every field,
// Write; at the end Finish. Record indexes start at 0 and grow by one per
// successful Write.
#include "dbwrite/DataWriter.h"
#include "dbwrite/SqlTemplate.h"

#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

class TConnection;
class TSqlCreator;
class Exception;

class TDBWriteExecutor {
public:
    virtual ~TDBWriteExecutor() = default;

    // The writer's creator and field names (both not owned).
    void Init(TSqlCreator* sqlCreator, const std::vector<std::string>* fieldNames);
    // The connection the statements run on (not owned).
    virtual void SetDataSet(TConnection* connection) { Connection = connection; }

    virtual void Prepare() = 0;
    // Sends what is pending. Raises when that fails; ErrorData and
    // FailedRowCount then describe the rows that did not reach the table.
    virtual void Finish() = 0;
    // Forgets the values of an earlier, abandoned record.
    virtual void StartRecord() {}
    virtual void SetValue(int recordIndex, int fieldIndex, const std::string& value) = 0;
    // SetValue for fields 0..count-1, a missing value as "null"; `field` names the one refused.
    virtual void SetValues(int recordIndex, const TDataReader::TValueRef* values, int count, int& field);
    virtual void Write(int recordIndex) = 0;
    // Holding the converter's record errors with the pending rows (see TDataWriter).
    virtual bool HoldsRecordErrors() const { return false; }
    virtual void HoldRecordError() {}
    virtual void SetErrorAllowance(int errors) { (void)errors; }
    virtual std::vector<TSettledError> TakeSettled() { return {}; }
    virtual void Settle() {}
    virtual long long WrittenRowCount() const { return 0; }
    virtual long long GroupRowCount() const { return 1; }
    virtual long long FirstOpenRow() const { return 0; }

    // The value lists of the rows that failed in the last failing group, each
    // preceded by "\r\n", and how many they are.
    const std::string& ErrorData() const { return ErrorData_; }
    int FailedRowCount() const { return FailedRows_; }
    // How many of those failed rows the server may have kept all the same: the
    // connection was lost while they were sent, possibly after their commit.
    int InDoubtRowCount() const { return InDoubtRows_; }
    int BatchSize() const { return BatchSize_; }

protected:
    TConnection& Conn() const;
    const std::string& FieldName(int i) const { return FieldNames->at(static_cast<std::size_t>(i)); }
    int FieldCount() const { return static_cast<int>(FieldNames->size()); }
    // What a missing value is set as: NULL, the value "null" stands for.
    static const std::string& MissingText();
    // "<strategy>.SetValue <field>\r\n<cause>".
    [[noreturn]] void RaiseSetValue(const char* strategy, int fieldIndex, const Exception& cause) const;
    // A database error keeps its message (statement, "\r\n", server text); any
    // other failure gets the statement in front the same way.
    [[noreturn]] static void RaiseWithSql(const std::string& sql, const Exception& cause);
    // A row of bound values as a SQL value list (quoted texts, null), for the bad-record file.
    static std::string ValueList(const std::vector<std::optional<std::string>>& row);
    // After a failed send: true when the connection is gone, and then the
    // `rows` of that send count as in doubt.
    bool LostWhileSending(int rows);
    // Forgets the failed and in-doubt rows of an earlier send.
    void ClearFailures();
    // After a stop request nothing more is sent, and a statement the stop
    // cancelled was rolled back: the failure text for the `rows` then kept as
    // not loaded.
    static std::string StoppedText(std::size_t rows);

    TSqlCreator* SqlCreator = nullptr;
    const std::vector<std::string>* FieldNames = nullptr;
    TConnection* Connection = nullptr;
    std::string ErrorData_;
    int FailedRows_ = 0;
    int InDoubtRows_ = 0;
    int BatchSize_ = 0;
};

// A strategy that builds each record as SQL literals, one per field.
class TLiteralExecutor : public TDBWriteExecutor {
public:
    void StartRecord() override { Record.StartRecord(); }
    // Field i's literal; a value that is no number or yes/no word where one is needed fails.
    void SetValue(int recordIndex, int fieldIndex, const std::string& value) override;

protected:
    virtual const char* Name() const = 0;
    TRecordValues Record;
};

// A strategy that sends each record's values as plain texts (NULL as none),
// as a bound parameter gets them.
class TPlainValueExecutor : public TDBWriteExecutor {
public:
    void StartRecord() override { Current.StartRecord(); }
    void SetValue(int recordIndex, int fieldIndex, const std::string& value) override;

protected:
    virtual const char* Name() const = 0;
    TRecordSlots<std::optional<std::string>> Current;
};

} // namespace tarnwick
