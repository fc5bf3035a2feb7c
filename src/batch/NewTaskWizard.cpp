/*
 * Builds the two-page wizard that describes a scheduled task. The first page takes the task name
 * and the program to run. The second page offers a schedule kind through radio buttons, and each
 * kind has its own page in a stacked widget. Each button's id in the group equals its stack page
 * index, so toggling a button shows its page. Schedule reads the checked kind's controls into a
 * TTaskSchedule, and validateCurrentPage uses it to refuse a bad schedule before the wizard moves
 * on or finishes.
 */
#include "batch/NewTaskWizard.h"

#include "batch/core/BatchOptions.h"
#include "ui/framework/MessageService.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarnwick {

namespace {

const QString kTitle = QStringLiteral("Scheduled task wizard");
// Indexed by weekday number with Sunday as 0; Schedule passes these same indexes to
// TTaskSchedule::Weekly.
const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Sets the object name and returns the widget, so that a widget can be created and named in one
// expression.
template <class T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QTimeEdit* NewTimeEdit(QWidget* parent, const char* name)
{
    // Defaults to 08:00, shown in 24-hour hours and minutes.
    auto* edit = Named(new QTimeEdit(QTime(8, 0), parent), name);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    return edit;
}

// A page of the stack: its controls in a form, topped so that they do not float.
QWidget* NewStackPage(QStackedWidget* stack, const std::vector<std::pair<QString, QWidget*>>& rows)
{
    auto* page = new QWidget(stack);
    auto* form = new QFormLayout(page);
    form->setContentsMargins(0, 0, 0, 0);
    for (const auto& [caption, field] : rows) {
        // The fields were created with the wizard page as parent and are moved onto this stack
        // page.
        field->setParent(page);
        // With an empty caption the widget fills the row alone, as the cron help text does.
        if (caption.isEmpty()) {
            form->addRow(field);
        } else {
            auto* label = new QLabel(caption, page);
            label->setBuddy(field);
            form->addRow(label, field);
        }
    }
    // Pages are appended in call order, so the order of the NewStackPage calls below sets each
    // kind's stack index.
    stack->addWidget(page);
    return page;
}

} // namespace

TNewTaskWizard::TNewTaskWizard(QWidget* parent) : QWizard(parent)
{
    setObjectName(QStringLiteral("NewTaskWizard"));
    setWindowTitle(kTitle);
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage);
    addPage(CreateTaskPage());
    addPage(CreateSchedulePage());
}

QWizardPage* TNewTaskWizard::CreateTaskPage()
{
    auto* page = Named(new QWizardPage(this), "pgTask");
    page->setTitle(QStringLiteral("The task"));
    page->setSubTitle(QStringLiteral("Name the task and the program it runs."));
    auto* grid = new QGridLayout(page);
    edtTaskName = Named(new QLineEdit(page), "edtTaskName");
    edtTaskName->setMinimumWidth(edtTaskName->fontMetrics().averageCharWidth() * 48);
    auto* nameLabel = Named(new QLabel(QStringLiteral("Task n&ame"), page), "lblTaskName");
    nameLabel->setBuddy(edtTaskName);
    edtProgram = Named(new QLineEdit(page), "edtProgram");
    auto* programLabel = Named(new QLabel(QStringLiteral("&Program to run"), page), "lblProgram");
    programLabel->setBuddy(edtProgram);
    auto* browse = Named(new QToolButton(page), "btnProgramBrowse");
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(QStringLiteral("Browse"));
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Program to run"),
                                                          QFileInfo(edtProgram->text()).absolutePath(),
                                                          QStringLiteral("Shell scripts (*.sh);;All files (*)"));
        if (!file.isEmpty())
            SetProgram(file);
    });
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(edtTaskName, 0, 1, 1, 2);
    grid->addWidget(programLabel, 1, 0);
    grid->addWidget(edtProgram, 1, 1);
    grid->addWidget(browse, 1, 2);
    // The stretch row below the fields keeps them at the top of the page.
    grid->setRowStretch(2, 1);
    return page;
}

