#pragma once
// A plain destination for the target step: an existing table of a schema, its
// load type and update key, and the source columns shown against the table
// fields the run will fill (matched by name in the core, as a session without
// a field map is run). Kept apart so that a full destination page with its
// own field map editor can take its place.
#include "ui/framework/DataConvertController.h"
#include "ui/framework/DataConvertView.h"

#include <string>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;
class QTableWidget;

namespace tarnwick {

class TDBDictionary;
class TSourceOptions;
class TSourceSetOptions;
class TTableDestOptions;

// Where origin column `origin` stands among the columns the source reads
// (all in their order when none are chosen); -1 when it is not read.
int ReadPositionOf(const TSourceOptions& source, int origin);

// The destination table controls of the target step.
class TPlainTableDestUIPackage : public TPartUIPackage {
public:
    void BindControls(QWidget* dialog) override;

    QLabel* lblDestSchema = nullptr;
    QComboBox* cbbDestSchema = nullptr;
    QComboBox* cbbDestTable = nullptr;
    QAbstractButton* btnNewTable = nullptr;
    QAbstractButton* btnRefreshTables = nullptr;
    QComboBox* cbbLoadType = nullptr;
    QLabel* lblUpdateKey = nullptr;
    QComboBox* cbbUpdateKey = nullptr;
};

class TPlainTableDestController : public TDataConvertController {
public:
    void SetOptions(TDataConvertModel* options) override;
    void SetSourceSetOptions(TDataConvertModel* sourceSet) override;
    // Proposes the table named after the source when the schema has one.
    void SourceChanged() override;

    TTableDestOptions* DestOptions() const { return Dest; }

protected:
    void InitUI() override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;
    bool DoValidate() override;

private:
    TPlainTableDestUIPackage& Ui() const { return Package<TPlainTableDestUIPackage>(); }
    TDBDictionary* Dictionary() const;
    void FillSchemas();
    void FillTables();
    void SelectTable(const QString& name);
    void FillUpdateKeys();
    void ShowUpdateKey();

    TTableDestOptions* Dest = nullptr;
    TSourceSetOptions* SourceSet = nullptr;
};

// The columns map as the run will make it: every source column with the table
// field of its name (or of its position when no name matches at all).
class TPlainFieldMapController : public TDataConvertController {
public:
    void SetItemOptions(TSourceOptionsBase* source, TDestOptionsBase* dest) override;
    void SourceChanged() override { Refresh(); }
    void DestChanged() override;

protected:
    void InitUI() override;
    void DoLoadSessionOptions() override { Refresh(); }
    bool DoValidate() override;

private:
    void Refresh();
    std::vector<std::string> TableFields() const;

    TSourceOptions* Source = nullptr;
    TTableDestOptions* Dest = nullptr;
    int Mapped = 0;
};

} // namespace tarnwick
