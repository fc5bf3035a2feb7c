/*
 * Persists a JSON source's DataItem, Sublevel and RecordOn in an INI section beside the base file
 * options, compares and describes them, and sets up the TJsonReader it creates. ConfigDataReader
 * copies the file name and these settings to the reader. For a file set of type SetTypeNToN, a
 * saved DataItem that gives no columns is replaced by the file's first data item choice. A table
 * name is proposed from any data item path that is not a root label.
 */
#include "jsonsource/JsonSourceOptions.h"

#include "jsonsource/JsonDataItemPath.h"
#include "platform/IniFile.h"

namespace tarnwick {

namespace {
// Empty, "{}" and "[]" all name the root itself, from which no table name is proposed.
bool IsRootLabel(const std::string& path) { return path.empty() || path == "{}" || path == "[]"; }
} // namespace

void TJsonSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
    TFileSourceOptions::SaveToFile(fileName, section);
    TIniFile ini(fileName);
    ini.WriteString(section, "DataItem", DataItem);
    ini.WriteInteger(section, "Sublevel", Sublevel);
    ini.WriteString(section, "RecordOn", RecordOn);
}

void TJsonSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TFileSourceOptions::LoadFromFile(fileName, section);
    TMyIniFile ini(fileName);
    // Goes through SetDataItem so that a loaded path also proposes the table name.
    SetDataItem(ini.ReadString(section, "DataItem", ""));
    Sublevel = ini.ReadInteger(section, "Sublevel", 1);
    RecordOn = ini.ReadString(section, "RecordOn", "");
}

bool TJsonSourceOptions::Equals(const TDataConvertModel& other) const {
    // An options object of another class never compares equal, because the cast then gives null.
    const auto* that = dynamic_cast<const TJsonSourceOptions*>(&other);
    return that && TFileSourceOptions::Equals(other) && DataItem == that->DataItem && Sublevel == that->Sublevel &&
           RecordOn == that->RecordOn;
}

std::string TJsonSourceOptions::GetDescription() const {
    return "DataConvertModel class " + ClassName() + "\r\n SourceFile: " + SourceFile + "\r\n SourceUrl: " + SourceUrl +
           "\r\n DataItem: " + DataItem + "\r\n Sublevel: " + std::to_string(Sublevel) + "\r\n RecordOn: " + RecordOn;
}

void TJsonSourceOptions::CreateDataReader() { SetOwnReader(std::make_unique<TJsonReader>()); }

void TJsonSourceOptions::ConfigDataReader() {
    TFileSourceOptions::ConfigDataReader();
    TJsonReader& reader = JsonReader();
    // The file name must be set before HasColumns below, which opens the reader with a data item.
    reader.SetFileName(GetSourceFile());
    // A set of files each loaded into its own table takes the first data item
    // of a file that has no columns under the saved path.
    if (SetType != "SetTypeNToN" || reader.HasColumns(DataItem))
        reader.DataItem = DataItem;
    else
        reader.DataItem = reader.GetFirstDataItemChoice();
    reader.Sublevel = Sublevel;
    reader.RecordOn = RecordOn;
    // Tests the reader's data item, which may be the substituted first choice, so the proposed
    // name follows the path actually read.
    if (!IsRootLabel(reader.DataItem))
        ProposedTableName = TableNameFromDataItem(reader.DataItem);
}

void TJsonSourceOptions::SetDataItem(const std::string& path) {
    DataItem = path;
    if (!IsRootLabel(path))
        ProposedTableName = TableNameFromDataItem(path);
}

} // namespace tarnwick
