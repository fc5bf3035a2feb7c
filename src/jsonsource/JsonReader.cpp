#include "jsonsource/JsonReader.h"

#include "jsonsource/JsonDataItemPath.h"
#include "jsonsource/JsonNodeCache.h"
#include "jsonsource/JsonObjectReader.h"
#include "log/Log.h"
#include "platform/Exception.h"

#include <algorithm>

namespace tarnwick {

namespace {

// Column names of a line-based file come from this many of its first objects.
const int SampleObjects = 10;

bool IsArrayOfObjects(TJsonValue value) { return value.IsArray() && value.Element(0).IsObject(); }

// Plain loops: find_first_not_of looks each character up in the set, and this
// runs once a record.
std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t first = 0, last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// The text of the next object of a line-based file; empty at the end of the file.
std::string_view NextObjectText(TJsonObjectReader& reader) {
    if (!reader.ReadNextObject())
        return {};
    return Trimmed(reader.ObjectText());
}

// Parses the current object's trimmed text where the object reader holds it
// when the trim left its end, and so the NUL after it, in place (always so for
// a line of a one-object-per-line file); else from a copy.
void ParseObjectText(TJsonDocument& doc, std::string_view text, const TJsonObjectReader& reader) {
    const std::string_view whole = reader.ObjectText();
    if (!text.empty() && text.data() + text.size() == whole.data() + whole.size())
        doc.ParseInPlace(text);
    else
        doc.Parse(text);
}

// A value holding a large array reads the same as with the whole array up to
// the end of the elements the skeleton keeps, its closing bracket excluded:
// whether that text has `chars` UTF-16 code units. Every member of a repeated
// name on the path is looked at.
bool KeptTextShows(TJsonValue value, const TJsonPath& path, std::size_t step, std::size_t chars) {
    if (step == path.size()) {
        if (!value.IsArray())
            return false;
        const std::string text = value.ToJson();
        std::size_t units = 0;
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            units += (byte & 0xC0) != 0x80;   // a character starts here
            units += byte >= 0xF0;            // outside the basic plane: two units
        }
        return units >= chars;
    }
    const std::string_view name = std::string_view(path[step]).substr(1);
    if (path[step][0] == '#')
        return KeptTextShows(value.Element(static_cast<std::size_t>(std::stoull(std::string(name)))), path, step + 1, chars);
    bool found = false;
    for (std::size_t i = 0; value.IsObject() && i < value.Count(); ++i) {
        if (value.MemberName(i) != name)
            continue;
        found = true;
        if (!KeptTextShows(value.MemberValue(i), path, step + 1, chars))
            return false;
    }
    return found;
}

} // namespace

TJsonReader::TJsonReader() : OwnDocument(std::make_unique<TJsonDocument>()) { FHasFieldNames = true; }

TJsonReader::~TJsonReader() = default;

void TJsonReader::Open() {
    FieldNames.clear();
    Unplaced.clear();
    UnplacedSeen.clear();
    DataItemChoices.clear();
    RecordOnChoices.clear();
    // The object reader first: its pass over a line-based file counts the lines too.
    try {
        ObjectReader = TJsonNodeCache::GetObjectReader(FileName);
    } catch (...) {
        LogFileInfo();
        throw;
    }
    LogFileInfo();
    WholeDocument.reset();   // of an earlier file or version
    StartWalk();
    if (!AtEnd) {
        CollectFieldNames();
        FillDataItemChoices();
    }
    Columns.Build(FieldNames);
    MarkSubRowColumns();
    LoadCurrentRow();
}

void TJsonReader::GotoIndex(int rowNo) {
    if (!ObjectReader) {
        Open();
    } else {
        StartWalk();
        LoadCurrentRow();
    }
    while (RowIndex < rowNo - 1 && HasNext())
        Next();
}

void TJsonReader::StartWalk() {
    RowIndex = RecordIndex = SubRowIndex = 0;
    SubRowCount = 1;
    BadRow = false;
    if (ObjectReader->IsMultiObject())
        ObjectReader->SkipTo(0);
    LocateDataItemContainer();

    Streaming = false;
    if (IsArrayOfObjects(Container)) {
        RecordCount = static_cast<int>(StreamedItem ? StreamedItem->Count : Container.Count());
    } else if (IsStreamItem() && ObjectReader->IsMultiObject()) {
        Streaming = true;
        RecordCount = ObjectReader->ObjectCount();
    } else {
        // A path that names nothing, or an empty array, holds no record.
        RecordCount = !Container.Exists() || (Container.IsArray() && Container.Count() == 0) ? 0 : 1;
    }
    CountTotalRows();
    AtEnd = RecordCount == 0 || (TotalKnown && TotalRows <= 0);
    if (!AtEnd) {
        SelectCurrentRecord();
        LocateRecordOnContainer();
    }
}

