#pragma once
// The settings of one batch file: the session it runs, the log of the run and
// the script to write, plus (for the logon form) the database logons that are
// saved into the session file so that the unattended run can connect.
//
// The script is one shell command line ended by LF. Every name on it is single
// quoted, so the shell passes `$`, backquotes, quotation marks and backslashes
// through unchanged; a name holding a line break is refused.
#include <string>

namespace tarnwick {

class TLogonOption;

class TBatchOptions {
public:
    virtual ~TBatchOptions() = default;

    std::string ParamName = "session";
    std::string SessionFile;
    std::string LogFile;
    std::string BatchFile;
    std::string ErrorMessage;
    // The program the script starts; empty means the running program.
    std::string ProgramPath;

    virtual bool Check();
    virtual void CreateBatchFile() = 0;

    // The full path of the running program's executable.
    static std::string GetExeName();
    // The script's single line, LF included. Throws when a name holds a line break.
    std::string GetBatchLine() const;

protected:
    void WriteBatchFile() const;
};

class TLogonBatchOptions : public TBatchOptions {
public:
    TLogonOption* SourceLogonOption = nullptr;   // not owned; may be absent
    TLogonOption* DestLogonOption = nullptr;     // not owned; may be absent

    bool Check() override;
    // Saves the logons into the session file, then writes the script.
    void CreateBatchFile() override;

private:
    void SaveLogons();
};

// The text with its first password value shown as six asterisks (display only).
std::string MaskPassword(const std::string& text);

// The log and batch file names beside a session file: its extension changed to
// ".log" and ".sh" (added when it has none).
void DeriveFileNames(const std::string& sessionFile, std::string& logFile, std::string& batchFile);

// The text as one shell word that the shell passes through unchanged.
std::string ShellQuote(const std::string& text);

// Whether the text holds a line feed or a carriage return.
bool HasLineBreak(const std::string& text);

} // namespace tarnwick
