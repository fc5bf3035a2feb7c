/*
 * Builds the widget trees of the wizard's step dialogs and the source-type chooser. Each control
 * gets an object name so that other code can find it with `findChild`. `TWizardDlg` supplies the
 * step list, an empty work area that each subclass fills, and the Back/Next/Cancel row; every
 * close route ends in its `closeEvent`, which emits `closing`. `TSetTableDlg` combines two
 * independent busy flags to decide which controls are enabled. `TOutputDlg` switches its buttons
 * between a running and an idle state and asks its optional callbacks before letting a close go
 * through. `TOutputAllDlg` appends a second progress block below its base's layout.
 */
#include "ui/wizard/WizardDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qsciscintilla.h>

namespace tarnwick {
namespace {

// Returns the same pointer it was given, so a freshly created widget can be named inline as it is
// built.
template <class T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* Label(const QString& text, QWidget* buddy = nullptr)
{
    // A buddy makes the label's "&" mnemonic move focus to that control.
    auto* label = new QLabel(text);
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

QTableWidget* TextGrid(const char* name)
{
    auto* grid = Named(new QTableWidget, name);
    // Grids built here are display only: cells cannot be edited and there are no row numbers.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setVisible(true);
    return grid;
}

// A line edit with a browse button beside it; `choose` gets the edit's text
// and gives the chosen name (empty when the user cancelled).
QWidget* BrowseEdit(QLineEdit* edit, const char* buttonName, std::function<QString(QWidget*, const QString&)> choose)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(edit, 1);
    auto* browse = Named(new QToolButton, buttonName);
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(QStringLiteral("Browse"));
    row->addWidget(browse);
    // The connection's context is `edit`, so the slot goes away together with the edit.
    QObject::connect(browse, &QToolButton::clicked, edit, [edit, choose] {
        // The edit's top-level window is the parent, so the chooser opens over the step dialog.
        // The edit's current text is passed in as the starting point.
        const QString name = choose(edit->window(), edit->text());
        if (name.isEmpty())
            return;
        edit->setText(name);
        // `setText` resets the modified flag and does not emit `editingFinished`. Setting the flag
        // and emitting the signal by hand lets listeners treat a browsed name exactly like a typed
        // one.
        edit->setModified(true);
        emit edit->editingFinished();
    });
    return box;
}

QWidget* FileEdit(QLineEdit* edit, const char* buttonName, const QString& filter, bool save)
{
    // `save` picks the save chooser, which also accepts a file that doesn't exist yet; otherwise
    // the open chooser is used.
    return BrowseEdit(edit, buttonName, [filter, save](QWidget* parent, const QString& current) {
        return save ? QFileDialog::getSaveFileName(parent, QString(), current, filter)
                    : QFileDialog::getOpenFileName(parent, QString(), current, filter);
    });
}

QWidget* FolderEdit(QLineEdit* edit, const char* buttonName)
{
    return BrowseEdit(edit, buttonName, [](QWidget* parent, const QString& current) {
        return QFileDialog::getExistingDirectory(parent, QString(), current);
    });
}

} // namespace

// ---- base

TWizardDlg::TWizardDlg(QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::Window);
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    // The step side bar accepts no focus and no selection, so it only displays; `SetSteps` fills
    // it.
    wimg1 = Named(new QListWidget, "wimg1");
    wimg1->setFocusPolicy(Qt::NoFocus);
    wimg1->setSelectionMode(QAbstractItemView::NoSelection);
    wimg1->setFixedWidth(170);
    body->addWidget(wimg1);
    // An empty area, with no layout yet, that each subclass lays out as its own page.
    Work = new QWidget;
    body->addWidget(Work, 1);
    outer->addLayout(body, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnBack = Named(new QPushButton(QStringLiteral("&Back")), "btnBack");
    btnNext = Named(new QPushButton(QStringLiteral("&Next")), "btnNext");
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel")), "btnCancel");
    // Making Next the default button lets Enter advance the wizard.
    btnNext->setDefault(true);
    for (QPushButton* button : {btnBack, btnNext, btnCancel})
        buttons->addWidget(button);
    outer->addLayout(buttons);
    // Kept so that `AddButton` and subclasses can add to this row later.
    ButtonRow = buttons;
    connect(btnBack, &QPushButton::clicked, this, &TWizardDlg::backClicked);
    connect(btnNext, &QPushButton::clicked, this, &TWizardDlg::nextClicked);
    // Cancel goes through `close()` and therefore `closeEvent`, just like Escape (via `reject`)
    // and the window's close box.
    connect(btnCancel, &QPushButton::clicked, this, &TWizardDlg::close);
    resize(900, 620);
}

QPushButton* TWizardDlg::AddButton(const char* name, const QString& text)
{
    auto* button = Named(new QPushButton(text), name);
    // The cast depends on `ButtonRow` being the horizontal layout built in the constructor.
    auto* row = static_cast<QHBoxLayout*>(ButtonRow);
    // Each call inserts directly before Back, so buttons appear in the order they were added.
    // `TOutputDlg` adds View, Save Session and Stop, which gives the row: stretch, View, Save
    // Session, Stop, Back.
    row->insertWidget(row->indexOf(btnBack), button);
    return button;
}

void TWizardDlg::SetSteps(const QStringList& steps, int current)
{
    // Cleared first, so calling again replaces the list instead of adding to it.
    wimg1->clear();
    for (int i = 0; i < steps.size(); ++i) {
        // Splits at the first "=" only, so the description may itself contain "=". Example:
        // "Source=Pick a file" becomes "Source\n  Pick a file". For the current step the text is
        // "> Source\n  Pick a file", shown in bold, and the title becomes "Source". With no "="
        // the description is empty. A `current` outside the list bolds nothing and leaves the
        // title as it was.
        const QString name = steps[i].section('=', 0, 0);
        const QString description = steps[i].section('=', 1);
        auto* item = new QListWidgetItem(name + "\n  " + description, wimg1);
        QFont font = item->font();
        font.setBold(i == current);
        item->setFont(font);
        if (i == current)
            item->setText("> " + item->text());
        if (i == current)
            setWindowTitle(name);
    }
}

void TWizardDlg::closeEvent(QCloseEvent* event)
{
    // Not the dialog's own handler: it rejects, and rejecting closes here.
    event->accept();
    // Emitted for every close that reaches here. `TOutputDlg` may ignore the event before it gets
    // this far, and then nothing is emitted.
    emit closing();
}

// ---- JSON source

TOpenJsonDlg::TOpenJsonDlg(QWidget* parent) : TWizardDlg(parent)
{
    setObjectName(QStringLiteral("TOpenJsonDlg"));
    auto* layout = new QVBoxLayout(Work);
    auto* lblDataFile = Named(new QLabel(QStringLiteral("Open a JSON file")), "lblDataFile");
    auto* edtDataFile = Named(new QLineEdit, "edtDataFile");
    lblDataFile->setBuddy(edtDataFile);
    layout->addWidget(lblDataFile);
    // The first filter listed is the one preselected in the chooser.
    layout->addWidget(FileEdit(edtDataFile, "btnDataFile",
                               QStringLiteral("JSON files (*.json);;JSON Lines files (*.jsonl);;Data files (*.dat);;"
                                              "All files (*)"),
                               false));

    auto* options = new QHBoxLayout;
    auto* cbbShowAs = Named(new QComboBox, "cbbShowAs");
    auto* cbbSublevel = Named(new QComboBox, "cbbSublevel");
    auto* cbbRecordOn = Named(new QComboBox, "cbbRecordOn");
    cbbRecordOn->setMinimumContentsLength(12);
    options->addWidget(Label(QStringLiteral("&Show As"), cbbShowAs));
    options->addWidget(cbbShowAs);
    options->addSpacing(12);
    options->addWidget(Label(QStringLiteral("To Sub&level"), cbbSublevel));
    options->addWidget(cbbSublevel);
    options->addSpacing(12);
    options->addWidget(Label(QStringLiteral("&Record On"), cbbRecordOn));
    options->addWidget(cbbRecordOn, 1);
    layout->addLayout(options);

    auto* split = new QSplitter(Qt::Vertical);
    auto* top = new QWidget;
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    auto* tvNodes = Named(new QTreeWidget, "tvNodes");
    auto* edtFileContent = Named(new QsciScintilla, "edtFileContent");
    // The lexer is parented to the editor, so the editor owns it and destroys it.
    auto* lexer = new QsciLexerJavaScript(edtFileContent);
    edtFileContent->setLexer(lexer);
    edtFileContent->setReadOnly(true);
    edtFileContent->setMarginType(0, QsciScintilla::NumberMargin);
    // The number margin is sized to fit six digits.
    edtFileContent->setMarginWidth(0, QStringLiteral("000000"));
    topRow->addWidget(tvNodes);
    topRow->addWidget(edtFileContent);
    split->addWidget(top);

    auto* bottom = new QWidget;
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    auto* info = new QHBoxLayout;
    info->addWidget(new QLabel(QStringLiteral("Value Node:")));
    info->addWidget(Named(new QLabel, "lblValueNode"), 1);
    info->addWidget(new QLabel(QStringLiteral("Records:")));
    info->addWidget(Named(new QLabel, "lblRows"));
    bottomLayout->addLayout(info);
    auto* grdSheet = TextGrid("grdSheet");
    grdSheet->horizontalHeader()->setVisible(false);   // row 0 holds the field names
    bottomLayout->addWidget(grdSheet, 1);
    split->addWidget(bottom);
    layout->addWidget(split, 1);
    // The tab chain runs from the file name through the three option boxes to the tree.
    setTabOrder(edtDataFile, cbbShowAs);
    setTabOrder(cbbShowAs, cbbSublevel);
    setTabOrder(cbbSublevel, cbbRecordOn);
    setTabOrder(cbbRecordOn, tvNodes);
}

// ---- target

TSetTableDlg::TSetTableDlg(QWidget* parent) : TWizardDlg(parent)
{
    setObjectName(QStringLiteral("TSetTableDlg"));
    auto* layout = new QVBoxLayout(Work);
    auto* form = new QGridLayout;
    auto* cbbDestSchema = Named(new QComboBox, "cbbDestSchema");
    // This label and the Update Key label have object names, unlike the other form labels, so they
    // can be found by name.
    auto* lblDestSchema = Named(Label(QStringLiteral("&Schema"), cbbDestSchema), "lblDestSchema");
    auto* cbbDestTable = Named(new QComboBox, "cbbDestTable");
    auto* btnNewTable = Named(new QToolButton, "btnNewTable");
    btnNewTable->setText(QStringLiteral("Ne&w"));
    btnNewTable->setToolTip(QStringLiteral("Create New Table"));
    auto* btnRefreshTables = Named(new QToolButton, "btnRefreshTables");
    btnRefreshTables->setText(QStringLiteral("Re&fresh"));
    btnRefreshTables->setToolTip(QStringLiteral("Refresh Tables"));
    auto* cbbLoadType = Named(new QComboBox, "cbbLoadType");
    auto* cbbUpdateKey = Named(new QComboBox, "cbbUpdateKey");
    auto* lblUpdateKey = Named(Label(QStringLiteral("&Update Key"), cbbUpdateKey), "lblUpdateKey");
    form->addWidget(lblDestSchema, 0, 0);
    form->addWidget(cbbDestSchema, 0, 1);
    form->addWidget(Label(QStringLiteral("&Table"), cbbDestTable), 1, 0);
    auto* tableRow = new QHBoxLayout;
    tableRow->addWidget(cbbDestTable, 1);
    tableRow->addWidget(btnNewTable);
    tableRow->addWidget(btnRefreshTables);
    form->addLayout(tableRow, 1, 1);
    form->addWidget(Label(QStringLiteral("&Load Type "), cbbLoadType), 2, 0);
    form->addWidget(cbbLoadType, 2, 1);
    form->addWidget(lblUpdateKey, 3, 0);
    form->addWidget(cbbUpdateKey, 3, 1);
    form->setColumnStretch(1, 1);
    layout->addLayout(form);
    lblConnecting = Named(new QLabel(QStringLiteral("Connecting to the database...")), "lblConnecting");
    lblConnecting->hide();
    layout->addWidget(lblConnecting);
    // Includes the base's Next button, so Next is turned off together with the catalogue choices.
    CatalogueControls = {cbbDestSchema, cbbDestTable, btnNewTable, btnRefreshTables, btnNext};
    // `ChoiceControls` contains every catalogue control plus the load type and the update key.
    // `UpdateEnabled` relies on this.
    ChoiceControls = CatalogueControls + QList<QWidget*>{cbbLoadType, cbbUpdateKey};
    // The columns map: the field map part sets its model and editors.
    auto* grdFields = Named(new QTableView, "grdFields");
    grdFields->verticalHeader()->setVisible(false);
    layout->addWidget(Label(QStringLiteral("C&olumns Map"), grdFields));
    layout->addWidget(grdFields, 1);
    auto* mapButtons = new QHBoxLayout;
    mapButtons->addWidget(Named(new QPushButton(QStringLiteral("Select All")), "btnSelectAll"));
    mapButtons->addWidget(Named(new QPushButton(QStringLiteral("Select None")), "btnSelectNone"));
    mapButtons->addStretch(1);
    layout->addLayout(mapButtons);
}

void TSetTableDlg::SetConnecting(bool connecting)
{
    Connecting = connecting;
    lblConnecting->setVisible(connecting);
    // Enabled states are recomputed from both flags, never set directly, so ending a connect
    // cannot undo a read that is still running.
    UpdateEnabled();
}

void TSetTableDlg::SetReading(bool reading)
{
    // Focus is saved before the controls are disabled, because disabling the focused widget moves
    // focus elsewhere.
    if (reading)
        Focused = focusWidget();
    Reading = reading;
    UpdateEnabled();
    // The control the user was on has it back, as if nothing had been off.
    if (!reading && Focused && ChoiceControls.contains(Focused.data()))
        Focused->setFocus();
}

// A connect and a read may overlap: the end of one must not turn on what the
// other still holds off.
void TSetTableDlg::UpdateEnabled()
{
    // Example: while only connecting, schema, table, New, Refresh and Next are off, but load type
    // and update key stay on. While reading, everything is off. With both flags false, everything
    // is on.
    for (QWidget* control : ChoiceControls)
        control->setEnabled(!Reading && !(Connecting && CatalogueControls.contains(control)));
}

// ---- summary

TPreviewSummaryDlg::TPreviewSummaryDlg(QWidget* parent) : TWizardDlg(parent)
{
    setObjectName(QStringLiteral("TPreviewSummaryDlg"));
    // Only the text changes; the button still emits `nextClicked`.
    btnNext->setText(QStringLiteral("&Run"));
    auto* layout = new QVBoxLayout(Work);
    auto* memSummary = Named(new QPlainTextEdit, "memSummary");
    memSummary->setReadOnly(true);
    memSummary->setMaximumHeight(90);
    layout->addWidget(Label(QStringLiteral("Summary"), memSummary));
    layout->addWidget(memSummary);

    auto* rows = new QHBoxLayout;
    auto* cbbConvertRows = Named(new QComboBox, "cbbConvertRows");
    auto* edtConvertRows = Named(new QSpinBox, "edtConvertRows");
    auto* edtSkipRows = Named(new QSpinBox, "edtSkipRows");
    auto* lblSkipRows = Named(Label(QStringLiteral("S&kip Rows"), edtSkipRows), "lblSkipRows");
    rows->addWidget(Label(QStringLiteral("&Convert Rows "), cbbConvertRows));
    rows->addWidget(cbbConvertRows);
    rows->addWidget(edtConvertRows);
    rows->addWidget(lblSkipRows);
    rows->addWidget(edtSkipRows);
    rows->addStretch(1);
    layout->addLayout(rows);

    auto* misc = new QFormLayout;
    auto* edtErrorsToAllow = Named(new QSpinBox, "edtErrorsToAllow");
    misc->addRow(Label(QStringLiteral("&Errors to allow"), edtErrorsToAllow), edtErrorsToAllow);
    auto* edtLogFile = Named(new QLineEdit, "edtLogFile");
    misc->addRow(Label(QStringLiteral("Lo&g File"), edtLogFile),
                 FileEdit(edtLogFile, "btnLogFile", QStringLiteral("Log files (*.log);;All files (*)"), true));
    layout->addLayout(misc);
    auto* grdPreview = TextGrid("grdPreview");
    layout->addWidget(Label(QStringLiteral("&Preview"), grdPreview));
    layout->addWidget(grdPreview, 1);
}

void TPreviewSummaryDlg::ShowSummary(const QString& description)
{
    // Relies on the `memSummary` child created in the constructor. The text replaces whatever was
    // there.
    findChild<QPlainTextEdit*>(QStringLiteral("memSummary"))->setPlainText(description);
}

// ---- convert

TOutputDlg::TOutputDlg(QWidget* parent) : TWizardDlg(parent)
{
    setObjectName(QStringLiteral("TOutputDlg"));
    auto* layout = new QVBoxLayout(Work);
    auto* memOutput = Named(new QPlainTextEdit, "memOutput");
    memOutput->setReadOnly(true);
    layout->addWidget(Label(QStringLiteral("Output"), memOutput));
    layout->addWidget(memOutput, 1);
    auto* progress = new QHBoxLayout;
    progress->addWidget(Named(new QProgressBar, "pbConvert"), 1);
    auto* lblPercent = Named(new QLabel, "lblPercent");
    // The label's minimum width fits "100 %" plus a margin, so it doesn't change width as the
    // percentage grows.
    lblPercent->setMinimumWidth(lblPercent->fontMetrics().horizontalAdvance(QStringLiteral("100 %")) + 8);
    progress->addWidget(lblPercent);
    layout->addLayout(progress);
    auto* pb = findChild<QProgressBar*>(QStringLiteral("pbConvert"));
    // The bar draws no text of its own; the percentage label beside it carries the number.
    pb->setTextVisible(false);
    layout->addWidget(Named(new QLabel, "lblMessage"));
    auto* lblNotify = Named(new QLabel, "lblNotify");
    lblNotify->setWordWrap(true);
    layout->addWidget(lblNotify);

    // The convert step ends with Close, so Next and Cancel are hidden. Cancel's connection to
    // `close()` remains.
    btnNext->hide();
    btnCancel->hide();
    btnView = AddButton("btnView", QStringLiteral("&View"));
    btnSaveSession = AddButton("btnSaveSession", QStringLiteral("&Save Session"));
    btnStop = AddButton("btnStop", QStringLiteral("S&top"));
    // Off until `BeginRun`.
    btnStop->setEnabled(false);
    btnClose = Named(new QPushButton(QStringLiteral("&Close")), "btnClose");
    btnClose->setToolTip(QStringLiteral("Close wizard and see import results"));
    btnClose->setDefault(true);
    ButtonRow->addWidget(btnClose);
    connect(btnStop, &QPushButton::clicked, this, [this] {
        emit stopClicked();
        findChild<QPlainTextEdit*>(QStringLiteral("memOutput"))->appendPlainText(QStringLiteral("Stopped"));
        // Close is enabled even while `Running_` is still true. A close then goes through
        // `OnCloseWhileRunning`.
        btnClose->setEnabled(true);
    });
    connect(btnSaveSession, &QPushButton::clicked, this, &TOutputDlg::saveSessionClicked);
    connect(btnView, &QPushButton::clicked, this, &TOutputDlg::viewClicked);
    connect(btnClose, &QPushButton::clicked, this, &TOutputDlg::close);
}

void TOutputDlg::BeginRun()
{
    Running_ = true;
    // During a run only Stop is usable. It gets focus so that Enter or Space stops the run.
    for (QPushButton* button : {btnBack, btnClose, btnSaveSession, btnView})
        button->setEnabled(false);
    btnStop->setEnabled(true);
    btnStop->setFocus();
}

void TOutputDlg::EndRun()
{
    Running_ = false;
    for (QPushButton* button : {btnBack, btnClose, btnSaveSession, btnView})
        button->setEnabled(true);
    btnStop->setEnabled(false);
    // The exact mirror of `BeginRun`, with focus moved to Close.
    btnClose->setFocus();
}

void TOutputDlg::ForceClose()
{
    // Setting the flag makes `closeEvent` skip both queries for this single close.
    CloseAllowed = true;
    close();
}

void TOutputDlg::closeEvent(QCloseEvent* event)
{
    if (!CloseAllowed) {
        // Which question is asked depends on whether a run is in progress. A callback that isn't
        // set counts as consent.
        const bool mayClose = Running_ ? (!OnCloseWhileRunning || OnCloseWhileRunning())
                                       : (!OnCloseQuery || OnCloseQuery());
        if (!mayClose) {
            event->ignore();
            return;
        }
    }
    // Reset here so the next ordinary close asks again.
    CloseAllowed = false;
    // Passing on to the base accepts the event and emits `closing`.
    TWizardDlg::closeEvent(event);
}

TOutputAllDlg::TOutputAllDlg(QWidget* parent) : TOutputDlg(parent)
{
    setObjectName(QStringLiteral("TOutputAllDlg"));
    // The cast depends on `TOutputDlg` having given `Work` a vertical layout. The set's bar,
    // message and notice are appended below the base's notice.
    auto* layout = static_cast<QVBoxLayout*>(Work->layout());
    auto* progress = new QHBoxLayout;
    auto* bar = Named(new QProgressBar, "pbBatch");
    bar->setTextVisible(false);
    progress->addWidget(bar, 1);
    auto* percent = Named(new QLabel, "lblBatchPercent");
    percent->setMinimumWidth(percent->fontMetrics().horizontalAdvance(QStringLiteral("100 %")) + 8);
    progress->addWidget(percent);
    layout->addLayout(progress);
    layout->addWidget(Named(new QLabel, "lblBatchMessage"));
    auto* notify = Named(new QLabel, "lblBatchNotify");
    notify->setWordWrap(true);
    layout->addWidget(notify);
}

namespace {

// "a;b;\"c;d\"" as a, b, c;d.
QStringList SplitFilters(const QString& text)
{
    QStringList entries;
    QString current;
    bool quoted = false;
    for (const QChar c : text) {
        // Quote marks only toggle grouping and are dropped from the result. Example:
        // `*.csv;"a;b";;*.txt` gives "*.csv", "a;b", "", "*.txt". An empty piece between two
        // separators is kept, but a trailing separator adds nothing, and empty text gives an empty
        // list.
        if (c == '"')
            quoted = !quoted;
        else if (c == ';' && !quoted) {
            entries << current;
            current.clear();
        } else
            current += c;
    }
    if (!current.isEmpty())
        entries << current;
    return entries;
}

} // namespace

TOpenFolderDlg::TOpenFolderDlg(const QString& filters, QWidget* parent) : TWizardDlg(parent)
{
    setObjectName(QStringLiteral("TOpenFolderDlg"));
    auto* layout = new QVBoxLayout(Work);
    auto* form = new QFormLayout;
    auto* edtDataFolder = Named(new QLineEdit, "edtDataFolder");
    form->addRow(Label(QStringLiteral("&Data Folder"), edtDataFolder), FolderEdit(edtDataFolder, "btnDataFolder"));
    auto* cbbFilter = Named(new QComboBox, "cbbFilter");
    // Editable, so the user may type a mask that isn't in the list.
    cbbFilter->setEditable(true);
    // Entries keep the order in which they appear in `filters`, and the first one is selected.
    cbbFilter->addItems(SplitFilters(filters));
    cbbFilter->setCurrentIndex(0);
    form->addRow(Label(QStringLiteral("&Filter"), cbbFilter), cbbFilter);
    form->addRow(Named(new QCheckBox(QStringLiteral("&Recursive Folders")), "chkRecursive"));
    auto* previewRow = new QHBoxLayout;
    previewRow->addWidget(Named(new QPushButton(QStringLiteral("&Preview")), "btnPreview"));
    auto* hint = Named(new QLabel, "hintPreview");
    hint->setStyleSheet(QStringLiteral("QLabel { background: #ffffe1; border: 1px solid #999; padding: 2px; }"));
    previewRow->addWidget(hint);
    previewRow->addStretch(1);
    form->addRow(previewRow);
    form->addRow(Named(new QLabel, "lblFileCount"));
    form->addRow(Named(new QLabel, "lblFirstFile"));
    auto* nameColumn = Named(new QCheckBox(QStringLiteral("FileName As &Column")), "chkFileNameAsColumn");
    auto* withoutExt = Named(new QCheckBox(QStringLiteral("Without File &Ext")), "chkWithoutExt");
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameColumn);
    nameRow->addWidget(withoutExt);
    nameRow->addStretch(1);
    form->addRow(nameRow);
    form->addRow(
        Named(new QCheckBox(QStringLiteral("After Converting, &move successful files to another folder")), "chkMoveFiles"));
    auto* edtMoveToFolder = Named(new QLineEdit, "edtMoveToFolder");
    auto* lblMoveToFolder = Named(Label(QStringLiteral("Move &To Folder"), edtMoveToFolder), "lblMoveToFolder");
    form->addRow(lblMoveToFolder, FolderEdit(edtMoveToFolder, "btnMoveToFolder"));
    layout->addLayout(form);
    layout->addStretch(1);
}

