/*
 * Builds the task list window and sends every crontab read and change through one background
 * worker. Refresh reads the tasks and their next and last runs into a shared row vector; Fill then
 * copies it into Rows and rebuilds the tree, keeping the selection by task id. Changes from the
 * wizard or from Delete are queued in PendingChanges, and RunPending starts one whenever the
 * worker is idle. The worker's busyChanged(false) calls RunPending again, so changes run one after
 * another. A refresh asked for meanwhile, or a close held in CloseResult, happens only after the
 * queue drains. SelectedRows maps tree items to Rows by position, so both must keep the same
 * order.
 */
#include "batch/TaskListDlg.h"

#include "batch/NewTaskWizard.h"
#include "log/Log.h"
#include "ui/framework/BackgroundWork.h"
#include "ui/framework/MessageService.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QSysInfo>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace tarnwick {

namespace {

// Used both as the window title and as the caption of every message box this window shows.
const QString kTitle = QStringLiteral("Task Scheduler");

// An empty value means no run is known or due and shows as "Never"; otherwise the time is local,
// to the minute, year first.
QString TimeText(const std::optional<std::time_t>& when)
{
    if (!when)
        return QStringLiteral("Never");
    return QDateTime::fromSecsSinceEpoch(*when).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Auto-default is off so that a focused button does not take Enter; only Properties, made the
    // default below, does.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// With no last run the status column is empty. Exit codes 0 to 2 map as the comment below says;
// any other code keeps its number in the text, so 127 gives "Failed (exit code 127)".
QString RunStatusText(const TTaskRunStatus& status)
{
    if (!status.LastRun)
        return {};
    // The program's exit codes: 0 all loaded, 1 partly, 2 failed; anything else
    // is the shell's (a program that could not start, a signal).
    switch (status.ExitCode) {
    case 0:
        return QStringLiteral("Succeeded");
    case 1:
        return QStringLiteral("Partly");
    case 2:
        return QStringLiteral("Failed");
    default:
        return QStringLiteral("Failed (exit code %1)").arg(status.ExitCode);
    }
}

// Joins "tasks" to the app-data folder's path as given; no separator is added here.
std::string TaskStatusFolder() { return GetAppDataFolder("Tarnwick") + "tasks"; }

// An empty statusFolder falls back to TaskStatusFolder(). Store is declared and built before Work
// and before any widget, so a folder that cannot be made throws before the window is laid out.
TTaskListDlg::TTaskListDlg(QWidget* parent, const std::string& statusFolder)
    : QDialog(parent), Store(statusFolder.empty() ? TaskStatusFolder() : statusFolder), Work(new TBackgroundWork(this))
{
    setObjectName(QStringLiteral("TaskListDlg"));
    setWindowTitle(kTitle);
    auto* layout = new QVBoxLayout(this);
    lblHeading = new QLabel(" Scheduled tasks on " + QSysInfo::machineHostName(), this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    QFont bigger = lblHeading->font();
    bigger.setBold(true);
    lblHeading->setFont(bigger);
    layout->addWidget(lblHeading);

    lvTasks = new QTreeWidget(this);
    lvTasks->setObjectName(QStringLiteral("lvTasks"));
    lvTasks->setRootIsDecorated(false);
    lvTasks->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvTasks->setAllColumnsShowFocus(true);
    lvTasks->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Schedule"), QStringLiteral("Next Run Time"),
                              QStringLiteral("Last Run Time"), QStringLiteral("Status"), QStringLiteral("Creator")});
    lvTasks->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lvTasks->header()->setStretchLastSection(true);
    // The minimum size scales with the font: about 110 average characters wide and 12 lines tall.
    lvTasks->setMinimumSize(lvTasks->fontMetrics().averageCharWidth() * 110, lvTasks->fontMetrics().height() * 12);
    layout->addWidget(lvTasks, 1);

    auto* buttons = new QHBoxLayout;
    btnRefresh = NewButton(this, "btnRefresh", QStringLiteral("&Refresh"));
    btnProperties = NewButton(this, "btnProperties", QStringLiteral("&Properties"));
    btnNewTask = NewButton(this, "btnNewTask", QStringLiteral("&New Task"));
    btnRun = NewButton(this, "btnRun", QStringLiteral("R&un"));
    btnDelete = NewButton(this, "btnDelete", QStringLiteral("&Delete"));
    btnClose = NewButton(this, "btnClose", QStringLiteral("&Close"));
    for (QPushButton* button : {btnRefresh, btnProperties, btnNewTask, btnRun, btnDelete})
        buttons->addWidget(button);
    buttons->addStretch(1);
    // After the stretch, Close sits apart at the right end of the button row.
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    // Enter opens the selected task; Escape closes.
    btnProperties->setDefault(true);

    connect(btnRefresh, &QPushButton::clicked, this, &TTaskListDlg::Refresh);
    connect(btnProperties, &QPushButton::clicked, this, &TTaskListDlg::ShowProperties);
    connect(btnNewTask, &QPushButton::clicked, this, [this] { NewTask(); });
    connect(btnRun, &QPushButton::clicked, this, &TTaskListDlg::RunSelected);
    connect(btnDelete, &QPushButton::clicked, this, &TTaskListDlg::DeleteSelected);
    connect(btnClose, &QPushButton::clicked, this, &TTaskListDlg::accept);
    connect(lvTasks, &QTreeWidget::itemDoubleClicked, this, &TTaskListDlg::ShowProperties);
    connect(lvTasks, &QTreeWidget::itemSelectionChanged, this, &TTaskListDlg::UpdateButtons);
    // When the worker goes idle, RunPending is queued rather than called directly, so it runs from
    // the event loop once the worker's current notification has finished; it may then start the
    // next job.
    connect(Work, &TBackgroundWork::busyChanged, this, [this](bool busy) {
        if (!busy)
            QMetaObject::invokeMethod(this, &TTaskListDlg::RunPending, Qt::QueuedConnection);
    });
    // As a widget shortcut, Delete acts only while the tree has focus.
    auto* deleteKey = new QShortcut(QKeySequence::Delete, lvTasks, nullptr, nullptr, Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, &TTaskListDlg::DeleteSelected);
    // The list is empty until the first Refresh fills it, so the selection buttons start disabled.
    UpdateButtons();
    resize(sizeHint());
}

TTaskListDlg::~TTaskListDlg()
{
    // A crontab call still running uses the store: let it end before the store goes.
    delete Work;
    Work = nullptr;
}

void TTaskListDlg::UpdateButtons()
{
    // Changes wait for the worker in turn, so nothing needs to wait for it here.
    const bool selected = !lvTasks->selectedItems().isEmpty();
    btnDelete->setEnabled(selected);
    btnRun->setEnabled(selected);
    btnProperties->setEnabled(selected);
}

void TTaskListDlg::Refresh()
{
    // While the worker runs a change, the refresh is only marked. RunPending starts it once the
    // queue is empty, so the list is not read between two queued changes.
    if (Work->Busy()) {
        RefreshPending = true;
        return;
    }
    RefreshPending = false;
    // The worker lambda fills this vector and the finishing lambda reads it; both hold it through
    // the shared pointer.
    auto rows = std::make_shared<std::vector<TRow>>();
    Work->Start(
        [this, rows](TTaskContext&) {
            // Only the store's reading calls run here; the list waits for `done`.
            const std::time_t now = std::time(nullptr);
            for (TScheduledTask& task : Store.List()) {
                // Each task is moved into its row; NextRun and LastRun then read it from row.Task.
                TRow row{std::move(task), {}, {}};
                row.NextRun = Store.NextRun(row.Task, now);
                row.LastRun = Store.LastRun(row.Task);
                rows->push_back(std::move(row));
            }
        },
        [this, rows](const QString& error) {
            // On error the old rows stay on screen. refreshed is emitted in both cases.
            if (error.isEmpty())
                Fill(*rows);
            else
                Messages().Error(this, kTitle, error);
            emit refreshed();
        });
}

void TTaskListDlg::Fill(const std::vector<TRow>& rows)
{
    // The selection is saved by task id before Rows is replaced, because SelectedRows points into
    // the old Rows and the items are rebuilt. A task removed meanwhile is simply not selected
    // again.
    QStringList selected;
    for (const TRow* row : SelectedRows())
        selected << QString::fromStdString(row->Task.Id);
    Rows = rows;
    lvTasks->clear();
    for (const TRow& row : Rows) {
        auto* item = new QTreeWidgetItem(lvTasks);
        item->setText(ColName, QString::fromStdString(row.Task.Name));
        item->setText(ColSchedule, QString::fromStdString(row.Task.Schedule.Describe()));
        item->setText(ColNextRun, TimeText(row.NextRun));
        item->setText(ColLastRun, TimeText(row.LastRun.LastRun));
        item->setText(ColStatus, RunStatusText(row.LastRun));
        item->setText(ColCreator, QString::fromStdString(row.Task.Creator));
        item->setToolTip(ColName, QString::fromStdString(row.Task.Program));
        item->setSelected(selected.contains(QString::fromStdString(row.Task.Id)));
    }
    // A task stays chosen, so Enter, Run and Delete act at once from the keyboard.
    if (lvTasks->selectedItems().isEmpty() && lvTasks->topLevelItemCount() > 0)
        lvTasks->setCurrentItem(lvTasks->topLevelItem(0));
    UpdateButtons();
}

std::vector<const TTaskListDlg::TRow*> TTaskListDlg::SelectedRows() const
{
    // Item i is matched to Rows[i] by position, which Fill keeps by adding items in Rows' order;
    // the bound on both counts keeps the index inside Rows. The pointers stay valid only until the
    // next Fill replaces Rows.
    std::vector<const TRow*> rows;
    for (int i = 0; i < lvTasks->topLevelItemCount() && i < static_cast<int>(Rows.size()); ++i)
        if (lvTasks->topLevelItem(i)->isSelected())
            rows.push_back(&Rows[i]);
    return rows;
}

void TTaskListDlg::Change(std::function<void()> job)
{
    // The job is always queued first, even when the worker is idle; RunPending decides whether it
    // starts now.
    PendingChanges.push_back(std::move(job));
    RunPending();
}

void TTaskListDlg::RunPending()
{
    // Starts at most one job per call; the next one waits for busyChanged(false).
    if (Work->Busy())
        return;
    if (PendingChanges.empty()) {
        // A held close takes precedence over a pending refresh, since the window is going away.
        if (CloseResult) {
            QDialog::done(*CloseResult);
            return;
        }
        if (RefreshPending)
            Refresh();
        return;
    }
    std::function<void()> job = std::move(PendingChanges.front());
    PendingChanges.pop_front();
    // The finishing callback only marks a refresh. busyChanged(false) then calls RunPending again,
    // which runs the next change or, after the last one, a single refresh. For example, two queued
    // deletes give delete, delete, refresh.
    Work->Start([job = std::move(job)](TTaskContext&) { job(); },
                [this](const QString& error) {
                    if (!error.isEmpty())
                        Messages().Error(this, kTitle, error);
                    RefreshPending = true;
                });
}

// Close, Escape and accept all arrive here. While work is pending, the result is kept and the
// window is disabled so no new change can be queued; RunPending later calls QDialog::done with it.
void TTaskListDlg::done(int result)
{
    if (Work->Busy() || !PendingChanges.empty()) {
        CloseResult = result;
        setEnabled(false);
        return;
    }
    QDialog::done(result);
}

void TTaskListDlg::NewTask(const QString& program)
{
    // open() shows the wizard window-modal over the list, and it deletes itself when closed.
    auto* wizard = new TNewTaskWizard(this);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    wizard->SetProgram(program);
    connect(wizard, &QWizard::accepted, this, [this, wizard] {
        // The values are read in accepted, while the wizard still exists, and copied into the job,
        // because the job may run on the worker after the wizard is gone.
        const std::string name = wizard->TaskName().toStdString();
        const std::string path = wizard->Program().toStdString();
        const TTaskSchedule schedule = wizard->Schedule();
        Change([this, name, schedule, path] { Store.Add(name, schedule, path); });
    });
    wizard->open();
}

void TTaskListDlg::RunSelected()
{
    // Each selected task is started separately. If one fails to start, it is reported and the rest
    // still run.
    for (const TRow* row : SelectedRows()) {
        // As cron runs it: by the shell, from the home folder, its output into the task's file.
        if (!QProcess::startDetached(QStringLiteral("/bin/sh"),
                                     {QStringLiteral("-c"), QString::fromStdString(Store.RunCommand(row->Task))},
                                     QDir::homePath())) {
            Messages().Error(this, kTitle, "The task " + QString::fromStdString(row->Task.Name) + " could not be started.");
            continue;
        }
        // The item is found by comparing addresses with row, since SelectedRows returns pointers
        // into Rows. The "Running" text lasts only until the next Refresh rewrites the column.
        for (int i = 0; i < lvTasks->topLevelItemCount(); ++i)
            if (&Rows[i] == row)
                lvTasks->topLevelItem(i)->setText(ColStatus, QStringLiteral("Running"));
    }
}

void TTaskListDlg::DeleteSelected()
{
    // Ids, not row pointers, go into the job, because a refresh may replace Rows before the worker
    // runs it.
    std::vector<std::string> ids;
    for (const TRow* row : SelectedRows())
        ids.push_back(row->Task.Id);
    if (ids.empty())
        return;
    if (Messages().Question(this, kTitle, QStringLiteral("Are you sure you want to delete the selected task(s)?")) !=
        TMessageAnswer::Yes)
        return;
    Change([this, ids] {
        for (const std::string& id : ids)
            Store.Delete(id);
    });
}

void TTaskListDlg::ShowProperties()
{
    // Shows only the first selected task, read-only, as of the last refresh rather than the
    // crontab's current state.
    const auto rows = SelectedRows();
    if (rows.empty())
        return;
    const TRow& row = *rows.front();
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("TaskPropertiesDlg"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString::fromStdString(row.Task.Name) + " Properties");
    auto* layout = new QVBoxLayout(dialog);
    auto* form = new QFormLayout;
    const auto field = [&](const char* name, const QString& caption, const std::string& value) {
        auto* edit = new QLineEdit(QString::fromStdString(value), dialog);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 60);
        // Putting the cursor at 0 keeps the start of long paths and schedules in view.
        edit->setCursorPosition(0);
        auto* label = new QLabel(caption, dialog);
        label->setBuddy(edit);
        form->addRow(label, edit);
    };
    field("edtName", QStringLiteral("&Name"), row.Task.Name);
    field("edtSchedule", QStringLiteral("&Schedule"), row.Task.Schedule.Describe());
    field("edtProgram", QStringLiteral("&Program"), row.Task.Program);
    field("edtNextRun", QStringLiteral("Ne&xt run time"), TimeText(row.NextRun).toStdString());
    field("edtLastRun", QStringLiteral("&Last run time"), TimeText(row.LastRun.LastRun).toStdString());
    field("edtStatus", QStringLiteral("S&tatus"), RunStatusText(row.LastRun).toStdString());
    // The output file path comes from the store by task id, not from the row.
    field("edtOutputFile", QStringLiteral("&Output"), Store.OutputFile(row.Task.Id));
    field("edtCreator", QStringLiteral("&Creator"), row.Task.Creator);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->open();
}

TTaskListDlg* OpenTaskList(QWidget* parent)
{
    // Refresh is started after open() so the window shows at once and fills when the worker
    // finishes. The returned pointer is valid only until the user closes the window, which deletes
    // it.
    auto* list = new TTaskListDlg(parent);
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->open();
    list->Refresh();
    return list;
}

} // namespace tarnwick
