#pragma once
// The folder page of the N-to-1 wizard and the source set that joins it to
// the JSON source page: the files of a folder that match a mask, scanned on
// a worker thread; the first file found is what the JSON page configures.
#include "jsonsource/FolderScanner.h"
#include "platform/TaskRunner.h"
#include "ui/pages/GuiTaskObserver.h"
#include "ui/framework/DataConvertController.h"
#include "ui/framework/DataConvertView.h"
#include "ui/pages/JsonSourcePage.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QAbstractButton;

namespace tarnwick {

class TFolderChoiceOptions;

class TFolderChoiceUIPackage : public TPartUIPackage {
public:
    void BindControls(QWidget* dialog) override;

    QLineEdit* edtDataFolder = nullptr;
    QComboBox* cbbFilter = nullptr;
    QCheckBox* chkRecursive = nullptr;
    QLabel* lblFileCount = nullptr;
    QAbstractButton* btnPreview = nullptr;
    QLabel* hintPreview = nullptr;
    QCheckBox* chkMoveFiles = nullptr;
    QLineEdit* edtMoveToFolder = nullptr;
    QLabel* lblMoveToFolder = nullptr;
    QLabel* lblFirstFile = nullptr;
    QCheckBox* chkFileNameAsColumn = nullptr;
    QCheckBox* chkWithoutExt = nullptr;
};

class TFolderChoiceView : public TDataConvertView {
    Q_OBJECT
public:
    explicit TFolderChoiceView(TFolderChoiceUIPackage& package);
    ~TFolderChoiceView() override;

    // Scans the folder on a worker; `then` runs on the GUI thread afterwards
    // when files were found.
    void Preview(std::function<void()> then = {});
    bool Scanning() const { return Runner.Running() || Busy; }
    // Whether the scanner has a result for the current folder, filter and recursion.
    bool Scanned() const { return Scanned_; }
    const TFolderScanner& Scanner() const { return Scanner_; }
    void TakeScan(const TFolderScanner& scanner);
    // Runs Preview when the folder has not been scanned yet (then false); the
    // scan's end calls AfterPreview when files were found.
    bool ValidateView() override;
    std::function<void()> AfterPreview;

    TFolderChoiceUIPackage& Ui;

private:
    void ChoiceChanged();
    void ShowDependents();
    void ScanEnded(const QString& error);

    TFolderScanner Scanner_;
    bool Scanned_ = false;
    bool Busy = false;
    std::function<void()> Then;
    TGuiTaskObserver Observer{this, [this](int, const QString& error) { ScanEnded(error); }};
    TTaskRunner Runner{Observer};
};

class TFolderChoiceController : public TDataConvertController {
public:
    TFolderChoiceView& FolderView() const { return static_cast<TFolderChoiceView&>(*View()); }
    TFolderChoiceOptions& FolderOptions() const;

protected:
    void InitUI() override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;
};

// The folder package and, for the configuration step, the JSON source package.
class TNItemSourceSetUIPackage : public TPartUIPackage {
public:
    TFolderChoiceUIPackage Folder;
    TJsonSourceUIPackage Source{"SetTypeNTo1"};
    // The two are bound to different dialogs by the wizard.
    void BindControls(QWidget*) override {}
};

class TNItemSourceSetController : public TDataConvertController {
public:
    TNItemSourceSetController();
    void SetOptions(TDataConvertModel* options) override;
    TFolderChoiceController& Choice() const { return *Choice_; }
    TJsonSourceController& Item() const { return *Item_; }

protected:
    void InitUIForSubControllers() override;
    // A saved set whose item file is not named yet describes its first file.
    void DoLoadSessionOptions() override;

private:
    // The folder's first file goes to the JSON page, whose change then reaches the wizard.
    void FolderChanged(QObject* sender);

    TFolderChoiceController* Choice_ = nullptr;
    TJsonSourceController* Item_ = nullptr;
};

} // namespace tarnwick
