/*
 * Checks the batch settings and writes the script. Check refuses empty names and names holding
 * line breaks, and GetBatchLine builds the single quoted command line. The logon form's
 * CreateBatchFile builds that line first, saves both logons with their passwords into the session
 * file, then writes the script atomically and makes it executable. MaskPassword and
 * DeriveFileNames serve the dialog's display and its default names.
 */
#include "batch/core/BatchOptions.h"

#include "connection/LogonOption.h"
#include "platform/Exception.h"
#include "platform/FileUtil.h"

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace {

// Ordered session, log, batch, and shared by Check and GetBatchLine so both give the same message
// for the same name.
const char* const kLineBreakMessages[] = {
    "The session file name must not contain a line break.",
    "The log file name must not contain a line break.",
    "The batch file name must not contain a line break.",
};

// The logon must reach the unattended run, so its password is saved whatever
// the user chose for the saved-logon list; the option is left as it was.
void SaveLogonWithPassword(TLogonOption& option, const std::string& fileName, const std::string& section)
{
    const bool savePassword = option.SavePassword;
    option.SavePassword = true;
    try {
        option.SaveToIniFile(fileName, section);
    } catch (...) {
        option.SavePassword = savePassword;
        throw;
    }
    option.SavePassword = savePassword;
}

} // namespace

bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// Each single quote becomes close quote, escaped quote, reopen: it's gives 'it'\''s'. Empty text
// gives '', which is still one word.
std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

bool TBatchOptions::Check()
{
    // Empty names are tested before line breaks; the first failure sets ErrorMessage and returns
    // false.
    if (SessionFile.empty())
        ErrorMessage = "Please enter sessoin file name.";
    else if (LogFile.empty())
        ErrorMessage = "Please enter log file name.";
    else if (BatchFile.empty())
        ErrorMessage = "Please enter batch file name.";
    else if (HasLineBreak(SessionFile))
        ErrorMessage = kLineBreakMessages[0];
    else if (HasLineBreak(LogFile))
        ErrorMessage = kLineBreakMessages[1];
    else if (HasLineBreak(BatchFile))
        ErrorMessage = kLineBreakMessages[2];
    else
        return true;
    return false;
}

std::string TBatchOptions::GetExeName()
{
    std::error_code error;
    // /proc/self/exe is Linux's link to the running executable. If it cannot be read, the name is
    // empty.
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string TBatchOptions::GetBatchLine() const
{
    const std::string program = ProgramPath.empty() ? GetExeName() : ProgramPath;
    if (HasLineBreak(program))
        throw Exception("The program path must not contain a line break.");
    // Checked again here because the line can be built without Check having run.
    const std::string* names[] = {&SessionFile, &LogFile, &BatchFile};
    for (int i = 0; i < 3; ++i)
        if (HasLineBreak(*names[i]))
            throw Exception(kLineBreakMessages[i]);
    // For example, program /opt/t with session a.ini and log a.log gives '/opt/t'  session='a.ini'
    // logfile='a.log' followed by LF.
    return ShellQuote(program) + "  " + ParamName + "=" + ShellQuote(SessionFile) + " logfile=" + ShellQuote(LogFile) +
           "\n";
}

void TBatchOptions::WriteBatchFile() const
{
    platform::writeFileAtomically(BatchFile, GetBatchLine());
    // Mode 0755 lets the owner read, write and run the script and everyone else read and run it,
    // so it can be started directly.
    if (chmod(BatchFile.c_str(), 0755) != 0)
        throw Exception("Unable to write to " + BatchFile);
}

bool TLogonBatchOptions::Check()
{
    if (SourceLogonOption && !SourceLogonOption->Check()) {
        ErrorMessage = SourceLogonOption->ErrorMessage;
        return false;
    }
    if (DestLogonOption && !DestLogonOption->Check()) {
        ErrorMessage = DestLogonOption->ErrorMessage;
        return false;
    }
    return TBatchOptions::Check();
}

void TLogonBatchOptions::CreateBatchFile()
{
    GetBatchLine();   // refuses a bad name before the session file is touched
    SaveLogons();
    WriteBatchFile();
}

void TLogonBatchOptions::SaveLogons()
{
    if (SourceLogonOption)
        SaveLogonWithPassword(*SourceLogonOption, SessionFile, "SourceDB");
    if (DestLogonOption)
        SaveLogonWithPassword(*DestLogonOption, SessionFile, "TargetDB");
}

// Only the first password=" is masked. For example, x password="a\"b" y gives x password="******"
// y; a value with no closing quote loses everything after the marker.
std::string MaskPassword(const std::string& text)
{
    const std::string marker = "password=\"";
    const auto at = text.find(marker);
    if (at == std::string::npos)
        return text;
    const auto valueStart = at + marker.size();
    // A quotation mark escaped inside the value does not end it, or part of the
    // password would show.
    auto close = std::string::npos;
    for (size_t i = valueStart; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"') {
            close = i;
            break;
        }
    }
    const std::string rest = close == std::string::npos ? std::string() : text.substr(close + 1);
    return text.substr(0, valueStart) + "******\"" + rest;
}

// replace_extension changes only the last extension: /d/s.ini gives /d/s.log and /d/s.sh, and
// s.tar.ini gives s.tar.log.
void DeriveFileNames(const std::string& sessionFile, std::string& logFile, std::string& batchFile)
{
    std::filesystem::path path(sessionFile);
    logFile = std::filesystem::path(path).replace_extension(".log").string();
    batchFile = std::filesystem::path(path).replace_extension(".sh").string();
}

} // namespace tarnwick
