#include "convert/CorvandSessionObjectFactory.h"

namespace tarnwick {

void TCorvandSessionObjectFactory::RegisterExtensions()
{
    Extensions.SetValue(".jif", "JsonToTable");
    Extensions.SetValue(".jin", "JsonSetToTable");
}

void TCorvandSessionObjectFactory::RegisterFileSettings()
{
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
    RegisterSourceClass("Json", "SourceSetChoiceUIPackage", "FolderChoiceUIPackage");
    RegisterSourceClass("Json", "SourceSetChoiceOptions", "FolderChoiceOptions");
    RegisterSourceClass("Json", "SourceSetChoiceController", "FolderChoiceController");
}

std::string TCorvandSessionObjectFactory::FieldMapControllerClass(const TConvertTypeOptions& options) const
{
    if (options.DestType == "Table")
        return "TTableFieldMapController";
    return TConvertSessionObjectFactory::FieldMapControllerClass(options);
}

std::string TCorvandSessionObjectFactory::WizardDialogClass(const std::string& itemType,
                                                            const std::string& dialogType) const
{
    if ((dialogType == "Source" && itemType == "Json") || (dialogType == "SourceFirst" && itemType == "JsonSet"))
        return "TOpenJsonDlg";
    if (dialogType == "SourceSet" && itemType == "JsonSet")
        return "TOpenFolderDlg";
    if (dialogType == "Dest" && itemType == "Table")
        return "TSetTableDlg";
    return TConvertSessionObjectFactory::WizardDialogClass(itemType, dialogType);
}

} // namespace tarnwick
