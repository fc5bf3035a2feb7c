#pragma once
// The source side of a session: one item (T1ItemSourceSetOptions) or the files
// chosen by folder options, one of which is current (TNItemSourceSetOptions).
#include "jsonsource/FolderChoiceOptions.h"
#include "jsonsource/SourceOptions.h"
#include "session/SessionSides.h"

#include <memory>
#include <string>

namespace tarnwick {

class TSourceSetOptions : public TSourceSetOptionsBase {
public:
    TSourceSetOptions(std::string sourceType, std::unique_ptr<TSourceOptions> sourceOptions)
        : SourceType(std::move(sourceType)), SourceOptions(std::move(sourceOptions)) {}

    std::string SourceType;
    std::unique_ptr<TSourceOptions> SourceOptions;

    TSourceOptionsBase* CurrentSourceOptions() override { return SourceOptions.get(); }
};

class T1ItemSourceSetOptions : public TSourceSetOptions {
public:
    using TSourceSetOptions::TSourceSetOptions;

    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    // Loads the source options and reads the source's structure.
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    void SelectItem(int) override {}
    int GetItemCount() const override { return 1; }
    std::string GetSourceSetDesc() const override { return SourceOptions->GetSourceDesc(); }
};

class TNItemSourceSetOptions : public TSourceSetOptions {
public:
    // setType: "SetTypeNTo1" (all files into one table) or "SetTypeNToN" (each into its own).
    TNItemSourceSetOptions(std::string sourceType, std::string setType, std::unique_ptr<TSourceOptions> sourceOptions,
                           std::unique_ptr<TSourceSetChoiceOptions> choiceOptions);

    std::string SetType;
    std::unique_ptr<TSourceSetChoiceOptions> ChoiceOptions;

    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(const TDataConvertModel& other) const override;
    // Rescans the items.
    void AfterLoad() override { ChoiceOptions->AfterLoad(); }
    void SelectItem(int index) override;
    // Points the source options at the item without reading its sample: the
    // window's source page reads it on a worker once it has read the file.
    void PointAtItem(int index);
    int GetItemCount() const override { return ChoiceOptions->GetItemCount(); }
    std::string GetSourceSetDesc() const override { return ChoiceOptions->GetChoiceDesc(); }
    std::vector<std::string> MoveConvertedFiles(const std::vector<std::string>& convertedFiles) override {
        return ChoiceOptions->MoveConvertedFiles(convertedFiles);
    }
    std::vector<std::string> GetSourceFiles() override { return ChoiceOptions->GetItemPaths(); }
    std::string GetMissingSourceText() const override { return ChoiceOptions->GetMissingSourceText(); }
};

} // namespace tarnwick
