/*
 * Implements source options: saving and loading the column selection in an ini section, sampling
 * the source's column names and first rows through an owned reader created on first use, and
 * building the reader a conversion pulls from. Column indexes are 0-based in memory and written
 * 1-based in the file. PrepareConvert sets the order for a run: read the structure, check and
 * complete the selection, then configure the reader. TFileSourceOptions adds the SourceFile and
 * SourceUrl keys and downloads the URL into the file while loading.
 */
#include "jsonsource/SourceOptions.h"

#include "jsonsource/FileDownloader.h"
#include "jsonsource/FileReader.h"
#include "jsonsource/StringUtils.h"
#include "jsonsource/TextFile.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace tarnwick {

namespace {

// How many rows AfterLoad tries to read into the sample.
const int SampleRowCount = 10;

// For example {"1","3"} with "|" gives "1|3"; an empty list gives "".
std::string Join(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i ? separator : "") + items[i];
    return text;
}

// The whole text must be a decimal int, and a sign is allowed; empty text, trailing characters or
// an out-of-range value throws "Invalid column number".
int ParseInt(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end)
        throw Exception("Invalid column number: " + text);
    return value;
}

} // namespace

TSourceOptions::TSourceOptions() = default;

TSourceOptions::~TSourceOptions() = default;

void TSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
    TIniFile ini(fileName);
    std::vector<std::string> numbers;
    for (const std::string& index : ColumnIndexes)
        numbers.push_back(std::to_string(ParseInt(index) + 1));
    ini.WriteString(section, "Columns", Join(numbers, "|"));
    ini.WriteString(section, "SelectedColumnNames", Join(SelectedColumnNames, "|"));
    ini.WriteBool(section, "MapColumns", MapColumns);
}

void TSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(fileName);
    const std::string columns = ini.ReadString(section, "Columns", "");
    // An empty or missing Columns key keeps the current indexes. Otherwise pieces are trimmed and
    // shifted down, so "1| 3" becomes "0","2" and a 0 in the file becomes "-1".
    if (!columns.empty()) {
        std::vector<std::string> pieces;
        SplitString(columns, "|", pieces);
        ColumnIndexes.clear();
        for (const std::string& piece : pieces)
            ColumnIndexes.push_back(std::to_string(ParseInt(std::string(Trim(piece))) - 1));
    }
    const std::string names = ini.ReadString(section, "SelectedColumnNames", "");
    // The names are replaced only when the key holds text, while MapColumns is always read and
    // defaults to false.
    if (!names.empty())
        SplitString(names, "|", SelectedColumnNames);
    MapColumns = ini.ReadBool(section, "MapColumns", false);
}

// Compares only the saved keys, not the sampled names or rows; an object that is not a
// TSourceOptions, or a different subclass by ClassName, is unequal.
bool TSourceOptions::Equals(const TDataConvertModel& other) const {
    const auto* that = dynamic_cast<const TSourceOptions*>(&other);
    return that && ClassName() == that->ClassName() && ColumnIndexes == that->ColumnIndexes &&
           SelectedColumnNames == that->SelectedColumnNames && MapColumns == that->MapColumns;
}

void TSourceOptions::AfterLoad() {
    // The earlier sample is cleared first so that a reread never mixes two sources; PrepareRead
    // configures the reader before it is opened.
    OriginColumnNames.clear();
    SampleRows.clear();
    PrepareRead();
    TDataReader& reader = Reader();
    reader.OpenFirst(SampleRowCount);
    const int count = reader.GetFieldCount();
    for (int i = 0; i < count; ++i)
        OriginColumnNames.push_back(reader.GetFieldName(i));
    // Rows that cannot be read are left out of the sample; the run reports them.
    for (int rows = 0; rows < SampleRowCount && reader.HasNext(); ++rows, reader.Next()) {
        std::vector<std::string> row;
        try {
            for (int i = 0; i < count; ++i)
                row.push_back(reader.GetFieldValue(i));
        } catch (const TDataReadError&) {
            continue;
        }
        SampleRows.push_back(std::move(row));
    }
    reader.Close();
}

