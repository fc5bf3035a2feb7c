#pragma once
// The sink of the record loop. The converter hands a writer one record at a time
// as text values, one per destination field, in the order of GetFieldNames().
// Calling order for one run: InitBySourceTableStruct (when wanted),
// ReadSourceSample (when wanted and samples are passed), BeforeWork, then per
// record StartRecord, SetValue for fields 0..n-1, Write; finally AfterWork, also
// after a run that stopped on errors.
#include "platform/DataReader.h"
#include "platform/Object.h"
#include "platform/SampleRows.h"

#include <string>
#include <vector>

namespace tarnwick {

class TTableStruct;

// One settled record error of a writer that holds them (see HoldsRecordErrors):
// the converter's next held error, or the refused rows of one group.
struct TSettledError {
    bool Held = false;
    long long GroupEnd = 0;   // the run's row whose record ended the group
    std::string Data;         // the refused rows, each preceded by "\r\n"
    int Rows = 0;
    std::string Message;      // the server's messages, one a line
    int InDoubt = 0;          // rows the server may have kept all the same
    bool Stops = false;       // it passes the error limit: what came after is dropped
};

class TDataWriter : public TObject {
public:
    virtual const std::vector<std::string>& GetFieldNames() const = 0;
    virtual void BeforeWork() {}
    // Sends what is still pending. When it raises because a group failed,
    // GetFailedData and GetFailedRowCount describe that group afterwards.
    virtual void AfterWork() {}
    virtual void StartRecord() {}
    virtual void SetValue(int fieldIndex, const std::string& value) { (void)fieldIndex, (void)value; }
    // A value the record does not have at all (not an empty one): stored as
    // NULL, the value "null" stands for on the writing side.
    virtual void SetMissing(int fieldIndex) { SetValue(fieldIndex, "null"); }
    // Fields 0..count-1 of the record in one call, each as SetMissing or
    // SetValue takes it. When one is refused, `field` names it and the error
    // is raised as SetValue raises it.
    virtual void SetValues(const TDataReader::TValueRef* values, int count, int& field);
    virtual void Write() {}
    // True when records go to the store in groups, so that a failure belongs to
    // a group rather than to the current record.
    virtual bool IsBatchWrite() const { return false; }
    // The rows of the last failing group, each preceded by "\r\n".
    virtual std::string GetFailedData() const { return {}; }
    // How many rows the last failing group held. Every failed row is one record
    // error, so the converted count and the error limit match the table.
    virtual int GetFailedRowCount() const { return IsBatchWrite() ? 1 : 0; }
    // How many rows of the last failure the store may have kept all the same
    // (the connection was lost after they were sent): they are counted as not
    // written, and the converter says that they may be there.
    virtual int GetInDoubtRowCount() const { return 0; }
    // A writer that sends large batches learns of a refused row long after the
    // record was handed over. So that the error limit still stops the run at
    // the record where the multi-row method (a group of 100 rows fails
    // together) or one statement per record stops, the converter holds its own
    // record errors with the writer's pending rows (HoldRecordError, at the
    // rows written so far) and the writer reports them together with the
    // refused rows, in the order the records came, as TakeSettled gives them.
    // Once the allowance is used up, what came after the record that passed it
    // is neither reported nor loaded.
    virtual bool HoldsRecordErrors() const { return false; }
    virtual void HoldRecordError() {}
    // How many more record errors the run allows before it stops; below 0 no limit.
    virtual void SetErrorAllowance(int errors) { (void)errors; }
    virtual std::vector<TSettledError> TakeSettled() { return {}; }
    // Sends the pending rows and settles what is known; the refused rows of a
    // group that has not ended yet wait for AfterWork.
    virtual void Settle() {}
    // The rows written so far, the rows of a group whose refused rows are
    // reported together, and the first row that may still be reported.
    virtual long long GetWrittenRowCount() const { return 0; }
    virtual long long GetGroupRowCount() const { return 1; }
    virtual long long GetFirstOpenRow() const { return 0; }
    virtual std::string GetDesc() const { return {}; }
    // Empty while the writer can take further records; otherwise why it cannot
    // (the connection to the store is gone). The converter then ends the item as
    // failed instead of counting every later record as one more error.
    virtual std::string GetBrokenReason() const { return {}; }
    virtual bool NeedInitBySourceTableStruct() const { return true; }
    virtual void InitBySourceTableStruct(const TTableStruct* source) { (void)source; }
    virtual bool NeedReadSourceSample() const { return false; }
    virtual void ReadSourceSample(const TSampleRows& rows) { (void)rows; }

    int GetFieldCount() const { return static_cast<int>(GetFieldNames().size()); }
    // "DataWriter class " + class name + "\r\n" + " Desc: " + GetDesc().
    std::string GetInfoText() const;
};

class TDataReader;

// Where the converter hands records that cannot be read, converted or written,
// so that none is lost. Called in this order per item: SetSource, StartCreate,
// any number of WriteCurrentRecord / WriteFailedData, EndCreate. The two write
// calls throw Exception when the record cannot be kept (the file cannot be
// created or written): the converter then fails the item rather than lose it.
class TBadRecordSink {
public:
    virtual ~TBadRecordSink() = default;
    // Takes the reader's bad-file name and field names; the reader is not owned.
    virtual void SetSource(TDataReader& reader) = 0;
    virtual void StartCreate() = 0;
    // The reader's current record, as read.
    virtual void WriteCurrentRecord() = 0;
    // The line WriteCurrentRecord would write, without its line end: for a
    // record kept later, when the reader has moved on.
    virtual std::string CurrentRecordText() = 0;
    // The rows of a failed group, as the writer's GetFailedData gives them.
    virtual void WriteFailedData(const std::string& data) = 0;
    // Closes the file; removes it when this run wrote nothing into it.
    virtual void EndCreate() = 0;
    virtual bool HasBadRecords() const = 0;
    virtual std::string BadFileName() const = 0;
};

} // namespace tarnwick
