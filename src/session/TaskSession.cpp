/*
 * Binds a session to its file: saving and loading set FileName, saving first copies an existing
 * file to "<name>.bak", and both add the name to the recently-used list the kind's file setting
 * names. IsModified compares the session with a fresh session of its own kind loaded from that
 * file.
 */
#include "session/TaskSession.h"

#include "log/Log.h"
#include "platform/Exception.h"
#include "session/MruList.h"

#include <filesystem>

namespace tarnwick {

TTaskSession::TTaskSession() = default;
TTaskSession::~TTaskSession() = default;

void TTaskSession::ApplyFileSetting(const TSessionFileSetting& setting)
{
    MruListName = setting.MruListName;
    FileFilter = setting.FileFilter;
    DefaultExt = setting.DefaultExt;
    SectionName = setting.SectionName;
}

void TTaskSession::AddToMruList() const
{
    // A kind whose setting gives no list name never touches the registry.
    if (MruListName.empty())
        return;
    // The list is a convenience: a registry that cannot be written must not
    // stop a session from being saved or loaded.
    try {
        TMruList(MruListName, RegistryFile).Add(FileName);
    } catch (const Exception& e) {
        TLog::Global().Debug("TTaskSession.MruList.Add " + e.message());
    }
}

void TTaskSession::SaveToFile(const std::string& fileName)
{
    FileName = fileName;
    std::error_code ec;
    if (std::filesystem::exists(FileName, ec)) {
        // A failed copy is only logged; the save goes on without a backup.
        std::filesystem::copy_file(FileName, FileName + ".bak", std::filesystem::copy_options::overwrite_existing, ec);
        if (ec)
            TLog::Global().Debug("TTaskSession.SaveToFile backup failed: " + ec.message());
    }
    AddToMruList();
}

void TTaskSession::LoadFromFile(const std::string& fileName)
{
    FileName = fileName;
    AddToMruList();
}

bool TTaskSession::IsModified() const
{
    if (FileName.empty())
        return true;
    // A second session of the same kind reads the file and Equals decides; the copy gets the same
    // RegistryFile, so it reads the same registry.
    const std::unique_ptr<TTaskSession> saved = NewSameKind();
    saved->RegistryFile = RegistryFile;
    saved->LoadFromFile(FileName);
    return !Equals(*saved);
}

std::string TTaskSession::GetCaption() const { return FileName.empty() ? GetDescription() : FileName; }

} // namespace tarnwick
