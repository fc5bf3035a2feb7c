/*
 * Decides when to ask about saving a session and runs the Save Session dialog through the window's
 * TSessionDialogs. SaveAs fills a TSaveDialogRequest from the session and lets the dialog call
 * CheckSaveName on each entered name until one is accepted. It then has the session save to the
 * final name and, for the batch button, hands the saved file to the batch file maker. Without a
 * dialogs object neither ConfirmSave nor SaveAs asks anything, and both return false.
 */
#include "session/SessionManager.h"

#include "platform/Folders.h"
#include "session/TaskSession.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tarnwick {
namespace {

// Strips blanks, tabs, CR and LF at both ends; text made only of these gives an empty result.
std::string trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // Each search restarts after the inserted text, so a `to` that contains `from` is not replaced
    // again; "a b c" with " " to "_" gives "a_b_c".
    for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

} // namespace

bool TSessionManager::ConfirmSave(TTaskSession& session)
{
    TSessionSaver saver{&session, false};
    // A blank or unchanged session is never asked about; IsModified reloads the session file to
    // compare, so it runs only after the cheaper checks have passed.
    if (!Dialogs || saver.Session->IsBlank() || !saver.Session->IsModified())
        return false;
    return Dialogs->AskYesNo("Save changed session now?\r\n" + saver.Session->GetCaption());
}

std::string TSessionManager::CheckSaveName(const std::string& entered, const std::string& defaultExt,
                                           std::string& finalName)
{
    if (trimmed(entered).empty())
        return "Please choose/enter Sessoin file.";
    std::filesystem::path name(entered);
    // Only a bare name is moved into the documents folder, and only then are blanks made "_"; a
    // name with a folder keeps its blanks.
    if (!name.has_parent_path()) {
        const std::string folder = platform::documentsFolder() + "/Tarnwick";
        platform::makeFolders(folder);
        name = std::filesystem::path(folder) / replaceAll(entered, " ", "_");
    }
    // An existing extension is kept: "plan.txt" stays, while "plan" becomes "plan." + defaultExt.
    if (!name.has_extension())
        name += "." + defaultExt;
    finalName = name.string();

    std::error_code ec;
    // Writing one line tests that the place is writable; an existing file is left untouched. If
    // the existence check itself fails, the file is created as if it were missing.
    if (!std::filesystem::exists(name, ec)) {
        std::ofstream out(name, std::ios::binary);
        out << "\n";
        out.close();
        if (!out) {
            const std::string reason = std::strerror(errno);
            return "Can not create Session file \"" + finalName + "\": " + reason + ", please select another file.";
        }
    }
    return {};
}

bool TSessionManager::SaveAs(TTaskSession& session)
{
    if (!Dialogs)
        return false;
    TSessionSaver saver{&session, false};
    TSaveDialogRequest request;
    request.FileName = session.FileName;
    request.FileFilter = session.FileFilter;
    request.DefaultExt = session.DefaultExt;
    request.Description = "Save Session (" + replaceAll(session.GetCaption(), "\r\n", "  ") + ")";

    const std::string defaultExt = session.DefaultExt;
    std::string finalName;
    // The dialog stays open until CheckSaveName returns empty text or the user cancels; finalName
    // then holds the checked name.
    const TSaveDialogButton button = Dialogs->RunSaveDialog(
        request, [&](const std::string& entered, std::string& name) { return CheckSaveName(entered, defaultExt, name); },
        finalName);
    if (button == TSaveDialogButton::Cancel)
        return false;
    saver.MakeBatchFile = button == TSaveDialogButton::SaveAndMakeBatchFile;
    session.SaveToFile(finalName);

    std::error_code ec;
    // The batch file is made only for a file that exists after the save.
    const bool exists = std::filesystem::exists(finalName, ec);
    if (exists && saver.MakeBatchFile && BatchFileMaker)
        BatchFileMaker->MakeBatchFile(finalName);
    return exists;
}

} // namespace tarnwick
