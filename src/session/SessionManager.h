#pragma once
// Asking whether to save a changed session, and the "Save Session" flow. The
// questions and the dialog are the window's; the core decides when to ask and
// checks and prepares the chosen file name. A command-line run has no window:
// it is never asked and never saves.
#include <functional>
#include <string>

namespace tarnwick {

class TTaskSession;

struct TSaveDialogRequest {
    std::string Caption = "Save Session";
    std::string FileName;
    std::string FileFilter;
    std::string DefaultExt;
    // "Save Session (<caption of the session>)"
    std::string Description;
};

enum class TSaveDialogButton { Cancel, Ok, SaveAndMakeBatchFile };

// Implemented by the window.
class TSessionDialogs {
public:
    virtual ~TSessionDialogs() = default;
    virtual bool AskYesNo(const std::string& text) = 0;
    // Shows the save dialog with the buttons "OK", "Save && Make Batch File" and
    // "Cancel". For "OK" and the batch button it calls `check` with the entered
    // name: an empty result means the name is taken (`finalName` set), any other
    // result is a message to show while the dialog stays open.
    using NameCheck = std::function<std::string(const std::string& entered, std::string& finalName)>;
    virtual TSaveDialogButton RunSaveDialog(const TSaveDialogRequest& request, const NameCheck& check,
                                            std::string& finalName) = 0;
};

// Opens the batch file dialog for a saved session file (the logon batch file creator).
class TSessionBatchFileMaker {
public:
    virtual ~TSessionBatchFileMaker() = default;
    virtual void MakeBatchFile(const std::string& sessionFile) = 0;
};

// One question about one session.
struct TSessionSaver {
    TTaskSession* Session = nullptr;
    bool MakeBatchFile = false;
};

class TSessionManager {
public:
    // Neither is owned; either may be absent (no window, no batch files).
    explicit TSessionManager(TSessionBatchFileMaker* batchFileMaker = nullptr, TSessionDialogs* dialogs = nullptr)
        : BatchFileMaker(batchFileMaker), Dialogs(dialogs) {}

    void SetDialogs(TSessionDialogs* dialogs) { Dialogs = dialogs; }
    TSessionBatchFileMaker* GetBatchFileMaker() const { return BatchFileMaker; }

    // True (save) when the session is not blank, is modified, and the user says Yes.
    bool ConfirmSave(TTaskSession& session);
    // Runs the save dialog and saves; returns whether the file exists afterwards.
    bool SaveAs(TTaskSession& session);

    // The checks of the save dialog: an empty name is refused; a name without a
    // folder goes, blanks made "_", into the "Tarnwick" folder of the documents
    // folder; a name without extension gets "." + defaultExt; a missing file is
    // created holding one empty line. Returns the message to show, or empty text
    // with `finalName` set.
    static std::string CheckSaveName(const std::string& entered, const std::string& defaultExt,
                                     std::string& finalName);

private:
    TSessionBatchFileMaker* BatchFileMaker;
    TSessionDialogs* Dialogs;
};

} // namespace tarnwick