// ---- source type

TSelectSourceFileTypeDlg::TSelectSourceFileTypeDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TSelectSourceFileTypeDlg"));
    setWindowTitle(QStringLiteral("Select Convert Type"));
    auto* layout = new QVBoxLayout(this);
    auto* from = Named(new QGroupBox(QStringLiteral("From")), "rgFrom");
    auto* fromLayout = new QVBoxLayout(from);
    auto* file = Named(new QRadioButton(QStringLiteral("&File")), "rbFile");
    auto* url = Named(new QRadioButton(QStringLiteral("&Url")), "rbUrl");
    // File is checked by default. The two radio buttons share a parent, which makes them mutually
    // exclusive.
    file->setChecked(true);
    fromLayout->addWidget(file);
    fromLayout->addWidget(url);
    layout->addWidget(from);
    auto* format = Named(new QGroupBox(QStringLiteral("Format")), "rgFormat");
    auto* formatLayout = new QVBoxLayout(format);
    for (const char* name : {"TXT", "CSV", "TSV", "Excel", "XML", "JSON"})
        formatLayout->addWidget(new QRadioButton(QString::fromLatin1(name)));
    // The format group is built but hidden, and its buttons have no object names.
    format->hide();
    layout->addWidget(format);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString TSelectSourceFileTypeDlg::StoreKind() const
{
    // Any state other than Url checked, File included, answers "File".
    return findChild<QRadioButton*>(QStringLiteral("rbUrl"))->isChecked() ? QStringLiteral("Url")
                                                                            : QStringLiteral("File");
}

} // namespace tarnwick
