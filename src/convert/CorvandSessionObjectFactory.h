#pragma once
// The session object factory of this program: JSON sources ("Json", "JsonSet")
// into PostgreSQL tables ("Table"), in ".jif" (one file) and ".jin" (a set of
// files) session files.
#include "convert/SessionObjectFactory.h"

namespace tarnwick {

class TDBSchemaSource;

class TCorvandSessionObjectFactory : public TConvertSessionObjectFactory {
public:
    // destDatabase (not owned) gives the table destinations their catalogue and
    // connection; without one a session naming a table cannot be loaded.
    explicit TCorvandSessionObjectFactory(TDBSchemaSource* destDatabase = nullptr) : DestDatabase(destDatabase)
    {
        RegisterAll();
    }
    void SetDestDatabase(TDBSchemaSource* destDatabase) { DestDatabase = destDatabase; }

    // A conversion item whose rejected records go to the bad-record file.
    std::unique_ptr<TConvertItemBase> NewConvertItem() override;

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

    // The JSON source ("Json"; a set of files chosen by folder) and the table destination.
    std::unique_ptr<TSourceSetOptionsBase> New1ItemSourceSetOptions(const std::string& sourceType) override;
    std::unique_ptr<TSourceSetOptionsBase> NewNItemSourceSetOptions(const std::string& sourceType,
                                                                    const std::string& setType) override;
    std::unique_ptr<TDestSetOptionsBase> New1ItemDestSetOptions(const std::string& destType) override;

private:
    TDBSchemaSource* DestDatabase = nullptr;
};

} // namespace tarnwick
