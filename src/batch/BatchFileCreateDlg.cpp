/*
 * Builds and runs the batch file dialog. It has three file rows (session, log and script), each
 * with a browse button, then an empty panel that the logon subclass fills with one framed panel
 * per database side, then the OK, schedule and cancel buttons. Both action buttons go through
 * WriteFiles, which copies the fields into the options, checks them and writes the script. OK then
 * shows the script with the desktop handler, while scheduling opens a task list dialog whose end
 * closes this one. Created_ records whether a script was written, and Execute returns it.
 */
#include "batch/BatchFileCreateDlg.h"

#include "batch/TaskListDlg.h"
#include "connection/LogonOption.h"
#include "ui/framework/MessageService.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace tarnwick {

namespace {

const QString kTitle = QStringLiteral("Create Batch File");

// Gives the folder the browse dialog starts in. An empty field gives an empty string, and
// QFileInfo resolves a relative name against the current directory.
QString FolderOf(const QLineEdit* field)
{
    const QString text = field->text();
    return text.isEmpty() ? QString() : QFileInfo(text).absolutePath();
}

// A file name field with its label and browse button in one row of the grid.
QLineEdit* AddFileRow(QGridLayout* grid, int row, const char* name, const QString& caption, QLabel** labelOut,
                      QWidget* parent, const std::function<void(QLineEdit*)>& browse)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QStringLiteral("lbl%1").arg(QLatin1String(name)));
    auto* field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("edt%1").arg(QLatin1String(name)));
    // About 56 average characters wide, so that typical paths fit without the dialog growing.
    field->setMinimumWidth(field->fontMetrics().averageCharWidth() * 56);
    label->setBuddy(field);
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("btn%1Browse").arg(QLatin1String(name)));
    button->setText(QStringLiteral("..."));
    button->setToolTip(QStringLiteral("Browse"));
    // The lambda holds copies of browse and field, and parent is the context object, so the
    // connection ends when parent is destroyed.
    QObject::connect(button, &QToolButton::clicked, parent, [browse, field] { browse(field); });
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    grid->addWidget(button, row, 2);
    // labelOut may be null when the caller does not keep the label; only the session row keeps it.
    if (labelOut)
        *labelOut = label;
    return field;
}

// A framed panel with the database type over its logon parameters.
QFrame* AddDatabasePanel(QVBoxLayout* layout, const char* name, QLabel*& typeLabel, QLabel*& optionLabel,
                         QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("pnl%1").arg(QLatin1String(name)));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* inner = new QVBoxLayout(panel);
    typeLabel = new QLabel(panel);
    typeLabel->setObjectName(QStringLiteral("lbl%1Type").arg(QLatin1String(name)));
    QFont bold = typeLabel->font();
    bold.setBold(true);
    typeLabel->setFont(bold);
    optionLabel = new QLabel(panel);
    optionLabel->setObjectName(QStringLiteral("lbl%1OptionString").arg(QLatin1String(name)));
    optionLabel->setWordWrap(true);
    // Selectable so that the logon parameters can be copied, and word-wrapped so that long
    // parameter strings make the panel taller rather than wider.
    optionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    inner->addWidget(typeLabel);
    inner->addWidget(optionLabel);
    layout->addWidget(panel);
    return panel;
}

} // namespace

