#pragma once
// The start page "Start a task": the two wizards, the two kinds of saved
// session with their recently used files, and "Do not show on start".
#include <QDialog>

class QCheckBox;
class QToolButton;

namespace tarnwick {

// "NotShowLaunch" under "Software\Ovelmark\Tarnwick": "-1" hides the start
// page after the logon, "0" or a missing value shows it (a missing one is
// created empty).
class TStartPageSetting {
public:
    static bool ShowOnStart();
    static void SetShowOnStart(bool show);
};

class TStartTaskDlg : public QDialog {
    Q_OBJECT
public:
    explicit TStartTaskDlg(QWidget* parent = nullptr);

    // Reads the recently used lists and the setting again.
    void Reload();

signals:
    void wizard1To1();
    void wizardNTo1();
    // An empty file name asks for the file-open dialog.
    void openSession1To1(const QString& fileName);
    void openSessionNTo1(const QString& fileName);

private:
    QToolButton* NewLink(const char* name, const QString& text, const QIcon& icon);
    void FillRecent(QToolButton* button, const char* listName, bool oneToOne);

    QToolButton* btnRecent1To1;
    QToolButton* btnRecentNTo1;
    QCheckBox* chkNotShow;
};

} // namespace tarnwick
