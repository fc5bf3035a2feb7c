#pragma once
// The "Create Batch File" dialog: the session file to run, the log file of the
// run and the script to write, and the database logons the script's run will
// use (saved into the session file). "OK" writes the script and shows it;
// "Create && Schedule Task" writes it and hands it to the new-task wizard.
#include "batch/core/BatchFileCreator.h"
#include "batch/core/BatchOptions.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarnwick {

class TLogonOption;
class TTaskListDlg;

// The file fields and buttons; the derived dialog supplies the options it fills.
class TBatchFileCreateDlg : public QDialog, public TBatchFileDialog {
    Q_OBJECT
public:
    // Puts the name into the session file field, then derives the other two.
    void SetSessionFile(const std::string& fileName) override;
    // The log and batch file fields from the session file field.
    void DeriveFileNames();
    // Shows the dialog modally (blocking); true when a batch file was written.
    bool Execute() override;
    // Shows the dialog window-modally and returns at once; `finished` tells the end.
    void Open();

    virtual TBatchOptions& Options() = 0;
    // A batch file was written.
    bool Created() const { return Created_; }
    // Cancel: nothing created.
    void reject() override;

protected:
    explicit TBatchFileCreateDlg(QWidget* parent);
    // Fills what the dialog shows of its options, before it is shown.
    virtual void Prepare() {}

    QLabel* lblSessionFile = nullptr;
    QLineEdit* edtSessionFile = nullptr;
    QLineEdit* edtLogFile = nullptr;
    QLineEdit* edtBatchFile = nullptr;
    // Between the file fields and the buttons, for the derived dialog's panels.
    QWidget* pnlExtra = nullptr;

private:
    void OkClicked();
    void ScheduleClicked();
    // Copies the fields into the options, checks them and writes the files;
    // false (after a message) when the dialog must stay open.
    bool WriteFiles();
    void Place();

    QPushButton* btnOK = nullptr;
    QPushButton* btnScheduleTask = nullptr;
    QPushButton* btnCancel = nullptr;
    TTaskListDlg* TaskList = nullptr;
    bool Created_ = false;
};

// The dialog with the logons of the source and destination databases.
class TLogonBatchFileCreateDlg : public TBatchFileCreateDlg {
    Q_OBJECT
public:
    // Either logon may be absent; both are borrowed and must outlive the dialog.
    TLogonBatchFileCreateDlg(TLogonOption* source, TLogonOption* dest, QWidget* parent = nullptr);

    TLogonBatchOptions& Options() override { return Options_; }

protected:
    // The database type and the logon parameters (password masked) of each side.
    void Prepare() override;

private:
    TLogonBatchOptions Options_;
    QLabel* lblSourceDBType = nullptr;
    QLabel* lblSourceDBOptionString = nullptr;
    QLabel* lblDestDBType = nullptr;
    QLabel* lblDestDBOptionString = nullptr;
};

// The main window's "Create Batch File" and the session save dialog's
// "Save && Make Batch File": a new dialog over the given logons, opened
// window-modally, freed when it closes. With a session file the dialog starts
// with it and the names derived from it.
TLogonBatchFileCreateDlg* OpenBatchFileDialog(QWidget* parent, TLogonOption* source, TLogonOption* dest,
                                              const std::string& sessionFile = {});

// Shows a file with the desktop's default handler (xdg-open); false when that
// could not be started.
bool OpenWithDesktop(const QString& fileName);

} // namespace tarnwick
