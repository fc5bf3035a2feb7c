/*
 * Joins a folder page to the JSON source page. The view scans the chosen folder on a TTaskRunner
 * worker, and the queued observer brings ScanEnded back to the GUI thread. ScanEnded shows the
 * file count and first file, then runs any pending continuation. Changing the folder, filter or
 * recursion drops the scan, and ValidateView starts one when none is held, so the step resumes
 * through AfterPreview. The controller copies the controls and the scan into the options and back,
 * and the set controller sends the folder's first file to the JSON page.
 */
#include "ui/pages/FolderPage.h"

#include "jsonsource/FolderChoiceOptions.h"
#include "jsonsource/SourceSetOptions.h"
#include "jsonsource/SourceTasks.h"
#include "ui/framework/MessageService.h"
#include "ui/pages/PageUtil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace tarnwick {
namespace {

// Trims the folder and ends it with one slash: "C:/data" becomes "C:/data/", "data/" stays as it
// is, and empty text stays empty.
std::string WithSlash(const QString& folder)
{
    const std::string text = folder.trimmed().toStdString();
    return text.empty() || text.back() == '/' ? text : text + "/";
}

} // namespace

void TFolderChoiceUIPackage::BindControls(QWidget* dialog)
{
    edtDataFolder = FindControl<QLineEdit>(dialog, "edtDataFolder");
    cbbFilter = FindControl<QComboBox>(dialog, "cbbFilter");
    chkRecursive = FindControl<QCheckBox>(dialog, "chkRecursive");
    lblFileCount = FindControl<QLabel>(dialog, "lblFileCount");
    btnPreview = FindControl<QAbstractButton>(dialog, "btnPreview");
    hintPreview = FindControl<QLabel>(dialog, "hintPreview");
    chkMoveFiles = FindControl<QCheckBox>(dialog, "chkMoveFiles");
    edtMoveToFolder = FindControl<QLineEdit>(dialog, "edtMoveToFolder");
    lblMoveToFolder = FindControl<QLabel>(dialog, "lblMoveToFolder");
    lblFirstFile = FindControl<QLabel>(dialog, "lblFirstFile");
    chkFileNameAsColumn = FindControl<QCheckBox>(dialog, "chkFileNameAsColumn");
    chkWithoutExt = FindControl<QCheckBox>(dialog, "chkWithoutExt");
}

// The hint and the two labels get their captions, and the dependent controls are enabled from the
// check boxes, before any signal is connected.
TFolderChoiceView::TFolderChoiceView(TFolderChoiceUIPackage& package) : Ui(package)
{
    Ui.hintPreview->setText(QStringLiteral("Click \"Preview\" button to see the chanage"));
    Ui.hintPreview->hide();
    Ui.lblFileCount->setText(QStringLiteral("Files :"));
    Ui.lblFirstFile->setText(QStringLiteral("First File :"));
    ShowDependents();
    connect(Ui.btnPreview, &QAbstractButton::clicked, this, [this] { Preview(); });
    // Toggling either box enables its dependent control. All three boxes report a change, but only
    // the folder, filter and recursion drop the scan.
    for (QCheckBox* box : {Ui.chkMoveFiles, Ui.chkFileNameAsColumn})
        connect(box, &QCheckBox::toggled, this, [this] { ShowDependents(); });
    for (QCheckBox* box : {Ui.chkMoveFiles, Ui.chkFileNameAsColumn, Ui.chkWithoutExt})
        connect(box, &QCheckBox::toggled, this, [this, box] { NotifyChanged(box); });
    connect(Ui.edtMoveToFolder, &QLineEdit::editingFinished, this, [this] { NotifyChanged(Ui.edtMoveToFolder); });
    // These three go through AddMutedEvent, so filling them while the view is muted does not drop
    // the scan.
    AddMutedEvent(Ui.edtDataFolder, "OnChange", &QLineEdit::textChanged, [this] { ChoiceChanged(); });
    AddMutedEvent(Ui.cbbFilter, "OnChange", &QComboBox::currentTextChanged, [this] { ChoiceChanged(); });
    AddMutedEvent(Ui.chkRecursive, "OnClick", &QCheckBox::toggled, [this] { ChoiceChanged(); });
}

// The worker is stopped and joined before the members it reports to are destroyed. When a scan was
// still running, its override cursor is popped here.
TFolderChoiceView::~TFolderChoiceView()
{
    Runner.RequestStop();
    Runner.Wait();
    if (Busy)
        QApplication::restoreOverrideCursor();
}

void TFolderChoiceView::ShowDependents()
{
    Ui.chkWithoutExt->setEnabled(Ui.chkFileNameAsColumn->isChecked());
    Ui.edtMoveToFolder->setEnabled(Ui.chkMoveFiles->isChecked());
}