// Created on the first call through the subclass's CreateDataReader; later calls return that same
// reader.
TDataReader& TSourceOptions::Reader() {
    if (!OwnReader)
        CreateDataReader();
    return *OwnReader;
}

// With name mapping possible and names selected, the names must equal the origin names in order.
// Otherwise there must be no names, and the indexes must be "0".."n-1" exactly, so with three
// columns {"0","2","1"} gives false.
bool TSourceOptions::SelectionIsWholeSource() const {
    if (CanMapByNames() && !SelectedColumnNames.empty())
        return SelectedColumnNames == OriginColumnNames;
    if (!SelectedColumnNames.empty() || ColumnIndexes.size() != OriginColumnNames.size())
        return false;
    // Only 0 .. n-1 in order reads the source as it is; a reordered selection needs the selector.
    for (std::size_t i = 0; i < ColumnIndexes.size(); ++i)
        if (ColumnIndexes[i] != std::to_string(i))
            return false;
    return true;
}

TDataReader* TSourceOptions::DataReader() {
    TDataReader& reader = Reader();
    if (SelectionIsWholeSource())
        return &reader;
    // Selected names win over the indexes: each name's position is written back into ColumnIndexes
    // before wrapping, so a name that is no longer in the source gives "-1".
    if (!SelectedColumnNames.empty()) {
        ColumnIndexes.clear();
        for (const std::string& name : SelectedColumnNames)
            ColumnIndexes.push_back(std::to_string(IndexOfColumn(name)));
    }
    return ColumnReaderAdapter.Wrap(&reader, ColumnIndexes);
}

// An index outside the origin columns gives an empty name; one that is not a number throws from
// ParseInt.
std::vector<std::string> TSourceOptions::NewSelectedOriginNames() const {
    std::vector<std::string> names;
    for (const std::string& index : ColumnIndexes) {
        const int i = ParseInt(index);
        names.push_back(i >= 0 && i < static_cast<int>(OriginColumnNames.size()) ? OriginColumnNames[static_cast<std::size_t>(i)]
                                                                                 : std::string());
    }
    return names;
}

void TSourceOptions::CheckColumnIndexes() {
    // A single index at or past the column count drops the whole selection, which PrepareConvert
    // then refills with every column.
    const bool outside = std::any_of(ColumnIndexes.begin(), ColumnIndexes.end(), [&](const std::string& index) {
        return ParseInt(index) >= static_cast<int>(OriginColumnNames.size());
    });
    if (outside)
        ColumnIndexes.clear();
}

// With origin {"ID","id"}, "id" gives 1 by the exact match and "Id" gives 0 by the folded one.
int TSourceOptions::IndexOfColumn(const std::string& name) const {
    auto exact = std::find(OriginColumnNames.begin(), OriginColumnNames.end(), name);
    if (exact != OriginColumnNames.end())
        return static_cast<int>(exact - OriginColumnNames.begin());
    auto folded = std::find_if(OriginColumnNames.begin(), OriginColumnNames.end(),
                               [&](const std::string& origin) { return EqualsNoCase(origin, name); });
    return folded == OriginColumnNames.end() ? -1 : static_cast<int>(folded - OriginColumnNames.begin());
}

// Order matters: AfterLoad fills OriginColumnNames, which both the check and the refill of an
// empty selection need, and the reader is configured last with the final selection.
void TSourceOptions::PrepareConvert() {
    BeforePrepare();
    AfterLoad();
    CheckColumnIndexes();
    if (ColumnIndexes.empty())
        SelectAllColumns();
    ConfigDataReader();
}

// Both indexes and names cover every column in origin order, so SelectionIsWholeSource then
// returns true.
void TSourceOptions::SelectAllColumns() {
    ColumnIndexes.clear();
    for (std::size_t i = 0; i < OriginColumnNames.size(); ++i)
        ColumnIndexes.push_back(std::to_string(i));
    SelectedColumnNames = OriginColumnNames;
}

