#pragma once
// The base of every option object of a session: each writes itself to, and reads
// itself from, one section of the session file, and can tell whether another
// object holds the same settings (which is how a changed session is noticed).
#include "platform/Object.h"

#include <string>

namespace tarnwick {

class TDataConvertModel : public TObject {
public:
    // Writes the object's keys into the section (other keys stay as they are).
    virtual void SaveToFile(const std::string& fileName, const std::string& section) const = 0;
    // Reads them back; missing or unreadable keys give the defaults.
    virtual void LoadFromFile(const std::string& fileName, const std::string& section) = 0;
    // True when `other` is of the same class and holds the same settings.
    virtual bool Equals(const TDataConvertModel& other) const = 0;
    // Called right after LoadFromFile, to rebuild derived state.
    virtual void AfterLoad() {}
    // Called after a page has copied a user's edit into the object.
    virtual void Changed() {}
    // One text describing the settings for the debug log.
    virtual std::string GetDescription() const { return "DataConvertModel class " + ClassName(); }

    // The main section of a session file: the first of "Load", "Unload",
    // "Import", "Export", "Convert" that the file has as a section (names
    // compared without regard to case); empty when it has none of them.
    static std::string GetSessionSection(const std::string& fileName);
};

// A type name containing "Set" (case-sensitive) names a set of items.
bool IsSetType(const std::string& typeName);
// The text before the first "Set": "JsonSet" gives "Json".
std::string StripSet(const std::string& typeName);
// "tables" for "TableSet", "collections" for "MongoCollectionSet", else "files".
std::string SetItemWord(const std::string& typeName);

} // namespace tarnwick