void TFolderChoiceView::ChoiceChanged()
{
    // A change of folder, filter or recursion makes the held scan stale. The hint asks for a new
    // Preview and hides itself after five seconds.
    Scanner_.Reset();
    Scanned_ = false;
    Ui.lblFileCount->setText(QStringLiteral("Files :"));
    Ui.lblFirstFile->setText(QStringLiteral("First File :"));
    Ui.hintPreview->show();
    QTimer::singleShot(5000, Ui.hintPreview, &QLabel::hide);
}

void TFolderChoiceView::TakeScan(const TFolderScanner& scanner)
{
    Scanner_ = scanner;
    // A scanner without a folder counts as no scan, so ValidateView will start one.
    Scanned_ = !scanner.Folder.empty();
}

void TFolderChoiceView::Preview(std::function<void()> then)
{
    // Only one scan runs at a time: a Preview during a scan is ignored, together with its
    // continuation.
    if (Scanning())
        return;
    Runner.Wait();
    Ui.hintPreview->hide();
    Scanner_.Reset();
    Scanner_.Folder = WithSlash(Ui.edtDataFolder->text());
    Scanner_.Filter = Ui.cbbFilter->currentText().toStdString();
    Scanner_.Recursive = Ui.chkRecursive->isChecked();
    Then = std::move(then);
    // Busy covers the gap between the worker ending and ScanEnded running on the GUI thread, so
    // Scanning stays true until the result is taken.
    Busy = true;
    QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    Ui.btnPreview->setEnabled(false);
    Runner.Start(FolderScanTask(Scanner_));
}

void TFolderChoiceView::ScanEnded(const QString& error)
{
    Runner.Wait();
    Busy = false;
    QApplication::restoreOverrideCursor();
    Ui.btnPreview->setEnabled(true);
    // The continuation is taken out first, so it runs at most once and is dropped on an error or
    // an empty folder.
    std::function<void()> then = std::move(Then);
    if (!error.isEmpty()) {
        Messages().Error(Ui.btnPreview->window(), QStringLiteral("Tarnwick"), error);
        return;
    }
    Scanned_ = true;
    Ui.lblFileCount->setText("Files : " + QString::number(Scanner_.Count));
    Ui.lblFirstFile->setText("First File : " + QString::fromStdString(Scanner_.FirstFile));
    // Only a scan that found files tells the wizard and continues the pending step; an empty
    // folder prompts for another folder instead.
    if (Scanner_.Count > 0) {
        NotifyChanged(Ui.btnPreview);
        if (then)
            then();
    } else {
        Messages().Information(Ui.btnPreview->window(), QStringLiteral("Tarnwick"),
                               "No " + Ui.cbbFilter->currentText() + " file in this folder.");
        Ui.edtDataFolder->setFocus();
    }
}

bool TFolderChoiceView::ValidateView()
{
    // Each failed check shows its text, focuses the control to correct, and returns false.
    const auto tell = [this](const QString& text, QWidget* focus) {
        Messages().Information(Ui.btnPreview->window(), QStringLiteral("Tarnwick"), text);
        focus->setFocus();
        return false;
    };
    const QString folder = Ui.edtDataFolder->text().trimmed();
    if (folder.isEmpty())
        return tell(QStringLiteral("Please select data folder."), Ui.edtDataFolder);
    if (Ui.chkMoveFiles->isChecked()) {
        const QString moveTo = Ui.edtMoveToFolder->text().trimmed();
        if (moveTo.isEmpty())
            return tell(QStringLiteral("Please select Move To Folder."), Ui.edtMoveToFolder);
        // The move-to folder must already exist; this is checked only when moving is on.
        if (!QFileInfo(moveTo).isDir())
            return tell("The Move To Folder \"" + moveTo + "\" not exists.", Ui.edtMoveToFolder);
        if (moveTo == folder)
            return tell(QStringLiteral("The Move To Folder can not same to Data Folder."), Ui.edtMoveToFolder);
    }
    // Without a scan, the step starts one and stops here. AfterPreview, run when files are found,
    // lets the wizard go on.
    if (!Scanned_) {
        Preview(AfterPreview);
        return false;
    }
    // A held scan with no files keeps the step here without a new message.
    if (Scanner_.Count == 0) {
        Ui.edtDataFolder->setFocus();
        return false;
    }
    return true;
}

// ---- controller

TFolderChoiceOptions& TFolderChoiceController::FolderOptions() const
{
    // Throws std::bad_cast when the options are of another type.
    return dynamic_cast<TFolderChoiceOptions&>(*Options);
}

void TFolderChoiceController::InitUI()
{
    auto& package = Package<TFolderChoiceUIPackage>();
    SetView(std::make_unique<TFolderChoiceView>(package));
}

