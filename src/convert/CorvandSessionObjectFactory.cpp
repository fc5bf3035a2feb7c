/*
 * Registers this program's session types with the base factory. Extensions map to session type
 * names, file settings give each type its list name, file filter and extension, and class
 * registrations tie the roles of the "Json" source and "Table" destination to class names. The
 * New… overrides build a session's source and destination option objects, each after a registry
 * lookup of its type.
 */
#include "convert/CorvandSessionObjectFactory.h"

#include "convert/ConvertItem.h"
#include "dbwrite/BadFileCreator.h"
#include "dbwrite/TableDestOptions.h"
#include "jsonsource/JsonSourceOptions.h"
#include "jsonsource/SourceSetOptions.h"

namespace tarnwick {

void TCorvandSessionObjectFactory::RegisterExtensions()
{
    // A ".jif" file loads as a one-file "JsonToTable" session and a ".jin" file as a
    // "JsonSetToTable" session over a set of files.
    Extensions.SetValue(".jif", "JsonToTable");
    Extensions.SetValue(".jin", "JsonSetToTable");
}

void TCorvandSessionObjectFactory::RegisterFileSettings()
{
    // The filter text pairs a description with a pattern, separated by the bar.
    FileSettings["JsonToTable"] = {"1To1SessionList", "1 To 1 Json Import Session (*.jif)|*.jif", "jif", "Load"};
    FileSettings["JsonSetToTable"] = {"NTo1SessionList", "N To 1 Json Import Session (*.jin)|*.jin", "jin", "Load"};
}

void TCorvandSessionObjectFactory::RegisterClasses()
{
    RegisterSourceClass("Json", "SourceUIPackage", "JsonSourceUIPackage");
    RegisterSourceClass("Json", "SourceOptions", "JsonSourceOptions");
    RegisterSourceClass("Json", "SourceController", "JsonSourceController");
    RegisterDestClass("Table", "DestUIPackage", "TableDestUIPackage");
    RegisterDestClass("Table", "DestOptions", "TableDestOptions");
    RegisterDestClass("Table", "DestController", "TableDestController");
    // The set-choice roles are registered under the same source type "Json", with folder-choice
    // classes, so a set of JSON files is chosen by folder.
    RegisterSourceClass("Json", "SourceSetChoiceUIPackage", "FolderChoiceUIPackage");
    RegisterSourceClass("Json", "SourceSetChoiceOptions", "FolderChoiceOptions");
    RegisterSourceClass("Json", "SourceSetChoiceController", "FolderChoiceController");
}

std::unique_ptr<TConvertItemBase> TCorvandSessionObjectFactory::NewConvertItem()
{
    // Each item gets a new bad-file creator of its own, handed over by unique_ptr.
    return std::make_unique<TConvertItem>(std::make_unique<TBadFileCreator>());
}

// Each side first checks that its type is one of this program's, so a session
// of another type fails with the lookup's message.
std::unique_ptr<TSourceSetOptionsBase> TCorvandSessionObjectFactory::New1ItemSourceSetOptions(const std::string& sourceType)
{
    GetSourceTypeClass(sourceType, "SourceOptions");
    // The options built are JSON ones whatever source type passed the lookup.
    return std::make_unique<T1ItemSourceSetOptions>(sourceType, std::make_unique<TJsonSourceOptions>());
}

std::unique_ptr<TSourceSetOptionsBase> TCorvandSessionObjectFactory::NewNItemSourceSetOptions(const std::string& sourceType,
                                                                                             const std::string& setType)
{
    GetSourceTypeClass(sourceType, "SourceOptions");
    // The set holds JSON options for its items and folder-choice options for picking the files.
    return std::make_unique<TNItemSourceSetOptions>(sourceType, setType, std::make_unique<TJsonSourceOptions>(),
                                                    std::make_unique<TFolderChoiceOptions>());
}

std::unique_ptr<TDestSetOptionsBase> TCorvandSessionObjectFactory::New1ItemDestSetOptions(const std::string& destType)
{
    GetDestTypeClass(destType, "DestOptions");
    // DestDatabase is passed as it stands and may be null.
    return std::make_unique<T1ItemDestSetOptions>(NewTableDestOptions(DestDatabase));
}

std::string TCorvandSessionObjectFactory::FieldMapControllerClass(const TConvertTypeOptions& options) const
{
    // Only the "Table" destination gets the table field map controller; every other destination
    // type goes to the base class.
    if (options.DestType == "Table")
        return "TTableFieldMapController";
    return TConvertSessionObjectFactory::FieldMapControllerClass(options);
}

std::string TCorvandSessionObjectFactory::WizardDialogClass(const std::string& itemType,
                                                            const std::string& dialogType) const
{
    // "Source" on a "Json" item and "SourceFirst" on a "JsonSet" item both open the JSON dialog.
    // Any other pair, such as "JsonSet" with "Source", falls through to the checks below and then
    // to the base class.
    if ((dialogType == "Source" && itemType == "Json") || (dialogType == "SourceFirst" && itemType == "JsonSet"))
        return "TOpenJsonDlg";
    if (dialogType == "SourceSet" && itemType == "JsonSet")
        return "TOpenFolderDlg";
    if (dialogType == "Dest" && itemType == "Table")
        return "TSetTableDlg";
    return TConvertSessionObjectFactory::WizardDialogClass(itemType, dialogType);
}

} // namespace tarnwick
