#include "session/DataConvertModel.h"

#include "platform/IniFile.h"

namespace tarnwick {

std::string TDataConvertModel::GetSessionSection(const std::string& fileName)
{
    // Only section headers count: a value that merely contains "[load]" does not
    // make a file with an "Import" section read from "Load".
    const std::vector<std::string> sections = TIniFile(fileName).ReadSections();
    for (const char* name : {"Load", "Unload", "Import", "Export", "Convert"}) {
        for (const auto& s : sections) {
            if (platform::IniDocument::sameName(s, name))
                return name;
        }
    }
    return {};
}

bool IsSetType(const std::string& typeName) { return typeName.find("Set") != std::string::npos; }

std::string StripSet(const std::string& typeName) { return typeName.substr(0, typeName.find("Set")); }

std::string SetItemWord(const std::string& typeName)
{
    if (typeName == "TableSet")
        return "tables";
    if (typeName == "MongoCollectionSet")
        return "collections";
    return "files";
}

} // namespace tarnwick
