/*
 * Builds the start page dialog: two wizard links, and two saved-session links that each sit beside
 * a split button whose menu lists recently used session files, plus a checkbox that stores whether
 * the page shows on start. Every action accepts the dialog before it emits its signal, so
 * receivers run with the dialog already closed. A plain link or split-button click sends an empty
 * file name, and a menu entry sends that file's name. The constructor ends by calling Reload,
 * which refills both menus from the recent lists and sets the checkbox from the registry. Reload
 * can be called again later to refresh them. One shared key filter makes every link and split
 * button usable from the keyboard.
 */
#include "ui/main/StartTaskDlg.h"

#include "platform/Registry.h"
#include "session/MruList.h"
#include "ui/main/MainMessages.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// The application's registry key, opened by both setting functions below.
const char* const kTarnwickKey = "Software\\Ovelmark\\Tarnwick";
const char* const kNotShowLaunch = "NotShowLaunch";

// A tool button takes Space only: Enter would run the dialog's default button
// (Close) instead. Enter runs the focused link, and Down or F4 opens the list of
// recent files, so no part of the page needs the mouse.
class TLinkKeys : public QObject {
public:
    using QObject::QObject;

protected:
    // Only key presses on tool buttons are handled. Returning true consumes the key, so the dialog
    // never sees Enter and never runs its default Close button. Down and F4 act only on buttons
    // that have a menu; the links built by NewLink have none, so for them these keys pass on.
    // Every other key, including Space, returns false and gets normal handling.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = qobject_cast<QToolButton*>(watched);
        if (!button || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            button->click();
            return true;
        }
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_F4) && button->menu()) {
            button->showMenu();
            return true;
        }
        return false;
    }
};

} // namespace

// A key that cannot be opened counts as "show". A value that is missing also counts as "show", and
// it is created so that it exists afterwards.
bool TStartPageSetting::ShowOnStart()
{
    TRegistry registry;
    if (!registry.OpenKey(kTarnwickKey, true))
        return true;
    if (!registry.ValueExists(kNotShowLaunch)) {
        try {
            // An empty value is written, which the comparison below also reads as "show".
            registry.WriteString(kNotShowLaunch, "");
        } catch (const std::exception&) {
            // An unwritable registry shows the page, as a missing value does.
        }
        return true;
    }
    // Any stored value except "-1" shows the page; for example "0" and "" both give true.
    return registry.ReadString(kNotShowLaunch) != "-1";
}

// Writes "0" to show and "-1" to hide. Exceptions from the registry reach the caller; the checkbox
// handler in the constructor catches them and shows the message.
void TStartPageSetting::SetShowOnStart(bool show)
{
    TRegistry registry;
    registry.OpenKey(kTarnwickKey, true);
    registry.WriteString(kNotShowLaunch, show ? "0" : "-1");
}

