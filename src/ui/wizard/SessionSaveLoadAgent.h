#pragma once
// Saving and loading a wizard's session: "Save Session", the question on
// "Close", and loading a saved session into the pages. The save dialog and
// the yes/no question come from the installed session dialogs, so tests can
// answer them without a modal box.
#include "session/SessionManager.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;

namespace tarnwick {

class TConvertSession;
class TConvertSessionFormMapper;

// The window's save dialog: a file name, "OK", "Save && Make Batch File" and
// "Cancel". A name the check refuses shows its message and keeps it open.
class TSaveSessionDlg : public QDialog {
    Q_OBJECT
public:
    TSaveSessionDlg(const TSaveDialogRequest& request, TSessionDialogs::NameCheck check, QWidget* parent = nullptr);
    TSaveDialogButton Button() const { return Pressed; }
    const std::string& FinalName() const { return Final; }

private:
    void Confirm(TSaveDialogButton button);

    TSessionDialogs::NameCheck Check;
    QLineEdit* edtFileName;
    TSaveDialogButton Pressed = TSaveDialogButton::Cancel;
    std::string Final;
};

// The question through the message service and the save dialog above.
class TWindowSessionDialogs : public TSessionDialogs {
public:
    bool AskYesNo(const std::string& text) override;
    TSaveDialogButton RunSaveDialog(const TSaveDialogRequest& request, const NameCheck& check,
                                    std::string& finalName) override;
};

// The dialogs in use: the window's unless others have been installed.
TSessionDialogs& SessionDialogs();
// Puts dialogs in place of the current ones; null restores the window's.
void InstallSessionDialogs(std::unique_ptr<TSessionDialogs> dialogs);

// What "Save && Make Batch File" does with the saved file; nothing until set.
void SetMakeBatchFileHook(std::function<void(const std::string& sessionFile)> hook);

class TConvertSessionSaveLoadAgent {
public:
    TConvertSessionSaveLoadAgent(TConvertSession& session, TConvertSessionFormMapper& mapper);
    ~TConvertSessionSaveLoadAgent();

    // Before a wizard closes: true when it may close (nothing to save, saved,
    // or the user chose not to). A save that fails shows why and answers
    // false, so the wizard stays open and nothing is lost.
    bool SaveChanged();
    // "Save Session": true when the file was written.
    bool SaveSessionAs();
    // The session from the file; touches no page, so it may run on a worker
    // while nothing else uses the session.
    void ReadSession(const std::string& fileName);
    // The session read into the pages.
    void ShowSession();

private:
    void ShowError(const std::exception& error);

    TConvertSession& Session;
    TConvertSessionFormMapper& Mapper;
    std::unique_ptr<TSessionBatchFileMaker> BatchMaker;
};

} // namespace tarnwick
