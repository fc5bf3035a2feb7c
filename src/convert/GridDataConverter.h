#pragma once
// Binds the record loop to the item's reader and writer: each record is read
// field by field and handed to the writer; rejected records go to the item's
// bad-record file.
#include "convert/IterativeConverter.h"
#include "platform/DataReader.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tarnwick {

class TConvertItem;
class TDataReader;
class TDataWriter;
class TBadRecordSink;
class Exception;

class TGridDataConverter : public TIterativeConverter {
public:
    // The session's item; not owned.
    void SetConvertItem(TConvertItem* item) { ConvertItem = item; }
    TConvertItem* GetConvertItem() const { return ConvertItem; }

    // Runs AfterWork on a shared writer that is still in work because the item
    // meant to finish it never got there (it failed, or the run was stopped).
    // Returns the failure text, empty when there was none.
    std::string FinishOpenWriter();

protected:
    void Init() override;
    void StartConvert() override;
    void EndConvert() override;
    void Cleanup() override;
    bool HasNext() override;
    void Next() override;
    void ConvertOneRecord() override;
    bool IsTotalUnknown() const override;
    void CalcTotalRows() override;
    int GetRowNo() const override;
    int HeldErrorCount() const override { return static_cast<int>(Held.size()); }

private:
    void RunAfterWork();
    // Counts and keeps the rows of a group that failed while the writer finished.
    void ReportFinishFailure(const std::string& message);
    void CountFailedGroup();
    void ReadError(const Exception& error);
    void SetValueError(int fieldIndex, const std::string& value, const std::string& message);
    void WriteError(const std::string& message);
    void ConvertRecordValues();
    // Hands the record's first `count` values to the writer; false when one is refused (reported).
    bool SetRecordValues(int count);
    // The text a write error names its record by: the current one.
    std::string WriteErrorText() const;
    static std::string WriteErrorText(const std::string& position, const std::vector<std::string>& values);
    // The same for refused rows settled late: the current record, where it still has values.
    std::string SettledErrorText() const;
    // With a writer that holds record errors (see TDataWriter): keeps one of
    // ours until the writer reports it with its refused rows, in record order.
    void HoldError(const std::string& text, const std::string& message, const std::string& badData);
    // Has the writer settle what it can, and reports it.
    void SettleHeld();
    // Reports what the writer settled, counting as it goes; after the error
    // that passed the limit the writer settles nothing: what was read after
    // it is neither loaded nor reported.
    void ReportSettled();
    void PassLimit(int rowNo);
    // Hands a rejected record to the bad file. False when there is none, or when
    // it cannot keep the record (BadFileBroken then says why).
    bool KeepRejected(const std::function<void(TBadRecordSink&)>& write);
    // Names the rows of the writer's last failure that the store may have kept;
    // `kept` tells whether they reached the bad file.
    void ReportInDoubt(int rows, bool kept);
    // A writer that lost its store would fail every later record, and a bad file
    // that cannot be written would lose every later rejected one: the item ends
    // as failed, after reporting how many records reached the table.
    void EndIfBroken();
    [[noreturn]] void EndBroken(const std::string& reason);
    std::string Position() const;

    TConvertItem* ConvertItem = nullptr;
    TDataReader* DataReader = nullptr;
    TDataWriter* DataWriter = nullptr;
    TBadRecordSink* BadFileCreator = nullptr;
    bool BadFileStarted = false;
    std::string BadFileBroken;
    int FieldCount = 0;
    // The record's values as the writer takes them, and the texts of those the
    // reader does not lend; reused for every record, so the loop allocates nothing of its own.
    std::vector<TDataReader::TValueRef> Refs;
    std::vector<std::string> Values;

    // A record error held for the writer to settle.
    struct HeldError {
        std::string Text;
        std::string Message;
        std::string BadData;   // for the bad file, "\r\n" first; empty: none
        int RowNo = 0;
    };
    // The text and row of the record that ended a group of the writer's rows:
    // the record its refused rows are reported at.
    struct GroupRecord {
        long long Row = 0;
        int RowNo = 0;
        std::size_t Offset = 0;   // of its position and values in GroupTexts
    };
    void KeepGroupRecord(long long row);
    std::string GroupRecordText(const GroupRecord& record) const;
    // Forgets the records of groups before the row.
    void DropGroupRecords(long long before);
    bool Holds = false;
    bool LimitPassed = false;
    int CurrentRowNo = 0;   // of the record being converted
    // The row the run stopped at while later records were read already; the
    // row numbers then go on from there as if nothing had been read past it.
    int LimitRowNo = 0;
    std::deque<HeldError> Held;
    std::deque<GroupRecord> GroupRecords;
    std::string GroupTexts;
};

} // namespace tarnwick
