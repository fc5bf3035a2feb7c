#pragma once
// The URL step of the 1-to-1 wizard: a URL, the file it is saved to, and the
// download on a worker thread with its progress and Stop.
#include "platform/TaskRunner.h"
#include "ui/pages/GuiTaskObserver.h"
#include "ui/wizard/WizardDialogs.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;

namespace tarnwick {

class TOpenUrlDlg : public TWizardDlg {
    Q_OBJECT
public:
    explicit TOpenUrlDlg(QWidget* parent = nullptr);
    ~TOpenUrlDlg() override;

    QString Url() const;
    QString SaveToFileName() const;
    void SetUrl(const QString& url);
    void SetSaveToFileName(const QString& name);
    bool Downloading() const { return Runner.Running() || Busy; }

    // The proposed file for a URL: its last part without query and extension
    // ("a" when nothing is left) + ".json", in the app-data folder.
    static QString ProposedFileName(const QString& url);

    // Next: the checks, then a download when the file is not complete yet;
    // `passed` runs once the step may be left.
    void CheckNext(std::function<void()> passed);

private:
    bool Check();
    void Download(std::function<void(bool complete)> ended);
    bool BarFull() const;
    void SetIdle(bool idle);

    void Progress(std::int64_t position, std::int64_t total);
    void Ended(const QString& error);

    QLineEdit* edtUrl;
    QLineEdit* edtSaveToFileName;
    QPushButton* btnSaveFile;
    QPushButton* btnStopSave;
    QProgressBar* pgSaveFile;
    QLabel* lblPercent;
    QLabel* lblMessage;
    QLabel* lblNotify;
    bool Busy = false;
    std::function<void(bool)> OnEnded;
    TGuiTaskObserver Observer{this, [this](int, const QString& error) { Ended(error); },
                              [this](std::int64_t position, std::int64_t total) { Progress(position, total); }};
    TTaskRunner Runner{Observer};
};

} // namespace tarnwick
