#pragma once
// The base of sessions: the file a session is bound to, its file dialog
// settings, its recently-used list, and saving with a ".bak" copy.
#include "platform/Object.h"

#include <memory>
#include <string>

namespace tarnwick {


// What the kind of a session fixes about its files.
struct TSessionFileSetting {
    std::string MruListName;
    std::string FileFilter;
    std::string DefaultExt;
    std::string SectionName;
};

class TTaskSession : public TObject {
public:
    TTaskSession();
    ~TTaskSession() override;

    // Copies the previous file to "<fileName>.bak", adds the file to the
    // recently-used list; subclasses then write their keys.
    virtual void SaveToFile(const std::string& fileName);
    // Binds the session to the file and adds it to the recently-used list;
    // subclasses then read their keys.
    virtual void LoadFromFile(const std::string& fileName);
    virtual bool Equals(const TTaskSession& other) const = 0;
    // Writes the keys only (no backup, no recently-used list).
    virtual void SaveModels(const std::string& fileName) const = 0;
    virtual bool IsBlank() const = 0;
    virtual std::unique_ptr<TTaskSession> NewSameKind() const = 0;
    virtual std::string GetDescription() const = 0;

    void ApplyFileSetting(const TSessionFileSetting& setting);
    // True for a session never saved, or one that differs from its file.
    bool IsModified() const;
    // The file name when bound to a file, otherwise the description.
    std::string GetCaption() const;

    std::string FileName;
    std::string FileFilter;
    std::string DefaultExt;
    std::string SectionName;
    // Where the recently-used list lives; empty for the current user's registry.
    std::string RegistryFile;

private:
    void AddToMruList() const;

    std::string MruListName;
};

} // namespace tarnwick
