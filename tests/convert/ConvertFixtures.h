/*
 * In-memory readers, writers and a bad-record sink drive the converter: TTestSource and TTestDest
 * wrap them as item options, and TTestSession joins them into a session. Failures are planted
 * through maps keyed by row number or by value, and counters record how often each step ran. The
 * session owns a TConvertItem whose bad-file creator is a TMemoryBadFile. ConfigOne must be called
 * for an item before a converter runs it, because it points the item at that item's source and the
 * shared destination.
 */
#pragma once
// Small in-memory readers, writers, options and sessions that drive the
// converter and the executor without files or a database.
#include "convert/ConvertItem.h"
#include "convert/SessionExecutor.h"
#include "platform/DataReader.h"
#include "platform/Exception.h"
#include "support/TempDir.h"

#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace tarnwick::test {

using TRows = std::vector<std::vector<std::string>>;

// Rows from memory. Failures can be planted per row (1-based) for Open, values and Next.
class TListReader : public TDataReader {
public:
    TListReader(std::string path, std::vector<std::string> names, TRows rows)
        : Path(std::move(path)), Names(std::move(names)), Rows(std::move(rows)) {}

    std::string Path;
    std::vector<std::string> Names;
    TRows Rows;
    // When false, GetTotalRows returns -1 and IsTotalRowsUnknown returns true.
    bool CanCount = true;
    std::string OpenError;               // Open raises it when set
    // Keyed by the 1-based RowNo current when the value is read.
    std::map<int, std::string> BadValueRows;   // FilteredValue raises on these rows
    // With the default 0, every field of a listed row raises; with 1, field 0 still reads.
    int BadValueFrom = 0;                      // for the fields from this one on
    // Keyed by the row being left. RowNo advances before the throw, so the reader still moves on.
    std::map<int, std::string> BadNextRows;    // Next raises after stepping past these rows
    int Opened = 0, Closed = 0;
    // Counts every FilteredValue call, including those that raise.
    int ValuesRead = 0;

    void Open() override
    {
        ++Opened;
        if (!OpenError.empty())
            throw Exception(OpenError);
        // RowNo is the 1-based current row, so Open places the reader on the first row.
        RowNo = 1;
    }
    void Close() override { ++Closed; }
    void GotoIndex(int rowNo) override { RowNo = rowNo; }
    // With 6 rows this is true for RowNo 1 to 6 and false once the sixth Next makes it 7.
    bool HasNext() override { return RowNo >= 1 && RowNo <= static_cast<int>(Rows.size()); }
    void Next() override
    {
        // Post-increment captures the row before advancing. BadNextRows[2] makes the Next from row
        // 2 raise with RowNo already 3.
        const int row = RowNo++;
        if (auto bad = BadNextRows.find(row); bad != BadNextRows.end())
            throw Exception(bad->second);
    }
    std::string GetFieldName(int index) override { return Names.at(static_cast<std::size_t>(index)); }
    std::string GetFieldValue(int index) override
    {
        // at() throws std::out_of_range for a row or index outside the data.
        return Rows.at(static_cast<std::size_t>(RowNo - 1)).at(static_cast<std::size_t>(index));
    }
    std::string FilteredValue(int index) override
    {
        ++ValuesRead;
        if (auto bad = BadValueRows.find(RowNo); bad != BadValueRows.end() && index >= BadValueFrom)
            throw Exception(bad->second);
        return GetFieldValue(index);
    }
    int GetTotalRows() override { return CanCount ? static_cast<int>(Rows.size()) : -1; }
    int GetFieldCount() override { return static_cast<int>(Names.size()); }
    bool IsTotalRowsUnknown() override { return !CanCount; }
    std::string GetDesc() override { return "From File: " + Path; }
    std::string GetBadFileName() override { return Path + "_bad.txt"; }
    std::string ClassName() const override { return "TListReader"; }
};

// Keeps the rows it is given. Write fails for the records whose first value is
// listed; a batch writer reports the failed group as `GroupSize` rows.
class TListWriter : public TDataWriter {
public:
    explicit TListWriter(std::vector<std::string> names) : Names(std::move(names)) {}

    std::vector<std::string> Names;
    TRows Written;
    std::vector<std::string> Current;
    // Keyed by the record's first value, not by row number.
    std::map<std::string, std::string> FailWriteOn;   // first value -> message
    // Matches the value being set, whatever its column.
    std::map<std::string, std::string> FailSetOn;     // value -> message
    bool Batch = false;
    // Reported as FailedRows on any batch failure, however many rows were actually kept.
    int GroupSize = 1;
    TRows Pending;                       // batch: rows not yet sent
    // Raised only when rows are pending; otherwise AfterWork simply sends.
    std::string FinishError;             // AfterWork raises it (after keeping Pending as failed)
    std::function<void()> OnWrite;
    int BeforeWorkCalls = 0, AfterWorkCalls = 0;
    std::string FailedData;
    int FailedRows = 0;

