// The JSON document parser, the layout detection with its object readers, and
// the data item paths, fed with one input:
//  - the bytes as a document, whole and first-value-only; a parsed document
//    written compactly must parse again to the same compact text; the check
//    that builds nothing must fail exactly where the parse fails; the lean
//    scan of an element must take what that check takes, to the byte, when it
//    is strict JSON, and nothing else;
//  - the bytes as a file, read through the JSON reader: as a stream of records,
//    then through the data item and record-on paths it offers, every row and value;
//  - each of the first lines as a data item path.
#include "FuzzSupport.h"

#include "jsonsource/JsonDataItemPath.h"
#include "jsonsource/JsonDocument.h"
#include "jsonsource/JsonNodeCache.h"
#include "jsonsource/JsonObjectReader.h"
#include "jsonsource/JsonParser.h"
#include "jsonsource/JsonPlainScan.h"
#include "jsonsource/JsonReader.h"
#include "jsonsource/TextFile.h"
#include "platform/Exception.h"

#include <algorithm>

using namespace tarnwick;
using namespace tarnwick::fuzz;

namespace {

// What the check of a text says: empty when it passes, else its message.
std::string CheckOutcome(std::string_view text)
{
    static TJsonParser checker;
    const std::string copy(text);   // ends in the NUL the check needs
    try {
        checker.Check(copy);
    } catch (const Exception& e) {
        return e.message();
    }
    return {};
}

void ParseDocument(std::string_view text)
{
    static TJsonDocument doc;
    static TJsonDocument again;
    const std::string checked = CheckOutcome(text);
    try {
        doc.Parse(text);
    } catch (const Exception& e) {
        if (checked != e.message())
            Fail("the check says \"" + checked + "\" where the parse fails with \"" + e.message() + "\"", text);
        return;
    }
    if (!checked.empty())
        Fail("the check fails (" + checked + ") where the parse passes", text);
    const std::string compact = doc.Root().ToJson();
    if (!doc.Root())
        return;
    try {
        again.Parse(compact);
    } catch (const Exception& e) {
        Fail("compact text does not parse: " + e.message() + "\n" + compact, text);
    }
    if (again.Root().ToJson() != compact)
        Fail("compact text changes on a second round:\n" + compact + "\n" + again.Root().ToJson(), text);
}

// The lean scan of a streamed element takes only what the check takes, and ends it there.
void ScanPlainContainer(std::string_view text)
{
    const std::string copy(text);   // ends in the NUL the scan needs
    const std::size_t length = PlainJsonContainerLength(copy);
    static TJsonParser checker;
    if (length == 0) {
        // Nor may it leave strict JSON that it could take: an object or array
        // at the start, with fewer opening brackets than its depth limit.
        const auto opening = std::count(text.begin(), text.end(), '{') + std::count(text.begin(), text.end(), '[');
        if (text.empty() || (text[0] != '{' && text[0] != '[') || opening > static_cast<std::ptrdiff_t>(kPlainJsonMaxDepth))
            return;
        std::size_t checked = 0;
        try {
            checked = checker.Check(copy, TJsonParseMode::FirstValue);
        } catch (const Exception&) {
            return;
        }
        if (!checker.SawExtension() && ValidUtf8Length(text.substr(0, checked)) == checked)
            Fail("the check takes " + std::to_string(checked) + " bytes of strict JSON that the scan leaves", text);
        return;
    }
    std::size_t checked = 0;
    try {
        checked = checker.Check(copy, TJsonParseMode::FirstValue);
    } catch (const Exception& e) {
        Fail("the scan takes " + std::to_string(length) + " bytes where the check fails: " + e.message(), text);
    }
    if (checker.SawExtension() || checked != length || ValidUtf8Length(text.substr(0, length)) != length)
        Fail("the scan takes " + std::to_string(length) + " bytes, the check " + std::to_string(checked), text);
}

void ParseFirstValue(std::string_view text)
{
    static TJsonDocument doc;
    try {
        doc.Parse(text, TJsonParseMode::FirstValue);
    } catch (const Exception&) {
        return;
    }
    if (doc.StopOffset() > text.size())
        Fail("stop offset beyond the text", text);
    doc.StopLine();
}

// The columns, the total and every row (values, or the read error) as one text.
std::string ReadAllRows(TJsonReader& reader)
{
    reader.Open();
    std::string rows;
    const int fields = reader.GetFieldCount();
    for (int i = 0; i < fields; ++i)
        rows += reader.GetFieldName(i) + "|";
    rows += "\n" + std::to_string(reader.GetTotalRows()) + "\n";
    // Bounded so that one input cannot hold the fuzzer for long.
    for (int row = 0; reader.HasNext() && row < 2000; ++row, reader.Next()) {
        try {
            for (int i = 0; i < fields; ++i)
                rows += reader.FilteredValue(i) + "|";
        } catch (const TDataReadError& e) {
            rows += "!" + e.message();
        }
        rows += "\n";
    }
    return rows;
}

std::string ReadFile(const std::string& path, const std::string& dataItem, int sublevel, const std::string& recordOn,
                     std::vector<std::string>* dataItems, std::vector<std::string>* recordOns)
{
    TJsonReader reader;
    reader.SetFileName(path);
    reader.DataItem = dataItem;
    reader.Sublevel = sublevel;
    reader.RecordOn = recordOn;
    std::string rows = ReadAllRows(reader);
    if (dataItems)
        *dataItems = reader.DataItemChoices;
    if (recordOns)
        *recordOns = reader.RecordOnChoices;
    return rows;
}

// The rows of the file read as a parsed tree, or the error that stops the read.
std::string ReadRecords(const std::string& path, int sublevel, bool streamed)
{
    TJsonNodeCache::Clear();
    if (streamed)
        TWholeJsonObjectReader::SetStreamLimits(0, 16);
    std::string rows;
    try {
        rows = ReadFile(path, "", sublevel, "", nullptr, nullptr);
    } catch (const Exception& e) {
        rows = "error: " + e.message();
    }
    TWholeJsonObjectReader::SetStreamLimits(TWholeJsonObjectReader::kSkeletonFileSize, TJsonSkeleton::kStreamAfterBytes);
    TJsonNodeCache::Clear();
    return rows;
}

void ReadAsFile(std::string_view text)
{
    // A fresh name each time: the node cache keys its readers by file name.
    static unsigned serial = 0;
    TJsonNodeCache::Clear();
    const std::string path = WriteScratchFile("input" + std::to_string(serial++ % 4) + ".json", text);
    const int sublevel = static_cast<int>(text.size() % 4);
    std::vector<std::string> dataItems, recordOns;
    try {
        ReadFile(path, "", sublevel, "", &dataItems, &recordOns);
    } catch (const Exception&) {
    }
    for (std::size_t i = 0; i < dataItems.size() && i < 3; ++i) {
        try {
            ReadFile(path, dataItems[i], sublevel, recordOns.empty() ? "" : recordOns.front(), nullptr, nullptr);
        } catch (const Exception&) {
        }
    }
    // A document whose record arrays are read element by element gives what its
    // parsed tree gives, whatever comes before, between or after its values.
    if (!text.empty()) {
        const std::string tree = ReadRecords(path, sublevel, false);
        const std::string streamed = ReadRecords(path, sublevel, true);
        if (streamed != tree)
            Fail("read element by element:\n" + streamed + "\nread as a tree:\n" + tree, text);
    }
    try {
        ExtractJsonText(path);
    } catch (const Exception&) {
    }
    TJsonNodeCache::Clear();
}

void ReadPaths(std::string_view text)
{
    const std::vector<std::string> lines = SplitInput(text.substr(0, 4096), '\n', 4);
    for (const std::string& line : lines) {
        try {
            for (const TDataItemComponent& component : ParseDataItemPath(line)) {
                component.IsRootLabel();
                component.SelectsMember();
            }
            TableNameFromDataItem(line);
        } catch (const Exception&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = AsText(data, size);
    ParseDocument(text);
    ParseFirstValue(text);
    ScanPlainContainer(text);
    ReadAsFile(text);
    ReadPaths(text);
    return 0;
}