QWizardPage* TNewTaskWizard::CreateSchedulePage()
{
    auto* page = Named(new QWizardPage(this), "pgSchedule");
    page->setTitle(QStringLiteral("The schedule"));
    page->setSubTitle(QStringLiteral("Choose when the task runs."));
    auto* layout = new QHBoxLayout(page);
    auto* kinds = new QVBoxLayout;
    auto* group = new QButtonGroup(page);
    const auto kind = [&](const char* name, const QString& caption) {
        auto* button = Named(new QRadioButton(caption, page), name);
        // Each button's id is the number of buttons already in the group, so the ids run 0 to 5 in
        // creation order, the same order in which the stack pages are made below.
        group->addButton(button, group->buttons().size());
        kinds->addWidget(button);
        return button;
    };
    rbOnce = kind("rbOnce", QStringLiteral("&Once"));
    rbDaily = kind("rbDaily", QStringLiteral("&Daily"));
    rbWeekly = kind("rbWeekly", QStringLiteral("&Weekly"));
    rbMonthly = kind("rbMonthly", QStringLiteral("&Monthly"));
    rbEveryMinutes = kind("rbEveryMinutes", QStringLiteral("Every N m&inutes"));
    rbCron = kind("rbCron", QStringLiteral("C&ron expression"));
    kinds->addStretch(1);
    layout->addLayout(kinds);

    stkSchedule = Named(new QStackedWidget(page), "stkSchedule");
    // The Once page starts at the top of the hour one hour from now: at 14:25 it shows 15:00, and
    // at 23:40 it shows 00:00 on the next day.
    const QDateTime inAnHour = QDateTime::currentDateTime().addSecs(3600);
    dteOnce = Named(new QDateTimeEdit(QDateTime(inAnHour.date(), QTime(inAnHour.time().hour(), 0)), page), "dteOnce");
    dteOnce->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    dteOnce->setCalendarPopup(true);
    NewStackPage(stkSchedule, {{QStringLiteral("&At"), dteOnce}});
    tmeDaily = NewTimeEdit(page, "tmeDaily");
    NewStackPage(stkSchedule, {{QStringLiteral("&At"), tmeDaily}});
    tmeWeekly = NewTimeEdit(page, "tmeWeekly");
    auto* days = Named(new QWidget(page), "pnlDays");
    auto* dayGrid = new QGridLayout(days);
    dayGrid->setContentsMargins(0, 0, 0, 0);
    // Monday first, as the week is usually read, and made in that order for the tab order.
    for (int shown = 0; shown < 7; ++shown) {
        // shown 0 gives day 1 (Monday) and shown 6 gives day 0 (Sunday), so Sunday comes last. The
        // boxes fill a two-column grid row by row, which leaves Sunday alone in the fourth row.
        const int day = (shown + 1) % 7;
        cbDays[day] = new QCheckBox(QString::fromLatin1(kDayNames[day]), days);
        cbDays[day]->setObjectName(QStringLiteral("cb%1").arg(QLatin1String(kDayNames[day])));
        // Monday to Friday start checked.
        cbDays[day]->setChecked(day >= 1 && day <= 5);
        dayGrid->addWidget(cbDays[day], shown / 2, shown % 2);
    }
    NewStackPage(stkSchedule, {{QStringLiteral("&At"), tmeWeekly}, {QStringLiteral("On"), days}});
    speDayOfMonth = Named(new QSpinBox(page), "speDayOfMonth");
    // The spin box allows 1 to 31 whatever the month.
    speDayOfMonth->setRange(1, 31);
    tmeMonthly = NewTimeEdit(page, "tmeMonthly");
    NewStackPage(stkSchedule, {{QStringLiteral("Da&y of the month"), speDayOfMonth}, {QStringLiteral("&At"), tmeMonthly}});
    speMinutes = Named(new QSpinBox(page), "speMinutes");
    // Allows 1 to 1440 minutes, that is, at most one day between runs, and starts at 60.
    speMinutes->setRange(1, 1440);
    speMinutes->setValue(60);
    speMinutes->setSuffix(QStringLiteral(" minutes"));
    NewStackPage(stkSchedule, {{QStringLiteral("&Every"), speMinutes}});
    edtCron = Named(new QLineEdit(page), "edtCron");
    edtCron->setPlaceholderText(QStringLiteral("minute hour day month weekday"));
    auto* cronHelp = new QLabel(QStringLiteral("Five fields, for example \"30 2 * * 1-5\" for 02:30 on working days."), page);
    cronHelp->setWordWrap(true);
    NewStackPage(stkSchedule, {{QStringLiteral("E&xpression"), edtCron}, {QString(), cronHelp}});
    layout->addWidget(stkSchedule, 1);

    // idToggled fires for both the button being unchecked and the one being checked; only the
    // checked one selects the page.
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            stkSchedule->setCurrentIndex(id);
    });
    // Checked after the connection exists, so the Daily page (index 1) is shown; otherwise the
    // stack would show its first page.
    rbDaily->setChecked(true);
    return page;
}