TStartTaskDlg::TStartTaskDlg(QWidget* parent)
    : QDialog(parent), btnRecent1To1(new QToolButton(this)), btnRecentNTo1(new QToolButton(this)),
      chkNotShow(new QCheckBox(QStringLiteral("Do not show on start"), this))
{
    setObjectName(QStringLiteral("StartTaskDlg"));
    setWindowTitle(QStringLiteral("Start a task - Tarnwick"));
    QStyle* look = style();

    auto* wizards = new QGroupBox(QStringLiteral("Wizard Import"), this);
    auto* wizardRows = new QVBoxLayout(wizards);
    QToolButton* lnkWizard1To1 =
        NewLink("lnkWizard1To1", QStringLiteral("Wizard - 1 File To 1 Table"), look->standardIcon(QStyle::SP_FileIcon));
    QToolButton* lnkWizardNTo1 = NewLink("lnkWizardNTo1", QStringLiteral("Wizard - N Files To 1 Table "),
                                         look->standardIcon(QStyle::SP_DirIcon));
    wizardRows->addWidget(lnkWizard1To1);
    wizardRows->addWidget(lnkWizardNTo1);

    auto* sessions = new QGroupBox(QStringLiteral("Open Saved Session"), this);
    auto* sessionRows = new QGridLayout(sessions);
    QToolButton* lnkSession1To1 = NewLink("lnkSession1To1", QStringLiteral("Session - 1 File To 1 Table"),
                                          look->standardIcon(QStyle::SP_DialogOpenButton));
    QToolButton* lnkSessionNTo1 = NewLink("lnkSessionNTo1", QStringLiteral("Session - N Files To 1 Table"),
                                          look->standardIcon(QStyle::SP_DialogOpenButton));
    btnRecent1To1->setObjectName(QStringLiteral("btnRecent1To1"));
    btnRecentNTo1->setObjectName(QStringLiteral("btnRecentNTo1"));
    // MenuButtonPopup splits each button in two: its main part emits clicked, which opens the file
    // dialog, and its arrow opens the menu that FillRecent fills.
    for (QToolButton* button : {btnRecent1To1, btnRecentNTo1}) {
        button->setText(QStringLiteral("..."));
        button->setPopupMode(QToolButton::MenuButtonPopup);
        button->setMenu(new QMenu(button));
    }
    sessionRows->addWidget(lnkSession1To1, 0, 0);
    sessionRows->addWidget(btnRecent1To1, 0, 1);
    sessionRows->addWidget(lnkSessionNTo1, 1, 0);
    sessionRows->addWidget(btnRecentNTo1, 1, 1);
    // Column 0 takes all the extra width, so the links stretch and the "..." buttons stay narrow.
    sessionRows->setColumnStretch(0, 1);

    chkNotShow->setObjectName(QStringLiteral("chkNotShow"));
    auto* btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Close is the default button, so Enter would reach it unless TLinkKeys consumes the key on a
    // focused link first.
    btnClose->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chkNotShow);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wizards);
    layout->addWidget(sessions);
    layout->addLayout(bottom);

    // Takes a pointer to a signal and returns a slot that first accepts the dialog and then emits
    // that signal.
    auto runAndClose = [this](auto signal) {
        return [this, signal] {
            accept();
            emit(this->*signal)();
        };
    };
    connect(lnkWizard1To1, &QToolButton::clicked, this, runAndClose(&TStartTaskDlg::wizard1To1));
    connect(lnkWizardNTo1, &QToolButton::clicked, this, runAndClose(&TStartTaskDlg::wizardNTo1));
    // An empty name asks the receiver to open the file dialog.
    auto open1To1 = [this] { accept(); emit openSession1To1(QString()); };
    auto openNTo1 = [this] { accept(); emit openSessionNTo1(QString()); };
    connect(lnkSession1To1, &QToolButton::clicked, this, open1To1);
    connect(btnRecent1To1, &QToolButton::clicked, this, open1To1);
    connect(lnkSessionNTo1, &QToolButton::clicked, this, openNTo1);
    connect(btnRecentNTo1, &QToolButton::clicked, this, openNTo1);
    // This listens to clicked rather than toggled, because setChecked in Reload does not emit
    // clicked. Refreshing the checkbox therefore never writes the setting back.
    connect(chkNotShow, &QCheckBox::clicked, this, [this](bool notShow) {
        try {
            TStartPageSetting::SetShowOnStart(!notShow);
        } catch (const std::exception& e) {
            mainui::ShowError(this, QString::fromUtf8(e.what()));
        }
    });
    // Close rejects and every task accepts, so the dialog's result tells the two apart.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // One filter object, owned by the dialog, serves all six buttons. StrongFocus lets them take
    // focus, so their key presses reach the filter.
    auto* keys = new TLinkKeys(this);
    for (QToolButton* button : {lnkWizard1To1, lnkWizardNTo1, lnkSession1To1, btnRecent1To1, lnkSessionNTo1, btnRecentNTo1}) {
        button->setFocusPolicy(Qt::StrongFocus);
        button->installEventFilter(keys);
    }
    Reload();
}

// Makes a flat, auto-raised tool button with a 32-pixel icon, its text beside the icon and a hand
// cursor, so it looks like a link. It grows sideways but keeps a fixed height.
QToolButton* TStartTaskDlg::NewLink(const char* name, const QString& text, const QIcon& icon)
{
    auto* link = new QToolButton(this);
    link->setObjectName(QString::fromLatin1(name));
    link->setText(text);
    link->setIcon(icon);
    link->setIconSize(QSize(32, 32));
    link->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    link->setAutoRaise(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return link;
}

// The menu is cleared first, so calling Reload again does not duplicate entries. Each entry keeps
// its own copy of the file name and the session kind, and emits the matching signal once the
// dialog has been accepted. A list that cannot be read leaves the menu empty.
void TStartTaskDlg::FillRecent(QToolButton* button, const char* listName, bool oneToOne)
{
    QMenu* menu = button->menu();
    menu->clear();
    std::vector<std::string> files;
    try {
        files = TMruList(listName).Items();
    } catch (const std::exception&) {
        // An unreadable list offers no files.
    }
    for (const std::string& file : files) {
        const QString name = QString::fromStdString(file);
        QAction* item = menu->addAction(name);
        connect(item, &QAction::triggered, this, [this, name, oneToOne] {
            accept();
            if (oneToOne)
                emit openSession1To1(name);
            else
                emit openSessionNTo1(name);
        });
    }
    // The button stays enabled even when the menu is empty, because its main part still opens the
    // file dialog.
    button->setEnabled(true);
}

void TStartTaskDlg::Reload()
{
    FillRecent(btnRecent1To1, "1To1SessionList", true);
    FillRecent(btnRecentNTo1, "NTo1SessionList", false);
    // Checked means the page is hidden. setChecked does not emit clicked, so this does not write
    // to the registry.
    chkNotShow->setChecked(!TStartPageSetting::ShowOnStart());
}

} // namespace tarnwick
