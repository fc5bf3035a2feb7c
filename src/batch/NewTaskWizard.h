#pragma once
// The new-task wizard ("Scheduled task wizard"): the task's name and program,
// then when it runs: once at a date and time, daily, weekly on chosen days,
// monthly, every N minutes, or a cron expression. It only gathers and checks
// the input; the task list adds the task when the wizard is completed.
#include "batch/core/CrontabStore.h"

#include <QWizard>

class QCheckBox;
class QDateTimeEdit;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;

namespace tarnwick {

class TNewTaskWizard : public QWizard {
    Q_OBJECT
public:
    explicit TNewTaskWizard(QWidget* parent = nullptr);

    void SetProgram(const QString& program);
    QString TaskName() const;
    QString Program() const;
    // The schedule chosen; throws with a message for the user when it is not valid.
    TTaskSchedule Schedule() const;

    bool validateCurrentPage() override;

private:
    QWizardPage* CreateTaskPage();
    QWizardPage* CreateSchedulePage();

    QLineEdit* edtTaskName = nullptr;
    QLineEdit* edtProgram = nullptr;
    QRadioButton* rbOnce = nullptr;
    QRadioButton* rbDaily = nullptr;
    QRadioButton* rbWeekly = nullptr;
    QRadioButton* rbMonthly = nullptr;
    QRadioButton* rbEveryMinutes = nullptr;
    QRadioButton* rbCron = nullptr;
    QStackedWidget* stkSchedule = nullptr;
    QDateTimeEdit* dteOnce = nullptr;
    QTimeEdit* tmeDaily = nullptr;
    QTimeEdit* tmeWeekly = nullptr;
    QCheckBox* cbDays[7] = {};
    QSpinBox* speDayOfMonth = nullptr;
    QTimeEdit* tmeMonthly = nullptr;
    QSpinBox* speMinutes = nullptr;
    QLineEdit* edtCron = nullptr;
};

} // namespace tarnwick