    const std::vector<std::string>& GetFieldNames() const override { return Names; }
    void BeforeWork() override { ++BeforeWorkCalls; }
    // On a planted finish error, the pending rows become the failed data and are cleared, so they
    // never reach Written.
    void AfterWork() override
    {
        ++AfterWorkCalls;
        if (!FinishError.empty() && !Pending.empty()) {
            KeepFailed(Pending);
            Pending.clear();
            throw Exception(FinishError);
        }
        Send();
    }
    void StartRecord() override { Current.assign(Names.size(), std::string()); }
    void SetValue(int index, const std::string& value) override
    {
        if (auto bad = FailSetOn.find(value); bad != FailSetOn.end())
            throw Exception(bad->second);
        // at() throws when the index reaches the number of names, so a writer with fewer names
        // refuses extra columns here.
        Current.at(static_cast<std::size_t>(index)) = value;
    }
    void Write() override
    {
        // Runs before the failure check, on every Write.
        if (OnWrite)
            OnWrite();
        // A refused record goes to neither Pending nor Written; in batch mode, rows already
        // pending stay queued.
        if (auto bad = FailWriteOn.find(Current.at(0)); bad != FailWriteOn.end()) {
            KeepFailed({Current});
            throw Exception(bad->second);
        }
        if (Batch)
            Pending.push_back(Current);
        else
            Written.push_back(Current);
    }
    bool IsBatchWrite() const override { return Batch; }
    std::string GetFailedData() const override { return FailedData; }
    int GetFailedRowCount() const override { return Batch ? FailedRows : 0; }
    std::string GetDesc() const override { return "To Table: \"public\".\"orders\""; }
    bool NeedInitBySourceTableStruct() const override { return false; }

private:
    void Send()
    {
        Written.insert(Written.end(), Pending.begin(), Pending.end());
        Pending.clear();
    }
    // Replaces rather than adds to earlier failed data. Each row is preceded by CRLF and each
    // value is followed by ';', so {"4","name 4"} becomes "\r\n4;name 4;".
    void KeepFailed(const TRows& rows)
    {
        FailedData.clear();
        for (const auto& row : rows) {
            FailedData += "\r\n";
            for (const auto& value : row)
                FailedData += value + ";";
        }
        FailedRows = Batch ? GroupSize : 1;
    }
};

// Keeps what it is given; with a Capacity it raises as a full disk once it holds that many.
class TMemoryBadFile : public TBadRecordSink {
public:
    // Set by SetSource; CurrentRecordText dereferences it, so SetSource must come first.
    TDataReader* Reader = nullptr;
    std::vector<std::string> Records;
    bool Started = false, Ended = false;
    int Capacity = -1;   // records it takes; -1 for no end

    void SetSource(TDataReader& reader) override { Reader = &reader; }
    void StartCreate() override { Started = true; Records.clear(); }
    void WriteCurrentRecord() override { Keep(CurrentRecordText()); }
    // Reads through GetFieldValue rather than FilteredValue, so planted value failures do not fire
    // here. Row {"3","name 3"} gives "3;name 3;".
    std::string CurrentRecordText() override
    {
        std::string line;
        for (int i = 0; i < Reader->GetFieldCount(); ++i)
            line += Reader->GetFieldValue(i) + ";";
        return line;
    }
    void WriteFailedData(const std::string& data) override { Keep(data); }
    void Keep(const std::string& record)
    {
        // With Capacity 1 the first record is kept and the second raises. With 0 the first raises,
        // and -1 never equals a size.
        if (static_cast<int>(Records.size()) == Capacity)
            throw Exception("Cannot write to the file " + BadFileName() + ": No space left on device");
        Records.push_back(record);
    }
    void EndCreate() override { Ended = true; }
    bool HasBadRecords() const override { return !Records.empty(); }
    std::string BadFileName() const override { return "/data/orders_bad.txt"; }
};

class TTestSource : public TItemSourceOptions {
public:
    explicit TTestSource(TDataReader* reader, std::string file) : Reader(reader), File(std::move(file)) {}
    TDataReader* Reader;
    std::string File;
    TSampleRows Samples;
    void PrepareConvert() override {}
    TDataReader* DataReader() override { return Reader; }
    std::string GetDescription() const override { return "source " + File; }
    const TTableStruct* TableStruct() const override { return nullptr; }
    TSampleRows SampleRows() const override { return Samples; }
    // Both counts come from the reader, so selected and origin counts are always equal.
    int SelectedColumnCount() const override { return Reader->GetFieldCount(); }
    int OriginColumnCount() const override { return Reader->GetFieldCount(); }
    std::string GetSourceDesc() const override { return File; }
    std::string GetSourceFile() const override { return File; }
    // The text after the last '/'. Without a slash, npos + 1 wraps to 0 and the whole string is
    // used.
    std::string GetSourceItemName() const override { return File.substr(File.rfind('/') + 1); }
};

