#pragma once
// The task list window ("Task Scheduler"): the scheduled tasks this program
// made in the user's crontab, with their schedule, next and last run and the
// status of the last run. The crontab is read and written on a worker thread,
// one call at a time: changes asked for meanwhile wait their turn.
#include "batch/core/CrontabStore.h"

#include <QDialog>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace tarnwick {

class TBackgroundWork;

class TTaskListDlg : public QDialog {
    Q_OBJECT
public:
    // The tasks' status and output files live in `statusFolder` (the app-data
    // folder's when empty); throws when that folder cannot be made.
    explicit TTaskListDlg(QWidget* parent = nullptr, const std::string& statusFolder = {});
    ~TTaskListDlg() override;

    // Reads the crontab and the tasks' status again.
    void Refresh();
    // Opens the new-task wizard over the list with the program filled in; the
    // task is added when the wizard is completed.
    void NewTask(const QString& program = {});
    // Starts the selected tasks at once, detached, as a scheduled run would.
    void RunSelected();
    // Deletes the selected tasks after a question.
    void DeleteSelected();
    void ShowProperties();
    // Closing waits for the changes still queued (a task just made in the
    // wizard): they are the user's, and the list's worker applies them.
    void done(int result) override;

    // The row's columns.
    enum { ColName, ColSchedule, ColNextRun, ColLastRun, ColStatus, ColCreator, ColumnCount };

signals:
    // A refresh has filled the list (or failed, after its message).
    void refreshed();

private:
    struct TRow {
        TScheduledTask Task;
        std::optional<std::time_t> NextRun;
        TTaskRunStatus LastRun;
    };

    void Fill(const std::vector<TRow>& rows);
    void UpdateButtons();
    std::vector<const TRow*> SelectedRows() const;
    // Runs the job on the worker after what runs there now, then refreshes; an
    // error is shown first.
    void Change(std::function<void()> job);
    // Starts the next change, or a refresh asked for meanwhile, when the worker is free.
    void RunPending();

    TCrontabStore Store;
    TBackgroundWork* Work;
    std::vector<TRow> Rows;
    std::deque<std::function<void()>> PendingChanges;
    bool RefreshPending = false;
    std::optional<int> CloseResult;   // closing, once the queued changes are applied
    QLabel* lblHeading = nullptr;
    QTreeWidget* lvTasks = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnProperties = nullptr;
    QPushButton* btnNewTask = nullptr;
    QPushButton* btnRun = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClose = nullptr;
};

// The folder of the tasks' status and output files in the app-data folder.
std::string TaskStatusFolder();

// The main window's "Scheduled Tasks": a new task list window, opened
// window-modally and filled, freed when it closes.
TTaskListDlg* OpenTaskList(QWidget* parent);

// The status of a task's last run as the list shows it (empty when it never ran).
QString RunStatusText(const TTaskRunStatus& status);

} // namespace tarnwick
