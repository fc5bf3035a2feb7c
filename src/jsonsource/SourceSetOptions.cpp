/*
 * Implements the two source sides. The single-item side hands saving, loading and comparing to its
 * one source options and reads the source's structure after loading. The N-item side pairs folder
 * choice options with one shared source options object, which it points at a single chosen item at
 * a time.
 */
#include "jsonsource/SourceSetOptions.h"

#include "platform/FileUtil.h"

namespace tarnwick {

void T1ItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
    SourceOptions->SaveToFile(fileName, section);
}

void T1ItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    SourceOptions->LoadFromFile(fileName, section);
    // The structure is read right after the keys so that the names and sample belong to the loaded
    // file.
    SourceOptions->AfterLoad();
}

bool T1ItemSourceSetOptions::Equals(const TDataConvertModel& other) const {
    const auto* that = dynamic_cast<const T1ItemSourceSetOptions*>(&other);
    return that && SourceOptions->Equals(*that->SourceOptions);
}

TNItemSourceSetOptions::TNItemSourceSetOptions(std::string sourceType, std::string setType,
                                               std::unique_ptr<TSourceOptions> sourceOptions,
                                               std::unique_ptr<TSourceSetChoiceOptions> choiceOptions)
    : TSourceSetOptions(std::move(sourceType), std::move(sourceOptions)), SetType(std::move(setType)),
      ChoiceOptions(std::move(choiceOptions)) {
    // Copies the set type into the source options so that they know which kind of set they belong
    // to.
    SourceOptions->SetType = SetType;
}

void TNItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
    // The choice keys and the source keys share one section.
    ChoiceOptions->SaveToFile(fileName, section);
    SourceOptions->SaveToFile(fileName, section);
}

void TNItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    ChoiceOptions->LoadFromFile(fileName, section);
    std::string text;
    platform::readFileBytes(fileName, text);
    // For SetTypeNToN the column keys are loaded only when "MapColumns=" appears anywhere in the
    // file's raw text, whatever its section.
    if (SetType == "SetTypeNTo1" || text.find("MapColumns=") != std::string::npos)
        SourceOptions->LoadFromFile(fileName, section);
    const std::string first = ChoiceOptions->GetFirstItem();
    // A folder without any non-empty file has no item to read the structure from.
    if (first.empty())
        return;
    // The first item becomes the source item so that the structure and sample come from it.
    SourceOptions->SetSourceItem(first);
    SourceOptions->AfterLoad();
}

bool TNItemSourceSetOptions::Equals(const TDataConvertModel& other) const {
    const auto* that = dynamic_cast<const TNItemSourceSetOptions*>(&other);
    return that && ChoiceOptions->Equals(*that->ChoiceOptions) && SourceOptions->Equals(*that->SourceOptions);
}

void TNItemSourceSetOptions::SelectItem(int index) {
    PointAtItem(index);
    SourceOptions->AfterLoad();
}

void TNItemSourceSetOptions::PointAtItem(int index) {
    ChoiceOptions->ApplyItem(*SourceOptions, index);
    // Without mapping in SetTypeNToN the selection is cleared for each item, so that
    // PrepareConvert selects all of that file's own columns.
    if (SetType == "SetTypeNToN" && !SourceOptions->MapColumns) {
        SourceOptions->ColumnIndexes.clear();
        SourceOptions->SelectedColumnNames.clear();
    }
}

} // namespace tarnwick
