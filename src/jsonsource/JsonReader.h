#pragma once
// Turns a JSON file into rows and columns. DataItem names the record container
// (an array, the objects of a line-based file, or one object), Sublevel the
// depth to which nested objects are spread into columns, RecordOn optionally
// an array member of each record whose elements give one row each.
//
// Every record is read once and no row is made up: a line that does not parse
// is a row whose values raise TDataReadError; the total is reported unknown
// where it cannot be known without reading the whole file.
#include "jsonsource/FileReader.h"
#include "jsonsource/JsonArrayStream.h"
#include "jsonsource/JsonColumns.h"
#include "jsonsource/JsonDocument.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace tarnwick {

class TJsonObjectReader;

class TJsonReader : public TFileReader {
public:
    TJsonReader();
    ~TJsonReader() override;

    std::string DataItem;
    int Sublevel = 1;
    std::string RecordOn;
    // Set by a view that shows only the first DisplayChars characters (UTF-16
    // code units) of each value: a record holding a large array is then shown
    // from the array's leading elements when they already give those
    // characters, instead of reading the whole tree. The columns, the choices
    // and the row count are those of a full read; only the text of a value
    // holding such an array ends early. 0: every value whole (loads, samples).
    std::size_t DisplayChars = 0;

    // The last path component without / with its indexes.
    std::string ItemName;
    std::string ItemLabel;
    // Children the source page offers below the data item.
    std::vector<std::string> DataItemChoices;
    // Arrays of objects met while gathering columns: the RecordOn choices.
    std::vector<std::string> RecordOnChoices;
    // Members met in the rows read so far that have no column (the columns come
    // from the first records): their values are not delivered. Each is also
    // logged once as a warning, into the run's log as well, so nothing is left
    // out silently.
    const std::vector<std::string>& UnplacedMembers() const { return Unplaced; }
    std::vector<std::string> LeftOutValues() override { return Unplaced; }

    int GetRowNo() override { return RowIndex + 1; }
    void Open() override;
    // The object reader stays in the node cache.
    void Close() override {}
    void GotoIndex(int rowNo) override;
    bool HasNext() override { return !AtEnd; }
    void Next() override;
    int GetTotalRows() override { return TotalKnown ? TotalRows : -1; }
    bool IsTotalRowsUnknown() override { return !TotalKnown; }
    std::string GetFieldValue(int index) override;
    // Missing: the current record has no member for the column (JSON null is a value).
    TValueRef FilteredValueRef(int index) override;
    void FilteredValueRefs(TValueRef* refs, int count) override;
    std::string ClassName() const override { return "TJsonReader"; }

    // Opens with the given data item and tells whether it gives any column.
    bool HasColumns(const std::string& dataItem);
    // The first child of the root; fails when the file offers none.
    std::string GetFirstDataItemChoice();

protected:
    std::string DoGetFieldValue(int index) override;

private:
    bool IsStreamItem() const { return DataItem.empty() || DataItem == "[]"; }
    void StartWalk();
    void LocateDataItemContainer();
    // Whether the leading elements the skeleton keeps of every large array
    // below the path give the DisplayChars a view shows.
    bool SkeletonShowsValues(const TJsonPath& path) const;
    // Follows the data item path from the root; streamed arrays on the way are
    // read from the file unless `whole` (the root then is the whole tree).
    void FollowDataItemPath(bool whole, TJsonPath& path);
    void SelectStartObject(int index);
    void SelectCurrentRecord();
    void LocateRecordOnContainer();
    int CountSubRows(TJsonValue record) const;
    // Element `index` of the data item's array: from the tree, or read from the
    // file into OwnDocument when the array is streamed.
    TJsonValue RecordElement(std::size_t index);
    TJsonValue StreamedElement(const TStreamedArray& array, std::size_t index);
    void CountTotalRows();
    void CollectFieldNames();
    void FillDataItemChoices();
    void LoadCurrentRow();
    void ReadRecordValues();
    void ReadSubRowValues();
    void NextStreamObject();
    void MarkBadRow(const std::string& message, const std::string& text);
    void NoteUnplaced(const TJsonRowValues& values);
    void MarkSubRowColumns();
    const TJsonRowValues& ValuesOf(int index) const;
    // The value of a column of the current row, which is not a bad one.
    TValueRef RowValueRef(int index) const;

    // Shared with the node cache; kept while this reader may walk it.
    std::shared_ptr<TJsonObjectReader> ObjectReader;
    // Objects parsed here: the following objects of a line-based file, a start object chosen by index.
    std::unique_ptr<TJsonDocument> OwnDocument;
    TJsonValue Container;
    TJsonValue CurrentRecord;
    TJsonValue RecordOnContainer;
    bool Streaming = false;
    // The data item's array when a large whole document gives it element by element.
    const TStreamedArray* StreamedItem = nullptr;
    std::unique_ptr<TJsonArrayStream> ArrayStream;
    std::string ElementText;
    // The whole tree of a streamed file, for a data item that holds a streamed
    // array inside its records (its values need every element). Shared with
    // the node cache, which keeps the latest one.
    std::shared_ptr<const TJsonDocument> WholeDocument;

    int RecordCount = 0;
    int RecordIndex = 0;
    int SubRowCount = 1;
    int SubRowIndex = 0;
    int RowIndex = 0;
    int TotalRows = 0;
    bool TotalKnown = true;
    bool AtEnd = true;

    bool BadRow = false;
    std::string BadRowMessage;
    std::string BadRowText;

    TJsonColumnIndex Columns;
    TJsonRowValues RecordValues;
    TJsonRowValues SubRowValues;
    std::vector<std::string> Unplaced;
    std::unordered_set<std::string> UnplacedSeen;
    // Per column: named after a member of the RecordOn elements.
    std::vector<char> SubRowColumn;
};

} // namespace tarnwick
