#pragma once
// The item of a session being converted: the current source and destination
// options, the row window and error limit, and the reader, writer and bad-record
// file of the run. The session fills it before each item (ConfigOne); the
// converter prepares it.
#include "dbwrite/DataWriter.h"
#include "session/ConvertSession.h"

#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

class TDataReader;
class TTableStruct;

// What the item needs of the current source options.
class TItemSourceOptions {
public:
    virtual ~TItemSourceOptions() = default;
    virtual void PrepareConvert() = 0;
    // The reader to pull from (possibly a column selector); owned by the options.
    virtual TDataReader* DataReader() = 0;
    virtual std::string GetDescription() const = 0;
    virtual const TTableStruct* TableStruct() const = 0;
    // Up to ten rows laid out as the reader's columns (through the selection).
    virtual TSampleRows SampleRows() const = 0;
    virtual int SelectedColumnCount() const = 0;
    virtual int OriginColumnCount() const = 0;
    // The URL when one is set, otherwise the file path: the item's name in reports.
    virtual std::string GetSourceDesc() const = 0;
    // The local file read (empty when none), guarded against being a log file.
    virtual std::string GetSourceFile() const = 0;
    // The file name part, for the batch outputer.
    virtual std::string GetSourceItemName() const = 0;
};

// What the item needs of the current destination options.
class TItemDestOptions {
public:
    virtual ~TItemDestOptions() = default;
    // Builds (or refreshes) the writer.
    virtual void PrepareConvert() = 0;
    // The writer; owned by the options and reused for every run.
    virtual TDataWriter* DataWriter() = 0;
    virtual std::string GetDescription() const = 0;
    // False when the destination only creates the table structure.
    virtual bool NeedWriteData() const { return true; }
    virtual std::string GetDestName() const = 0;
    // Set by the item map: the destination is shared by the items of an N-to-1
    // session, and which of them is current.
    virtual bool InSet() const { return false; }
    virtual bool IsFirstItem() const { return false; }
    virtual bool IsLastItem() const { return false; }
    // See TDestOptions::FollowSourceColumns.
    virtual std::vector<int> FollowSourceColumns(const std::vector<std::string>& sourceNames, bool keepFields)
    {
        (void)sourceNames, (void)keepFields;
        return {};
    }
};

// The row window of the session ("LoadRowsType" "part": skip, then load some).
struct TItemRowsSelect {
    std::string LoadRowsType;
    int LoadRows = 0;
    int SkipRows = 0;
};

class TConvertItem : public TConvertItemBase {
public:
    explicit TConvertItem(std::unique_ptr<TBadRecordSink> badFileCreator = nullptr);
    ~TConvertItem() override;

    // Takes the session's configuration of the current item: the row window and
    // error limit by value, the option objects as the item's views of them.
    void Configure(const TItemConfig& config) override;

    // Filled by the session before each item; the options are not owned.
    bool IsMultiItem = false;
    TItemSourceOptions* SourceOptions = nullptr;
    TItemDestOptions* DestOptions = nullptr;
    TItemRowsSelect RowsSelectOptions;
    int ErrorsToAllow = 50;

    // From Prepare: the reader of this item (the row window when there is one)
    // and the writer, which a shared destination keeps from its first item.
    TDataReader* DataReader = nullptr;
    TDataWriter* DataWriter = nullptr;
    TBadRecordSink* BadFileCreator() const { return BadFile.get(); }

    void Prepare();
    void ConfigDataReaderWithConvertRowsSelectOptions();
    void DoAfterDataReaderOpen();
    bool NeedWriteData() const { return DestOptions ? DestOptions->NeedWriteData() : true; }
    int GetErrorsToAllow() const { return ErrorsToAllow; }

    // Whether this item prepares the writer and runs its BeforeWork, and whether
    // it runs AfterWork: always for an unshared destination.
    bool OwnsWriterStart() const;
    bool OwnsWriterEnd() const;

    // The writer ran BeforeWork and has not yet been finished. A shared writer
    // stays in work from the first item of a set to its end.
    bool WriterInWork = false;
    void StartWriter();
    // AfterWork on a writer still in work; nothing otherwise.
    void FinishWriter();

private:
    std::unique_ptr<TBadRecordSink> BadFile;
    // Views of the session's real option objects, made when first configured.
    std::unique_ptr<TItemSourceOptions> SourceView;
    std::unique_ptr<TItemDestOptions> DestView;
    std::unique_ptr<TDataReader> RowWindow;
    // Lays the source out onto the fields of a shared writer, when its columns differ.
    std::unique_ptr<TDataReader> ColumnSelector;
    void FollowSourceColumns();
};

} // namespace tarnwick