TBatchFileCreateDlg::TBatchFileCreateDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BatchFileCreateDlg"));
    setWindowTitle(kTitle);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Picking a session file here overwrites the log and batch names with derived ones. Typing a
    // name only fills them when both are still empty (see the editingFinished handler below).
    edtSessionFile = AddFileRow(grid, 0, "SessionFile", QStringLiteral("&Session File"), &lblSessionFile, this,
                                [this](QLineEdit* field) {
                                    const QString file = QFileDialog::getOpenFileName(
                                        this, QStringLiteral("Session File"), FolderOf(field),
                                        QStringLiteral("Session files (*.jif *.jin);;All files (*)"));
                                    if (!file.isEmpty())
                                        SetSessionFile(file.toStdString());
                                });
    // Starts from the current text, so an existing name preselects its folder and file.
    edtLogFile = AddFileRow(grid, 1, "LogFile", QStringLiteral("&Log File"), nullptr, this, [this](QLineEdit* field) {
        const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Log File"), field->text(),
                                                          QStringLiteral("Log files (*.log);;All files (*)"));
        if (!file.isEmpty())
            field->setText(file);
    });
    edtBatchFile = AddFileRow(grid, 2, "BatchFile", QStringLiteral("&Batch File"), nullptr, this, [this](QLineEdit* field) {
        // Uses a QFileDialog object rather than the static call so that setDefaultSuffix can
        // append .sh when the user types a name without one.
        QFileDialog dialog(this, QStringLiteral("Batch File"), field->text(), QStringLiteral("Shell scripts (*.sh)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("sh"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            field->setText(dialog.selectedFiles().first());
    });
    // A session file typed in gives the other two names when they are still empty.
    connect(edtSessionFile, &QLineEdit::editingFinished, this, [this] {
        if (!edtSessionFile->text().isEmpty() && edtLogFile->text().isEmpty() && edtBatchFile->text().isEmpty())
            DeriveFileNames();
    });
    layout->addLayout(grid);

    // Stays empty here; TLogonBatchFileCreateDlg gives it a layout holding the database panels.
    pnlExtra = new QWidget(this);
    pnlExtra->setObjectName(QStringLiteral("pnlDatabases"));
    layout->addWidget(pnlExtra);

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("pnlButtons"));
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnScheduleTask = buttons->addButton(QStringLiteral("Create && Schedule Task"), QDialogButtonBox::ActionRole);
    btnScheduleTask->setObjectName(QStringLiteral("btnScheduleTask"));
    btnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOK->setDefault(true);
    layout->addWidget(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TBatchFileCreateDlg::OkClicked);
    connect(btnScheduleTask, &QPushButton::clicked, this, &TBatchFileCreateDlg::ScheduleClicked);
    // Cancel goes through the reject override, which clears Created_.
    connect(btnCancel, &QPushButton::clicked, this, &TBatchFileCreateDlg::reject);
}

void TBatchFileCreateDlg::SetSessionFile(const std::string& fileName)
{
    edtSessionFile->setText(QString::fromStdString(fileName));
    DeriveFileNames();
}

void TBatchFileCreateDlg::DeriveFileNames()
{
    std::string logFile, batchFile;
    // The qualified call reaches the free function that computes both names from the session file,
    // not this member, which would otherwise call itself.
    tarnwick::DeriveFileNames(edtSessionFile->text().toStdString(), logFile, batchFile);
    edtLogFile->setText(QString::fromStdString(logFile));
    edtBatchFile->setText(QString::fromStdString(batchFile));
}

void TBatchFileCreateDlg::Place()
{
    // Prepare fills the labels first so that adjustSize measures their final text.
    Prepare();
    // Fixed at the size its contents ask for, the wrapped logon text included.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    adjustSize();
    setFixedSize(size());
    // Centres the dialog on the parent's screen when there is a parent and on its own screen
    // otherwise; with no screen the dialog is not moved.
    if (const QScreen* where = parentWidget() ? parentWidget()->screen() : screen())
        move(where->availableGeometry().center() - rect().center());
}

bool TBatchFileCreateDlg::Execute()
{
    Place();
    // Blocks until accept or reject. Created_ has then been set by OkClicked or by the task list's
    // finished handler, or cleared by reject.
    exec();
    return Created_;
}

void TBatchFileCreateDlg::Open()
{
    Place();
    // open is window-modal and returns at once; the outcome is read later through Created or the
    // finished signal.
    open();
}

void TBatchFileCreateDlg::reject()
{
    Created_ = false;
    QDialog::reject();
}

bool TBatchFileCreateDlg::WriteFiles()
{
    TBatchOptions& options = Options();
    options.SessionFile = edtSessionFile->text().toStdString();
    options.LogFile = edtLogFile->text().toStdString();
    options.BatchFile = edtBatchFile->text().toStdString();
    // Check fills ErrorMessage on failure, and the dialog stays open so the user can correct the
    // fields.
    if (!options.Check()) {
        Messages().Information(this, kTitle, QString::fromStdString(options.ErrorMessage));
        return false;
    }
    try {
        // CreateBatchFile may throw; its message is then shown as an error and the dialog stays
        // open.
        options.CreateBatchFile();
    } catch (const std::exception& error) {
        Messages().Error(this, kTitle, QString::fromStdString(error.what()));
        return false;
    }
    return true;
}