void TFolderChoiceController::DoSaveSessionOptions()
{
    TFolderChoiceOptions& options = FolderOptions();
    TFolderChoiceView& view = FolderView();
    const TFolderChoiceUIPackage& ui = view.Ui;
    options.DataFolder = ui.edtDataFolder->text().trimmed().toStdString();
    options.Filter = ui.cbbFilter->currentText().toStdString();
    options.Recursive = ui.chkRecursive->isChecked();
    options.FileNameAsColumn = ui.chkFileNameAsColumn->isChecked();
    options.WithoutExt = ui.chkWithoutExt->isChecked();
    options.MoveFiles = ui.chkMoveFiles->isChecked();
    options.MoveToFolder = ui.edtMoveToFolder->text().trimmed().toStdString();
    // The page's scan, made on a worker, is the options' list of files.
    if (view.Scanned()) {
        // The item names come from the scan's paths, one per file, in the scan's order.
        options.Scanner = view.Scanner();
        options.ItemNames.clear();
        for (const std::string& path : options.Scanner.Files)
            options.ItemNames.push_back(options.GetItemName(path));
    }
}

void TFolderChoiceController::DoLoadSessionOptions()
{
    const TFolderChoiceOptions& options = FolderOptions();
    TFolderChoiceView& view = FolderView();
    TFolderChoiceUIPackage& ui = view.Ui;
    // Muted, so filling the folder, filter and recursion does not drop the scan restored at the
    // end.
    const TNestedMute muted(view);
    // An empty saved folder only prompts the user and leaves the edit's text as it is.
    if (QString::fromStdString(options.DataFolder).trimmed().isEmpty()) {
        Messages().Information(ui.edtDataFolder->window(), QStringLiteral("Tarnwick"),
                               QStringLiteral("Please select a data folder."));
        ui.edtDataFolder->setFocus();
    } else {
        ui.edtDataFolder->setText(QString::fromStdString(options.DataFolder));
    }
    ui.cbbFilter->setCurrentText(QString::fromStdString(options.Filter));
    ui.chkRecursive->setChecked(options.Recursive);
    {
        // The boxes' signals are blocked, so the dependent controls are enabled by hand here and
        // no change is reported while loading.
        const QSignalBlocker a(ui.chkFileNameAsColumn), b(ui.chkWithoutExt), c(ui.chkMoveFiles);
        ui.chkFileNameAsColumn->setChecked(options.FileNameAsColumn);
        ui.chkWithoutExt->setChecked(options.WithoutExt);
        ui.chkMoveFiles->setChecked(options.MoveFiles);
        ui.chkWithoutExt->setEnabled(options.FileNameAsColumn);
        ui.edtMoveToFolder->setEnabled(options.MoveFiles);
        ui.edtMoveToFolder->setText(QString::fromStdString(options.MoveToFolder));
    }
    ui.lblFileCount->setText("Files : " + QString::number(options.GetItemCount()));
    ui.lblFirstFile->setText(QString::fromStdString(options.GetFirstItem()));
    // The saved scan is restored last, after the controls are filled, so nothing done while
    // loading clears it.
    view.TakeScan(options.Scanner);
}

// ---- the source set

TNItemSourceSetController::TNItemSourceSetController()
{
    // The sub-controllers are kept as raw pointers after ownership moves to AddSubController. The
    // folder's changes go to FolderChanged instead of straight to the wizard.
    auto choice = std::make_unique<TFolderChoiceController>();
    Choice_ = choice.get();
    AddSubController(std::move(choice));
    auto item = std::make_unique<TJsonSourceController>();
    Item_ = item.get();
    AddSubController(std::move(item));
    Choice_->OnChanged = [this](QObject* sender) { FolderChanged(sender); };
}

void TNItemSourceSetController::SetOptions(TDataConvertModel* options)
{
    TDataConvertController::SetOptions(options);
    auto* set = dynamic_cast<TNItemSourceSetOptions*>(options);
    // Each sub-controller gets its part of the set, or none when the options are not a
    // TNItemSourceSetOptions.
    Choice_->SetOptions(set ? set->ChoiceOptions.get() : nullptr);
    Item_->SetOptions(set ? set->SourceOptions.get() : nullptr);
}

void TNItemSourceSetController::InitUIForSubControllers()
{
    auto& package = Package<TNItemSourceSetUIPackage>();
    Choice_->Initialize(&package.Folder);
    Item_->Initialize(&package.Source);
}

void TNItemSourceSetController::DoLoadSessionOptions()
{
    auto* set = dynamic_cast<TNItemSourceSetOptions*>(Options);
    // The first item is selected only when the source file is still unnamed and the folder has
    // items.
    if (set && set->SourceOptions->GetSourceFile().empty() && set->GetItemCount() > 0)
        set->SelectItem(0);
}

void TNItemSourceSetController::FolderChanged(QObject* sender)
{
    auto* set = dynamic_cast<TNItemSourceSetOptions*>(Options);
    const std::string first = set ? set->ChoiceOptions->GetFirstItem() : std::string();
    // With no first file (no set, or an empty scan), the change goes to the wizard as it is.
    if (first.empty()) {
        ViewChanged(sender);
        return;
    }
    // The page reads the file, then the sample, on its worker.
    set->PointAtItem(0);
    Item_->SetFileName(first);
}

} // namespace tarnwick