class TTestDest : public TItemDestOptions {
public:
    explicit TTestDest(TDataWriter* writer) : Writer(writer) {}
    TDataWriter* Writer;
    // Set by TTestSession::ConfigOne for each item.
    bool Shared = false, First = false, Last = false;
    int Prepared = 0;
    void PrepareConvert() override { ++Prepared; }
    TDataWriter* DataWriter() override { return Writer; }
    std::string GetDescription() const override { return "dest orders"; }
    std::string GetDestName() const override { return "orders"; }
    bool InSet() const override { return Shared; }
    bool IsFirstItem() const override { return First; }
    bool IsLastItem() const override { return Last; }
};

// A session over in-memory items: one source per item, one shared writer
// (N-to-1 when there is more than one item).
class TTestSession : public TExecutableSession {
public:
    TTestSession(std::vector<TListReader*> readers, TDataWriter* writer)
        : Item(std::make_unique<TMemoryBadFile>()), Dest(writer)
    {
        // Items stores pointers into Sources. Reserving first keeps emplace_back from reallocating
        // and leaving those pointers dangling.
        Sources.reserve(readers.size());
        for (TListReader* reader : readers) {
            Sources.emplace_back(reader, reader->Path);
            Items.push_back(&Sources.back());
        }
    }
    // Tag selecting the constructor that takes caller-made sources; Sources then stays empty.
    struct OverSources {};
    TTestSession(OverSources, std::vector<TItemSourceOptions*> sources, TDataWriter* writer)
        : Item(std::make_unique<TMemoryBadFile>()), Items(std::move(sources)), Dest(writer)
    {
    }

    TConvertItem Item;
    std::vector<TTestSource> Sources;
    std::vector<TItemSourceOptions*> Items;
    TTestDest Dest;
    std::string SessionLogFile;
    std::vector<std::string> Moved;
    std::vector<std::string> MoveFailures;
    TItemRowsSelect Rows;
    int ErrorsToAllow = 50;
    bool ListSourceFiles = true;

    // The cast holds because the constructors give Item a TMemoryBadFile.
    TMemoryBadFile& BadFile() { return static_cast<TMemoryBadFile&>(*Item.BadFileCreator()); }

    int ItemCount() override { return static_cast<int>(Items.size()); }
    void ConfigOne(int index) override
    {
        // Shared and the First and Last flags hold only with more than one item. With 3 items,
        // index 0 is First and index 2 is Last; a single item leaves all three false.
        const bool set = Items.size() > 1;
        Dest.Shared = set;
        Dest.First = set && index == 0;
        Dest.Last = set && index + 1 == ItemCount();
        Item.IsMultiItem = set;
        Item.SourceOptions = Items.at(static_cast<std::size_t>(index));
        Item.DestOptions = &Dest;
        Item.RowsSelectOptions = Rows;
        Item.ErrorsToAllow = ErrorsToAllow;
    }
    void AfterConvertOne(int) override {}
    TConvertItem& ConvertItem() override { return Item; }
    std::string SourceType() const override { return Items.size() > 1 ? "JsonSet" : "Json"; }
    std::string LogFile() const override { return SessionLogFile; }
    // Records the files it was asked to move and returns the planted failures.
    std::vector<std::string> MoveConvertedFiles(const std::vector<std::string>& files) override
    {
        Moved = files;
        return MoveFailures;
    }
    std::vector<std::string> SourceFiles() override
    {
        std::vector<std::string> files;
        // When ListSourceFiles is false the list is empty.
        if (ListSourceFiles)
            for (TItemSourceOptions* source : Items)
                files.push_back(source->GetSourceFile());
        return files;
    }
};

// The log file's lines without their time stamps ("[yyyy-mm-dd hh:mm:ss:zzz] ").
// Lines inside a multi-line entry are kept as they are.
inline std::vector<std::string> LogLines(const std::string& fileName)
{
    // The ^ anchor removes only a stamp at the start of a line.
    static const std::regex stamp(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] )");
    const std::string text = readFile(fileName);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(std::regex_replace(text.substr(start, end - start), stamp, ""));
        // Skips the CR LF pair; at the final line end equals size, so start passes size and the
        // loop stops.
        start = end + 2;
    }
    return lines;
}

} // namespace tarnwick::test