void TJsonReader::LocateDataItemContainer() {
    TJsonPath path;
    FollowDataItemPath(false, path);
    if (!StreamedItem && ObjectReader->HasStreamedArrayBelow(path) && !SkeletonShowsValues(path)) {
        if (!WholeDocument) {
            TLog::Global().Debug("TJsonReader: " + FileName + ": the records hold a streamed array; reading the whole tree");
            WholeDocument = TJsonNodeCache::GetWholeDocument(ObjectReader);
        }
        path.clear();
        FollowDataItemPath(true, path);
    }
}

bool TJsonReader::SkeletonShowsValues(const TJsonPath& path) const {
    // The sub-rows of RecordOn need every element, as does their count.
    if (DisplayChars == 0 || !RecordOn.empty())
        return false;
    const std::vector<const TStreamedArray*> arrays = ObjectReader->StreamedArraysBelow(path);
    return std::all_of(arrays.begin(), arrays.end(), [&](const TStreamedArray* array) {
        return KeptTextShows(ObjectReader->Document(), array->Path, 0, DisplayChars);
    });
}

void TJsonReader::FollowDataItemPath(bool whole, TJsonPath& path) {
    Container = whole ? WholeDocument->Root() : ObjectReader->Document();
    ItemName.clear();
    ItemLabel.clear();
    ArrayStream.reset();
    bool insideElement = whole;   // true too once the container was read out of a streamed array
    StreamedItem = insideElement ? nullptr : ObjectReader->StreamedArray(path);
    if (DataItem.empty())
        return;
    try {
        const std::vector<TDataItemComponent> components = ParseDataItemPath(DataItem);
        for (std::size_t k = 0; k < components.size(); ++k) {
            const TDataItemComponent& component = components[k];
            ItemName = ItemLabel = component.Label;
            if (component.IsRootLabel())
                continue;
            if (!component.Indexes.empty()) {
                ItemName = component.Name;
                if (k == 0)
                    SelectStartObject(component.Indexes.front());
            }
            if (component.SelectsMember()) {
                Container = Container.Member(component.Name);
                path.push_back("." + component.Name);
                StreamedItem = insideElement ? nullptr : ObjectReader->StreamedArray(path);
            }
            for (int index : component.Indexes) {
                if (!Container.IsArray())
                    continue;
                if (index < 0) {
                    Container = TJsonValue();
                } else if (StreamedItem) {
                    // An element of a streamed array is read from the file; nothing inside it is streamed.
                    Container = index < static_cast<int>(StreamedItem->Count)
                                    ? StreamedElement(*StreamedItem, static_cast<std::size_t>(index))
                                    : TJsonValue();
                    insideElement = true;
                } else {
                    Container = Container.Element(static_cast<std::size_t>(index));
                }
                path.push_back("#" + std::to_string(index));
                StreamedItem = insideElement ? nullptr : ObjectReader->StreamedArray(path);
            }
        }
    } catch (const Exception& e) {
        TLog::Global().Debug("JsonReader.LocateDataItemContainer: " + e.message());
        throw;
    }
}

void TJsonReader::SelectStartObject(int index) {
    if (!ObjectReader->IsMultiObject())
        return;
    ObjectReader->SkipTo(index);
    OwnDocument->Parse(Trimmed(ObjectReader->ObjectText()));
    Container = OwnDocument->Root();
}

void TJsonReader::SelectCurrentRecord() {
    CurrentRecord = Container;
    if (!IsArrayOfObjects(Container))
        return;
    CurrentRecord = RecordElement(static_cast<std::size_t>(RecordIndex));
    // An element that is no object has no columns to go to: reported, never a row of empty values.
    if (!CurrentRecord.IsObject())
        MarkBadRow("Element " + std::to_string(RecordIndex) + " of " + ItemLabel + " is not an object",
                   CurrentRecord.ToJson());
}

void TJsonReader::LocateRecordOnContainer() {
    RecordOnContainer = TJsonValue();
    SubRowCount = 1;
    if (RecordOn.empty() || BadRow)
        return;
    RecordOnContainer = CurrentRecord.IsObject() ? CurrentRecord.Member(RecordOn) : TJsonValue();
    SubRowCount = CountSubRows(CurrentRecord);
}

TJsonValue TJsonReader::RecordElement(std::size_t index) {
    return StreamedItem ? StreamedElement(*StreamedItem, index) : Container.Element(index);
}

