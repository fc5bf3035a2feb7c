#pragma once
// The session object factory of this program: JSON sources ("Json", "JsonSet")
// into PostgreSQL tables ("Table"), in ".jif" (one file) and ".jin" (a set of
// files) session files.
#include "convert/SessionObjectFactory.h"

namespace tarnwick {

class TCorvandSessionObjectFactory : public TConvertSessionObjectFactory {
public:
    TCorvandSessionObjectFactory() { RegisterAll(); }

    std::string FieldMapControllerClass(const TConvertTypeOptions& options) const override;
    // "TOpenJsonDlg", "TOpenFolderDlg" (filter "*.json;*.dat;*.*"), "TSetTableDlg"
    // for the JSON and table dialogs; the others as the base gives them.
    std::string WizardDialogClass(const std::string& itemType, const std::string& dialogType) const override;

    static constexpr const char* kFolderFilter = "*.json;*.dat;*.*";

protected:
    void RegisterExtensions() override;
    void RegisterFileSettings() override;
    void RegisterDialogClasses() override {}
    void RegisterClasses() override;
};

} // namespace tarnwick