void TNewTaskWizard::SetProgram(const QString& program)
{
    edtProgram->setText(program);
    // Only an empty name is filled, so a name the user typed survives choosing another program.
    // completeBaseName drops only the last suffix, so run.batch.sh gives run.batch.
    if (edtTaskName->text().isEmpty())
        edtTaskName->setText(QFileInfo(program).completeBaseName());
}

// Surrounding spaces are dropped, so a name of blanks counts as empty in validateCurrentPage.
QString TNewTaskWizard::TaskName() const { return edtTaskName->text().trimmed(); }

QString TNewTaskWizard::Program() const { return edtProgram->text(); }

TTaskSchedule TNewTaskWizard::Schedule() const
{
    // Only hour and minute are taken; the HH:mm editors show no seconds.
    const auto clock = [](const QTimeEdit* edit) { return std::pair(edit->time().hour(), edit->time().minute()); };
    if (rbOnce->isChecked()) {
        const QDateTime at = dteOnce->dateTime();
        return TTaskSchedule::Once(at.date().year(), at.date().month(), at.date().day(), at.time().hour(),
                                   at.time().minute());
    }
    if (rbDaily->isChecked()) {
        const auto [hour, minute] = clock(tmeDaily);
        return TTaskSchedule::Daily(hour, minute);
    }
    if (rbWeekly->isChecked()) {
        std::vector<int> days;
        // Days are collected from Sunday (0) to Saturday (6) whatever the display order; with none
        // checked the list is empty.
        for (int day = 0; day < 7; ++day)
            if (cbDays[day]->isChecked())
                days.push_back(day);
        const auto [hour, minute] = clock(tmeWeekly);
        return TTaskSchedule::Weekly(days, hour, minute);
    }
    if (rbMonthly->isChecked()) {
        const auto [hour, minute] = clock(tmeMonthly);
        return TTaskSchedule::Monthly(speDayOfMonth->value(), hour, minute);
    }
    if (rbEveryMinutes->isChecked())
        return TTaskSchedule::EveryMinutes(speMinutes->value());
    // Cron is the fallback when no other kind is checked, and its text is passed as it stands, an
    // empty field included.
    return TTaskSchedule::Cron(edtCron->text().toStdString());
}

bool TNewTaskWizard::validateCurrentPage()
{
    QString problem;
    // The task page is told apart by its object name; any other page is the schedule page.
    if (currentPage()->objectName() == QLatin1String("pgTask")) {
        if (TaskName().isEmpty())
            problem = QStringLiteral("Please enter a task name.");
        else if (HasLineBreak(TaskName().toStdString()))
            problem = QStringLiteral("The task name must not contain a line break.");
        else if (Program().isEmpty())
            problem = QStringLiteral("Please enter the program to run.");
        else if (HasLineBreak(Program().toStdString()))
            problem = QStringLiteral("The program path must not contain a line break.");
    } else if (rbOnce->isChecked() && dteOnce->dateTime() <= QDateTime::currentDateTime()) {
        // A Once time that is now or already past is refused here, before Schedule is tried.
        problem = QStringLiteral("Please enter a time in the future.");
    } else {
        try {
            // The result is discarded; only an exception from building the schedule counts as a
            // problem, and its message is shown.
            Schedule();
        } catch (const std::exception& error) {
            problem = QString::fromStdString(error.what());
        }
    }
    if (problem.isEmpty())
        return QWizard::validateCurrentPage();
    Messages().Information(this, kTitle, problem);
    return false;
}

} // namespace tarnwick
