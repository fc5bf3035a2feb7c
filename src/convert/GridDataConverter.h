#pragma once
// Binds the record loop to the item's reader and writer: each record is read
// field by field and handed to the writer; rejected records go to the item's
// bad-record file.
#include "convert/IterativeConverter.h"

#include <functional>
#include <string>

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

private:
    void RunAfterWork();
    // Counts and keeps the rows of a group that failed while the writer finished.
    void ReportFinishFailure(const std::string& message);
    void CountFailedGroup();
    void ReadError(const Exception& error);
    void SetValueError(int fieldIndex, const std::string& value, const std::string& message);
    void WriteError(const std::string& message);
    void ConvertRecordValues();
    // Settles the writer's rows whose failures could reach the error limit.
    void SettleBeforeLimit();
    // Hands a rejected record to the bad file. False when there is none, or when
    // it cannot keep the record (BadFileBroken then says why).
    bool KeepRejected(const std::function<void(TBadRecordSink&)>& write);
    // Names the rows of the writer's last failure that the store may have kept;
    // `kept` tells whether they reached the bad file.
    void ReportInDoubt(const TDataWriter& writer, bool kept);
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
    std::string Value;   // reused for every field, so the loop allocates nothing of its own
};

} // namespace tarnwick
