#pragma once
// Opens the batch file dialog, empty or for a saved session. The dialog itself
// is a window and lives in the window library, which hands the creator a
// factory for it; the creator only drives the dialog's life.
#include <functional>
#include <memory>
#include <string>

namespace tarnwick {

class TLogonOption;

// What the creator needs of a batch file dialog.
class TBatchFileDialog {
public:
    virtual ~TBatchFileDialog() = default;
    // Fills the session file and derives the log and batch file names from it.
    virtual void SetSessionFile(const std::string& fileName) = 0;
    // Shows the dialog modally; true when a batch file was written.
    virtual bool Execute() = 0;
};

class TBatchFileCreator {
public:
    virtual ~TBatchFileCreator() = default;
    virtual std::unique_ptr<TBatchFileDialog> CreateDialog() = 0;

    bool Execute();
    bool Execute(const std::string& sessionFile);
};

class TLogonBatchFileCreator : public TBatchFileCreator {
public:
    using DialogFactory = std::function<std::unique_ptr<TBatchFileDialog>(TLogonOption* source, TLogonOption* dest)>;

    TLogonBatchFileCreator(TLogonOption* sourceLogonOption, TLogonOption* destLogonOption)
        : SourceLogonOption(sourceLogonOption), DestLogonOption(destLogonOption) {}

    TLogonOption* SourceLogonOption;   // not owned; may be absent
    TLogonOption* DestLogonOption;     // not owned; may be absent
    // Set by the window library; without it there is no dialog to show.
    DialogFactory MakeDialog;

    std::unique_ptr<TBatchFileDialog> CreateDialog() override;
};

} // namespace tarnwick