TJsonValue TJsonReader::StreamedElement(const TStreamedArray& array, std::size_t index) {
    if (!ArrayStream || ArrayStream->Index() > index)
        ArrayStream = std::make_unique<TJsonArrayStream>(ObjectReader->FileName(), array);
    // The elements before it are passed over unparsed.
    while (ArrayStream->Index() < index)
        if (!ArrayStream->Next(ElementText))
            return {};
    if (!ArrayStream->Next(*OwnDocument, ElementText))
        return {};
    return OwnDocument->Root();
}

int TJsonReader::CountSubRows(TJsonValue record) const {
    if (RecordOn.empty() || !record.IsObject())
        return 1;
    const TJsonValue rows = record.Member(RecordOn);
    return IsArrayOfObjects(rows) ? static_cast<int>(rows.Count()) : 1;
}

// Exact wherever it can be: with RecordOn every record's own sub-row count is
// added, not the first record's count times the records. The sub-rows of a
// line-based file are not known before it is read.
void TJsonReader::CountTotalRows() {
    TotalKnown = !(Streaming && !RecordOn.empty());
    TotalRows = -1;
    if (!TotalKnown)
        return;
    if (RecordOn.empty() || RecordCount == 0) {
        TotalRows = RecordCount;
    } else if (StreamedItem && IsArrayOfObjects(Container)) {
        TotalRows = 0;
        TJsonArrayStream elements(ObjectReader->FileName(), *StreamedItem);
        TJsonDocument element;
        std::string text;
        while (elements.Next(element, text))
            TotalRows += CountSubRows(element.Root());
    } else if (IsArrayOfObjects(Container)) {
        TotalRows = 0;
        for (std::size_t i = 0; i < Container.Count(); ++i)
            TotalRows += CountSubRows(Container.Element(i));
    } else {
        TotalRows = CountSubRows(Container);
    }
}

void TJsonReader::CollectFieldNames() {
    TJsonColumnCollector collector;
    collector.ItemName = ItemName;
    collector.Source = FileName;
    collector.Collect(Container, Sublevel);
    if (Streaming) {
        // A member that first occurs in a later object still gets its column
        // when it occurs within the first objects of the file.
        TJsonDocument sample;
        for (int i = 1; i < SampleObjects; ++i) {
            const std::string_view text = NextObjectText(*ObjectReader);
            if (text.empty())
                break;
            try {
                sample.Parse(text);
            } catch (const Exception&) {
                continue;  // reported when the walk reaches it
            }
            collector.Merge(sample.Root(), Sublevel);
        }
        ObjectReader->SkipTo(0);
    }
    FieldNames = collector.Names();
    RecordOnChoices = std::move(collector.RecordOnChoices);
}

void TJsonReader::MarkSubRowColumns() {
    SubRowColumn.assign(FieldNames.size(), 0);
    if (RecordOn.empty())
        return;
    const std::string prefix = RecordOn + ".";
    for (std::size_t i = 0; i < FieldNames.size(); ++i)
        SubRowColumn[i] = FieldNames[i].compare(0, prefix.size(), prefix) == 0;
}

void TJsonReader::FillDataItemChoices() {
    if (IsStreamItem() || IsArrayOfObjects(Container))
        DataItemChoices = {"{}"};
    else if (Container.IsObject())
        for (std::size_t i = 0; i < Container.Count(); ++i)
            DataItemChoices.emplace_back(Container.MemberName(i));
}

void TJsonReader::LoadCurrentRow() {
    if (AtEnd || BadRow)
        return;
    ReadRecordValues();
    if (!RecordOn.empty())
        ReadSubRowValues();
}

void TJsonReader::ReadRecordValues() {
    RecordValues.Reset(FieldNames.size());
    RecordValues.Spread(Columns, ItemName, std::string(), CurrentRecord, Sublevel, true);
    NoteUnplaced(RecordValues);
}

void TJsonReader::NoteUnplaced(const TJsonRowValues& values) {
    for (const std::string& name : values.Unplaced()) {
        if (!UnplacedSeen.insert(name).second)
            continue;
        Unplaced.push_back(name);
        // Into the run's log too: the run then ends as partly converted.
        const std::string line = "TJsonReader: " + FileName + GetPositionText() + ": member \"" + name +
                                 "\" has no column; its values are not loaded";
        TLog::Global().Warn(line);
        TLog::GetLogger("cmdline").Warn(line);
    }
}