// Names win over indexes, as in DataReader: with origin {a,b,c}, names {c,x} and sample row
// {1,2,3}, the result row is {3,""}.
TSampleRows TSourceOptions::SelectedSampleRows() const {
    std::vector<int> indexes;
    if (!SelectedColumnNames.empty())
        for (const std::string& name : SelectedColumnNames)
            indexes.push_back(IndexOfColumn(name));
    else
        for (const std::string& index : ColumnIndexes)
            indexes.push_back(ParseInt(index));
    TSampleRows rows;
    for (const std::vector<std::string>& origin : SampleRows) {
        std::vector<std::string> row;
        for (int i : indexes)
            row.push_back(i >= 0 && i < static_cast<int>(origin.size()) ? origin[static_cast<std::size_t>(i)] : "");
        rows.push_back(std::move(row));
    }
    return rows;
}

// --- TFileSourceOptions

void TFileSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
    // The base keys go first, into the same section, followed by the file and URL keys.
    TSourceOptions::SaveToFile(fileName, section);
    TIniFile ini(fileName);
    ini.WriteString(section, "SourceFile", SourceFile);
    ini.WriteString(section, "SourceUrl", SourceUrl);
}

void TFileSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TSourceOptions::LoadFromFile(fileName, section);
    TMyIniFile ini(fileName);
    // SetSourceFile also resets ItemName and ProposedTableName from the path.
    SetSourceFile(ReadSourceFileKey(ini, section));
    SourceUrl = ini.ReadString(section, "SourceUrl", "");
    // On the command line a set URL is downloaded on every load; with the window, only when the
    // file is missing.
    if (!SourceUrl.empty() && (!WindowedRun || !std::filesystem::exists(SourceFile)))
        DownloadSourceUrl();
}

std::string TFileSourceOptions::ReadSourceFileKey(const TIniFile& ini, const std::string& section) {
    const std::string file = ini.ReadString(section, "SourceFile", "");
    return file.empty() ? ini.ReadString(section, "DataFile", "") : file;
}

bool TFileSourceOptions::Equals(const TDataConvertModel& other) const {
    const auto* that = dynamic_cast<const TFileSourceOptions*>(&other);
    return that && TSourceOptions::Equals(other) && SourceFile == that->SourceFile && SourceUrl == that->SourceUrl;
}

void TFileSourceOptions::DownloadSourceUrl() {
    TLogger& log = TLog::GetLogger("cmdline");
    log.Info("Start download");
    log.Info("From " + SourceUrl);
    log.Info("To " + SourceFile);
    std::string failure;
    // The failure is caught so that "End download" is logged before the error is rethrown with its
    // prefix.
    try {
        TFileDownloader downloader;
        // The size limit comes from the program's configuration ini file.
        downloader.SetMaxBytes(ReadMaxDownloadBytes(ConfigIniFileName()));
        downloader.Download(SourceUrl, SourceFile);
    } catch (const Exception& e) {
        failure = e.message();
    }
    log.Info("End download");
    if (!failure.empty())
        throw Exception("Download exception: " + failure);
}

void TFileSourceOptions::ConfigDataReader() {
    // The cast to a reference throws std::bad_cast if the owned reader is not a TFileReader.
    auto& reader = dynamic_cast<TFileReader&>(Reader());
    reader.FileNameAsColumn = FileNameAsColumn;
    reader.WithoutExt = WithoutExt;
}

std::string TFileSourceOptions::GetSourceDesc() const { return SourceUrl.empty() ? SourceFile : SourceUrl; }

std::string TFileSourceOptions::GetSourceItemName() const {
    return std::filesystem::path(SourceFile).filename().string();
}

// Only "url" is accepted, without regard to case; GetParam also answers "datafile", and any other
// name gives an empty text.
void TFileSourceOptions::SetParam(const std::string& name, const std::string& value) {
    if (EqualsNoCase(name, "url"))
        SourceUrl = value;
}

std::string TFileSourceOptions::GetParam(const std::string& name) const {
    if (EqualsNoCase(name, "url"))
        return SourceUrl;
    if (EqualsNoCase(name, "datafile"))
        return SourceFile;
    return {};
}

void TFileSourceOptions::SetSourceFile(const std::string& path) {
    SourceFile = path;
    ItemName = ExtractFileNameOnly(path);
    ProposedTableName = ItemName;
}

} // namespace tarnwick
