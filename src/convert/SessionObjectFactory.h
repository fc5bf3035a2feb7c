#pragma once
// The session object factory: from a session's convert type options it decides
// which option objects (and, for the window, which pages and dialogs) a session
// of that kind gets, and keeps the tables that say which class serves a source
// or destination type in a given role. Its tables are filled once, when the
// concrete factory is constructed, and only read afterwards.
#include "dbschema/NameValueList.h"
#include "session/ConvertSession.h"
#include "session/SessionModelFactory.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

class TOutputer;
class TSessionExecutor;

class TSessionObjectFactory {
public:
    virtual ~TSessionObjectFactory() = default;
    virtual bool IsValidSessionFile(const std::string& fileName) const = 0;
    virtual std::unique_ptr<TConvertSession> LoadSession(const std::string& fileName) = 0;
    virtual std::unique_ptr<TSessionExecutor> NewExecutor() = 0;
    virtual std::unique_ptr<TOutputer> NewOutputer(const std::string& sessionFileName, const std::string& logFileName) = 0;
};

class TConvertSessionObjectFactory : public TSessionObjectFactory, public TSessionModelFactory {
public:
    // The extension (with its dot) must match a registered one exactly, case included.
    bool IsValidSessionFile(const std::string& fileName) const override;
    // The kind from the file's type names, else from its extension; then a new
    // session of that kind loaded from the file.
    std::unique_ptr<TConvertSession> LoadSession(const std::string& fileName) override;
    std::unique_ptr<TSessionExecutor> NewExecutor() override;
    // A log outputer writing to the log file; the session file name is not used.
    std::unique_ptr<TOutputer> NewOutputer(const std::string& sessionFileName, const std::string& logFileName) override;

    std::unique_ptr<TConvertSession> NewSession(std::unique_ptr<TConvertTypeOptions> options) override;
    std::unique_ptr<TSourceSetOptionsBase> NewSourceSetOptions(const TConvertTypeOptions& options) override;
    std::unique_ptr<TDestSetOptionsBase> NewDestSetOptions(const TConvertTypeOptions& options) override;
    std::unique_ptr<TItemMapOptions> NewItemMapOptions(const TConvertTypeOptions& options) override;
    std::unique_ptr<TConvertItemBase> NewConvertItem() override;
    std::string GetConvertTypeByExt(const std::string& extension) const override;

    TSessionFileSetting GetFileSetting(const std::string& convertType) const;
    // The class base name of a role for a type ("Csv" and "Tsv" are looked up as "Txt").
    std::string GetSourceTypeClass(const std::string& sourceType, const std::string& role) const;
    std::string GetDestTypeClass(const std::string& destType, const std::string& role) const;
    void RegisterSourceClass(const std::string& type, const std::string& role, const std::string& baseName);
    void RegisterDestClass(const std::string& type, const std::string& role, const std::string& baseName);
    // "U" + base name + ".T" + base name.
    static std::string QualifiedClassName(const std::string& baseName);
    static bool IsFileType(const std::string& type);

    // Option objects of a role, created by their registered class names.
    std::unique_ptr<TSourceOptionsBase> NewSourceOptions(const std::string& sourceType) const;
    std::unique_ptr<TDataConvertModel> NewSourceSetChoiceOptions(const std::string& sourceType) const;
    std::unique_ptr<TDestOptionsBase> NewDestOptions(const std::string& destType) const;

    // The window's classes for a session kind, by the name of the operation that
    // creates them ("NewSourceAreaUIPackage", "NewExcuteController" ...). Raises
    // "TConvertSessionObjectFactory.<operation> Error ConvertTypeOptions: ..." for
    // options that fit no kind, except NewItemMapController, which gives empty text.
    std::string KindClassName(const std::string& operation, const TConvertTypeOptions& options) const;
    // "TTableFieldMapController" for a table; "TNullFieldMapController" for
    // "MongoCollectionSet" and "TableSet"; otherwise an error.
    virtual std::string FieldMapControllerClass(const TConvertTypeOptions& options) const;
    std::string FieldMapUIPackageClass(const TConvertTypeOptions& options) const;
    std::string PreviewUIPackageClass(const TConvertTypeOptions& options) const;
    std::string PreviewControllerClass(const TConvertTypeOptions& options) const;
    std::string ConvertUIPackageClass(const TConvertTypeOptions& options) const;
    // "Summary" and "Convert" dialogs; any other raises "Error ItemType/DlgType: ...".
    virtual std::string WizardDialogClass(const std::string& itemType, const std::string& dialogType) const;

    const TNameValueList& ExtensionMap() const { return Extensions; }

protected:
    // Fills the four tables, in this order; the concrete factory calls it from
    // its constructor (the tables are its own).
    void RegisterAll();
    virtual void RegisterExtensions() = 0;
    virtual void RegisterFileSettings() = 0;
    virtual void RegisterDialogClasses() = 0;
    virtual void RegisterClasses() = 0;

    // Where the source and destination sides are made. Until the JSON source
    // and table destination classes are wired in here, stand-ins holding no keys.
    virtual std::unique_ptr<TSourceSetOptionsBase> New1ItemSourceSetOptions(const std::string& sourceType);
    virtual std::unique_ptr<TSourceSetOptionsBase> NewNItemSourceSetOptions(const std::string& sourceType,
                                                                            const std::string& setType);
    virtual std::unique_ptr<TDestSetOptionsBase> New1ItemDestSetOptions(const std::string& destType);
    virtual std::unique_ptr<TDestSetOptionsBase> NewNItemDestSetOptions(const std::string& destType);

    TNameValueList Extensions;
    std::map<std::string, TSessionFileSetting> FileSettings;
    std::map<std::string, TNameValueList> SourceClasses;
    std::map<std::string, TNameValueList> DestClasses;

private:
    enum class Kind { OneToOne, NToOne, NToN };
    // The kind of the options, or the error of the named operation.
    static Kind KindOf(const TConvertTypeOptions& options, const std::string& operation);
};

} // namespace tarnwick
