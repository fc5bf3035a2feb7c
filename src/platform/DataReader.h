#pragma once
// The interface between a source and the converter: a reader opens a source,
// exposes a fixed list of named fields and walks it row by row, handing out
// every value as text. Parsing of dates and numbers happens on the writer's side.
#include "platform/Exception.h"

#include <string>
#include <vector>

namespace tarnwick {

// A record of the source that cannot be read (a line that does not parse).
// Raised when its values are asked for; RecordText keeps the record as the
// source wrote it, for the bad-record file.
class TDataReadError : public Exception {
public:
    TDataReadError(std::string message, std::string recordText)
        : Exception(std::move(message)), RecordText(std::move(recordText)) {}
    std::string RecordText;
};

class TDataReader {
public:
    virtual ~TDataReader() = default;

    // Whether the reader supplies real field names (previews fill their header from them).
    bool FHasFieldNames = false;
    // 1-based number of the current row, for readers that do not compute it otherwise.
    int RowNo = 0;

    virtual int GetRowNo();
    // " Row " + the row number; quoted after "at" in the converter's error texts.
    virtual std::string GetPositionText();
    virtual bool HasFieldNames();
    virtual std::string GetInfoText();
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void OpenAll();
    // A reader may use the count to read no more rows than that.
    virtual void OpenFirst(int rowCount);
    // Stands on row n (1-based); GotoIndex(1) restarts the walk at any time after Open.
    virtual void GotoIndex(int rowNo) = 0;
    // True while the current position holds a row (not a look-ahead).
    virtual bool HasNext() = 0;
    // Steps to the next row. A row that cannot be read is still a row: Next
    // stands on it and its values raise TDataReadError, so it is counted and
    // reported once and the walk goes on with the following Next.
    virtual void Next() = 0;
    virtual std::string GetFieldName(int index) = 0;
    virtual std::string GetFieldValue(int index) = 0;
    // The value handed to the writer; the same as GetFieldValue unless a reader cleans it.
    virtual std::string FilteredValue(int index);
    // FilteredValue without a copy, in one call per value: Text is a text the
    // reader keeps until it moves on, or nullptr when it has none to lend
    // (FilteredValue then gives the value). Missing: the current row has no
    // value at all for the field (a member the record lacks), as opposed to an
    // empty one; it reads as empty text and the writer stores NULL for it.
    struct TValueRef {
        const std::string* Text = nullptr;
        bool Missing = false;
    };
    // It raises nothing: a value that cannot be read lends no text, and FilteredValue raises.
    virtual TValueRef FilteredValueRef(int index) { (void)index; return {}; }
    // FilteredValueRef of fields 0..count-1 into refs, in one call per record.
    virtual void FilteredValueRefs(TValueRef* refs, int count);
    // Names of source values that no field takes and that were left out of the
    // rows read so far (each also logged once): the run is then only partly converted.
    virtual std::vector<std::string> LeftOutValues() { return {}; }
    // The rows the reader will deliver; -1 when IsTotalRowsUnknown.
    virtual int GetTotalRows() = 0;
    virtual int GetFieldCount() = 0;
    virtual bool IsTotalRowsUnknown();
    virtual std::string GetDesc() = 0;
    virtual std::string GetBadFileName() = 0;

    virtual std::string ClassName() const = 0;
};

} // namespace tarnwick