void TBatchFileCreateDlg::OkClicked()
{
    if (!WriteFiles())
        return;
    const QString batchFile = QString::fromStdString(Options().BatchFile);
    Messages().Information(this, kTitle, "File " + batchFile + " Created.");
    // Set before the viewer is started, so a viewer that fails to start still leaves the script
    // counted as created.
    Created_ = true;
    if (!OpenWithDesktop(batchFile))
        Messages().Information(this, kTitle, "There is no program to show " + batchFile + ".");
    accept();
}

void TBatchFileCreateDlg::ScheduleClicked()
{
    if (!WriteFiles())
        return;
    // The task list is made once per dialog and reused on later clicks. If its constructor throws,
    // TaskList stays null and the next click tries again.
    if (!TaskList) {
        try {
            TaskList = new TTaskListDlg(this);
        } catch (const std::exception& error) {
            Messages().Error(this, kTitle, QString::fromStdString(error.what()));
            return;
        }
        // However the task list closes, the script already exists, so this dialog then closes as
        // created.
        connect(TaskList, &QDialog::finished, this, [this] {
            Created_ = true;
            accept();
        });
    }
    // open returns at once, so Refresh and NewTask run while the task list is already showing.
    TaskList->open();
    TaskList->Refresh();
    TaskList->NewTask(QString::fromStdString(Options().BatchFile));
}

TLogonBatchFileCreateDlg::TLogonBatchFileCreateDlg(TLogonOption* source, TLogonOption* dest, QWidget* parent)
    : TBatchFileCreateDlg(parent)
{
    Options_.SourceLogonOption = source;
    Options_.DestLogonOption = dest;
    // With the margins removed, the panels line up with the file rows above.
    auto* panels = new QVBoxLayout(pnlExtra);
    panels->setContentsMargins(0, 0, 0, 0);
    // A side without a database shows no panel; its labels stay empty.
    AddDatabasePanel(panels, "SourceDB", lblSourceDBType, lblSourceDBOptionString, pnlExtra)->setVisible(source);
    AddDatabasePanel(panels, "DestDB", lblDestDBType, lblDestDBOptionString, pnlExtra)->setVisible(dest);
}

void TLogonBatchFileCreateDlg::Prepare()
{
    const auto fill = [](const TLogonOption* option, const char* role, QLabel* typeLabel, QLabel* optionLabel) {
        // An empty type name leaves the type label blank rather than showing the role suffix
        // alone.
        const std::string type = option ? option->GetDBTypeName() : std::string();
        typeLabel->setText(type.empty() ? QString() : QString::fromStdString(type) + role);
        // The command line parameters are shown with the password masked.
        optionLabel->setText(option ? QString::fromStdString(MaskPassword(option->GetCmdLineParams())) : QString());
    };
    fill(Options_.SourceLogonOption, " (Source DB)", lblSourceDBType, lblSourceDBOptionString);
    fill(Options_.DestLogonOption, " (Target DB)", lblDestDBType, lblDestDBOptionString);
}

TLogonBatchFileCreateDlg* OpenBatchFileDialog(QWidget* parent, TLogonOption* source, TLogonOption* dest,
                                              const std::string& sessionFile)
{
    auto* dialog = new TLogonBatchFileCreateDlg(source, dest, parent);
    // The dialog is deleted when it closes, so the returned pointer must not be used after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Set before Open, so the dialog opens with the derived log and batch names already filled in.
    if (!sessionFile.empty())
        dialog->SetSessionFile(sessionFile);
    dialog->Open();
    return dialog;
}

bool OpenWithDesktop(const QString& fileName)
{
    // startDetached runs xdg-open as an independent process and reports only whether it started,
    // not whether the file could be shown.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {fileName});
}

} // namespace tarnwick