void TJsonReader::ReadSubRowValues() {
    SubRowValues.Reset(FieldNames.size());
    const TJsonValue element =
        RecordOnContainer.IsArray() ? RecordOnContainer.Element(static_cast<std::size_t>(SubRowIndex)) : TJsonValue();
    SubRowValues.Spread(Columns, ItemName, RecordOn, element, Sublevel - 1, false);
    NoteUnplaced(SubRowValues);
}

void TJsonReader::Next() {
    if (AtEnd)
        return;
    if (!BadRow && SubRowIndex + 1 < SubRowCount) {
        ++SubRowIndex;
        ++RowIndex;
        ReadSubRowValues();
        return;
    }
    ++RecordIndex;
    ++RowIndex;
    BadRow = false;
    SubRowIndex = 0;
    if (RecordIndex >= RecordCount) {
        AtEnd = true;
        return;
    }
    if (Streaming)
        NextStreamObject();
    if (AtEnd || BadRow)
        return;
    SelectCurrentRecord();
    LocateRecordOnContainer();
    LoadCurrentRow();
}

void TJsonReader::NextStreamObject() {
    const std::string_view text = NextObjectText(*ObjectReader);
    if (text.empty()) {
        AtEnd = true;
        return;
    }
    try {
        ParseObjectText(*OwnDocument, text, *ObjectReader);
    } catch (const Exception& e) {
        MarkBadRow(e.message() + "\r\nCan not parse JSON on line " + std::to_string(ObjectReader->GetLineNo()),
                   std::string(text));
        return;
    }
    Container = OwnDocument->Root();
    if (!Container.IsObject())
        MarkBadRow("Not a JSON object, on line " + std::to_string(ObjectReader->GetLineNo()), std::string(text));
}

void TJsonReader::MarkBadRow(const std::string& message, const std::string& text) {
    BadRow = true;
    BadRowMessage = message;
    BadRowText = text;
    SubRowCount = 1;
    TLog::Global().Debug("TJsonReader.NextDataItem, " + message);
    TLog::Global().Debug("Text: " + text);
}

std::string TJsonReader::GetFieldValue(int index) {
    if (BadRow)
        throw TDataReadError(BadRowMessage, BadRowText);
    return TFileReader::GetFieldValue(index);
}

namespace {
const std::string NoText;

// `missing`: what a column the values lack is, missing or (at the end) just empty.
inline TDataReader::TValueRef ValueRefOf(const TJsonRowValues& values, int index, bool missing) {
    if (values.Has(index))
        return {&values.Text(index), false};
    return {&NoText, missing};
}
} // namespace

inline TDataReader::TValueRef TJsonReader::RowValueRef(int index) const {
    return ValueRefOf(ValuesOf(index), index, !AtEnd);
}

TDataReader::TValueRef TJsonReader::FilteredValueRef(int index) {
    // A bad row raises from GetFieldValue; the file name column is made on request.
    if (BadRow || index < 0 || static_cast<std::size_t>(index) >= FieldNames.size())
        return {};
    return RowValueRef(index);
}

void TJsonReader::FilteredValueRefs(TValueRef* refs, int count) {
    const int columns = BadRow ? 0 : std::min(count, static_cast<int>(FieldNames.size()));
    if (RecordOn.empty()) {
        // Every column from the record: its values are looked up once.
        const bool missing = !AtEnd;
        for (int i = 0; i < columns; ++i)
            refs[i] = ValueRefOf(RecordValues, i, missing);
    } else {
        for (int i = 0; i < columns; ++i)
            refs[i] = RowValueRef(i);
    }
    for (int i = columns; i < count; ++i)
        refs[i] = {};
}

// A column under the RecordOn member belongs to the sub-row alone: a sub-row
// that lacks the member has no value there, whatever another sub-row held.
const TJsonRowValues& TJsonReader::ValuesOf(int index) const {
    if (RecordOn.empty())
        return RecordValues;
    if (SubRowColumn[static_cast<std::size_t>(index)] || SubRowValues.Has(index))
        return SubRowValues;
    return RecordValues;
}

std::string TJsonReader::DoGetFieldValue(int index) {
    const TJsonRowValues& values = ValuesOf(index);
    return values.Has(index) ? values.Text(index) : std::string();
}

bool TJsonReader::HasColumns(const std::string& dataItem) {
    DataItem = dataItem;
    Open();
    const bool has = !FieldNames.empty();
    Close();
    return has;
}

std::string TJsonReader::GetFirstDataItemChoice() {
    DataItem = "{}";
    Open();
    if (DataItemChoices.empty())
        throw Exception("List index out of bounds (0)");
    std::string first = DataItemChoices.front();
    Close();
    return first;
}

} // namespace tarnwick
