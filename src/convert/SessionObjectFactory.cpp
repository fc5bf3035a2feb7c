/*
 * Maps session types to class names and builds sessions, their options and the executor.
 * RegisterAll fills the extension list, the file settings and the per-role class lists for source
 * and destination types. KindOf sorts a session's type options into 1-to-1, N-to-1 or N-to-N, and
 * the New methods and KindClassName pick their classes by that kind. LoadSession gets the options
 * from the file or, failing that, from its extension, settles the file type of an export
 * destination, then builds the session and loads it. Registered base names become qualified names
 * and are created through TRttiUtil.
 */
#include "convert/SessionObjectFactory.h"

#include "convert/Outputer.h"
#include "convert/RttiUtil.h"
#include "convert/SessionExecutor.h"
#include "platform/Exception.h"
#include "platform/IniDocument.h"
#include "platform/IniFile.h"

#include <array>
#include <filesystem>

namespace tarnwick {
namespace {

using platform::IniDocument;

// Prefix of every error message the factory throws.
const std::string kFactory = "TConvertSessionObjectFactory.";

// The extension keeps its dot: "a.jif" gives ".jif"; a name without one gives an empty string.
std::string extensionOf(const std::string& fileName) { return std::filesystem::path(fileName).extension().string(); }

// Csv and Tsv use Txt's registration, and the subject names Txt. A role with no list throws
// "TryGetValue False Error"; a type with an empty value in that list throws "Result Empty Error".
// Example: type "Tsv", role "SourceOptions" looks up "Txt" in the "SourceOptions" list.
std::string typeClass(const std::map<std::string, TNameValueList>& classes, std::string type, const std::string& role,
                      const std::string& operation, const std::string& side)
{
    if (type == "Csv" || type == "Tsv")
        type = "Txt";
    const auto list = classes.find(role);
    const std::string subject = side + "Type/ClassType: " + type + "/" + role;
    if (list == classes.end())
        throw Exception(kFactory + operation + " TryGetValue False Error " + subject);
    std::string baseName = list->second.Value(type);
    if (baseName.empty())
        throw Exception(kFactory + operation + " Result Empty Error " + subject);
    return baseName;
}

void addClass(std::map<std::string, TNameValueList>& classes, const std::string& type, const std::string& role,
              const std::string& baseName)
{
    // Keyed by role first, then by type; operator[] creates the role's list on its first
    // registration.
    classes[role].SetValue(type, baseName);
}

// The window's classes of each kind: 1-to-1, N-to-1, N-to-N. "@Role" stands for
// the class registered for the session's source ("@Source...") or destination
// type in that role.
struct KindRow {
    const char* operation;
    // Indexed by the numeric value of Kind, so the columns follow the order of the Kind
    // enumerators.
    std::array<const char*, 3> classes;
};
// Operation names are matched literally by KindClassName, "NewExcuteController" spelling included.
constexpr KindRow kKindRows[] = {
    {"NewSourceAreaUIPackage", {"@SourceUIPackage", "TNItemSourceSetUIPackage", "TNItemSourceSetUIPackage"}},
    {"NewDestAreaUIPackage", {"@DestUIPackage", "@DestUIPackage", "TNItemDestSetUIPackage"}},
    {"NewSourceSetController", {"T1ItemSourceSetController", "TNItemSourceSetController", "TNItemSourceSetController"}},
    {"NewDestSetController", {"T1ItemDestSetController", "T1ItemDestSetController", "TNItemDestSetController"}},
    {"NewExecuteUIPackage", {"TConvertExecuteUIPackage", "TNItemConvertExecuteUIPackage", "TNItemConvertExecuteUIPackage"}},
    {"NewExcuteController",
     {"TConvertSessionExecuteController", "TNItemConvertSessionExecuteController", "TNItemConvertSessionExecuteController"}},
    {"NewItemMapUIPackage", {"TNullItemMapUIPackage", "TNullItemMapUIPackage", "TItemMapUIPackage"}},
    {"NewItemMapController", {"TNullItemMapController", "TNullItemMapController", "TNToNItemMapController"}},
};

} // namespace

// Checked in this order and the first match wins; options of none of the three kinds throw with
// their description.
TConvertSessionObjectFactory::Kind TConvertSessionObjectFactory::KindOf(const TConvertTypeOptions& options,
                                                                       const std::string& operation)
{
    if (options.Is1To1())
        return Kind::OneToOne;
    if (options.IsNTo1())
        return Kind::NToOne;
    if (options.IsNToN())
        return Kind::NToN;
    throw Exception(kFactory + operation + " Error ConvertTypeOptions: " + options.Describe());
}

// Registration order: extensions, file settings, dialog classes, then classes.
void TConvertSessionObjectFactory::RegisterAll()
{
    RegisterExtensions();
    RegisterFileSettings();
    RegisterDialogClasses();
    RegisterClasses();
}

bool TConvertSessionObjectFactory::IsValidSessionFile(const std::string& fileName) const
{
    const std::string ext = extensionOf(fileName);
    // Only the extension of the name is checked; the file is not opened.
    for (const auto& [name, type] : Extensions) {
        if (name == ext)   // exact, case included
            return true;
    }
    return false;
}

std::string TConvertSessionObjectFactory::GetConvertTypeByExt(const std::string& extension) const
{
    return Extensions.Value(extension);
}

TSessionFileSetting TConvertSessionObjectFactory::GetFileSetting(const std::string& convertType) const
{
    const auto it = FileSettings.find(convertType);
    // An unregistered convert type gets a default-constructed setting.
    return it == FileSettings.end() ? TSessionFileSetting{} : it->second;
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::LoadSession(const std::string& fileName)
{
    // A file that names no kind gives null, and the convert type is then taken from the extension.
    std::unique_ptr<TConvertTypeOptions> options = TConvertTypeOptions::CreateFromFile(fileName);
    // The section the kind was read from is the one the session's keys are in.
    std::string section;
    if (options) {
        section = TDataConvertModel::GetSessionSection(fileName);
        if (options->ConvertType.empty())
            options->ConvertType = options->SourceType + "To" + options->DestType;
    } else {
        options = std::make_unique<TConvertTypeOptions>(GetConvertTypeByExt(extensionOf(fileName)));
    }

    // Kinds that export to files name their file type in the "Unload" section.
    if (options->DestType == "SelectFile" || options->DestType == "SelectFileSet") {
        const TMyIniFile ini(fileName);
        // DestType in "Unload" wins; when it is empty or still "SelectFile", FileType is read
        // instead.
        std::string fileType = ini.ReadString("Unload", "DestType", "");
        if (fileType.empty() || fileType == "SelectFile")
            fileType = ini.ReadString("Unload", "FileType", "");
        // CSV is matched through sameName and becomes Txt; the Set suffix is kept. Example:
        // "SelectFileSet" with FileType "csv" gives "TxtSet".
        if (IniDocument::sameName(fileType, "CSV"))
            fileType = "Txt";
        options->DestType = fileType + (options->DestType == "SelectFileSet" ? "Set" : "");
    }
    auto session = NewSession(std::move(options));
    // Only a section read from the file replaces the session's own SectionName.
    if (!section.empty())
        session->SectionName = section;
    // Loaded last, after the file setting and section are in place.
    session->LoadFromFile(fileName);
    return session;
}

std::unique_ptr<TSessionExecutor> TConvertSessionObjectFactory::NewExecutor()
{
    // Every executor this factory makes is a convert session executor.
    return std::make_unique<TConvertSessionExecutor>();
}

std::unique_ptr<TOutputer> TConvertSessionObjectFactory::NewOutputer(const std::string& /*sessionFileName*/,
                                                                     const std::string& logFileName)
{
    // The session file name is not used; the outputer only gets the log file.
    auto outputer = std::make_unique<TLogConvertOutputer>();
    outputer->SetLogFile(logFileName);
    return outputer;
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::NewSession(std::unique_ptr<TConvertTypeOptions> options)
{
    // Looked up before the options are moved into the session.
    const TSessionFileSetting setting = GetFileSetting(options->ConvertType);
    auto session = std::make_unique<TConvertSession>(std::move(options), *this);
    session->ApplyFileSetting(setting);
    return session;
}

std::unique_ptr<TSourceSetOptionsBase> TConvertSessionObjectFactory::NewSourceSetOptions(const TConvertTypeOptions& o)
{
    // N-to-N leaves the switch and is handled by the return after it.
    switch (KindOf(o, "NewSourceSetOptions")) {
    case Kind::OneToOne:
        return New1ItemSourceSetOptions(o.SourceType);
    case Kind::NToOne:
        return NewNItemSourceSetOptions(StripSet(o.SourceType), "SetTypeNTo1");
    case Kind::NToN:
        break;
    }
    return NewNItemSourceSetOptions(StripSet(o.SourceType), "SetTypeNToN");
}

std::unique_ptr<TDestSetOptionsBase> TConvertSessionObjectFactory::NewDestSetOptions(const TConvertTypeOptions& o)
{
    // Both 1-to-1 and N-to-1 sessions write to a single destination item.
    if (KindOf(o, "NewDestSetOptions") == Kind::NToN)
        return NewNItemDestSetOptions(StripSet(o.DestType));
    return New1ItemDestSetOptions(o.DestType);
}

std::unique_ptr<TItemMapOptions> TConvertSessionObjectFactory::NewItemMapOptions(const TConvertTypeOptions& o)
{
    // N-to-N throws below; options of no kind already throw in KindOf.
    switch (KindOf(o, "NewItemMapOptions")) {
    case Kind::OneToOne:
        return std::make_unique<T1To1ItemMapOptions>();
    case Kind::NToOne:
        return std::make_unique<TNTo1ItemMapOptions>();
    case Kind::NToN:
        break;
    }
    // One table per source file is not part of this program.
    throw Exception(kFactory + "NewItemMapOptions N To N sessions are not supported: " + o.Describe());
}

std::unique_ptr<TConvertItemBase> TConvertSessionObjectFactory::NewConvertItem()
{
    return std::make_unique<TConvertItemBase>();
}

// The stand-ins still check that the type has its option class, so a session
// of an unknown type fails as it will with the real sides.
std::unique_ptr<TSourceSetOptionsBase> TConvertSessionObjectFactory::New1ItemSourceSetOptions(const std::string& sourceType)
{
    // The result is dropped; an unregistered type throws here.
    GetSourceTypeClass(sourceType, "SourceOptions");
    return std::make_unique<TStubSourceSetOptions>();
}

std::unique_ptr<TSourceSetOptionsBase> TConvertSessionObjectFactory::NewNItemSourceSetOptions(const std::string& sourceType,
                                                                                             const std::string&)
{
    GetSourceTypeClass(sourceType, "SourceOptions");
    return std::make_unique<TStubSourceSetOptions>();
}

std::unique_ptr<TDestSetOptionsBase> TConvertSessionObjectFactory::New1ItemDestSetOptions(const std::string& destType)
{
    GetDestTypeClass(destType, "DestOptions");
    return std::make_unique<TStubDestSetOptions>();
}

std::unique_ptr<TDestSetOptionsBase> TConvertSessionObjectFactory::NewNItemDestSetOptions(const std::string& destType)
{
    GetDestTypeClass(destType, "DestOptions");
    return std::make_unique<TStubDestSetOptions>();
}

std::string TConvertSessionObjectFactory::GetSourceTypeClass(const std::string& sourceType, const std::string& role) const
{
    return typeClass(SourceClasses, sourceType, role, "GetSourceTypeClass", "Source");
}

std::string TConvertSessionObjectFactory::GetDestTypeClass(const std::string& destType, const std::string& role) const
{
    return typeClass(DestClasses, destType, role, "GetDestTypeClass", "Dest");
}

void TConvertSessionObjectFactory::RegisterSourceClass(const std::string& type, const std::string& role,
                                                       const std::string& baseName)
{
    addClass(SourceClasses, type, role, baseName);
}

void TConvertSessionObjectFactory::RegisterDestClass(const std::string& type, const std::string& role,
                                                     const std::string& baseName)
{
    addClass(DestClasses, type, role, baseName);
}

std::string TConvertSessionObjectFactory::QualifiedClassName(const std::string& baseName)
{
    // Example: base name "Foo" gives "UFoo.TFoo".
    return "U" + baseName + ".T" + baseName;
}

bool TConvertSessionObjectFactory::IsFileType(const std::string& type)
{
    // The comparison is exact and case-sensitive; set types such as "TxtSet" are not file types.
    for (const char* t : {"Txt", "Csv", "Tsv", "Ini", "Excel", "Xml", "Json", "Rdf"}) {
        if (type == t)
            return true;
    }
    return false;
}

std::unique_ptr<TSourceOptionsBase> TConvertSessionObjectFactory::NewSourceOptions(const std::string& sourceType) const
{
    // Role lookup, then the qualified name, then an RTTI instance as the base type; a type without
    // a registered class throws before creation.
    return TRttiUtil::CreateAs<TSourceOptionsBase>(QualifiedClassName(GetSourceTypeClass(sourceType, "SourceOptions")));
}

std::unique_ptr<TDataConvertModel> TConvertSessionObjectFactory::NewSourceSetChoiceOptions(const std::string& sourceType) const
{
    return TRttiUtil::CreateAs<TDataConvertModel>(
        QualifiedClassName(GetSourceTypeClass(sourceType, "SourceSetChoiceOptions")));
}

std::unique_ptr<TDestOptionsBase> TConvertSessionObjectFactory::NewDestOptions(const std::string& destType) const
{
    return TRttiUtil::CreateAs<TDestOptionsBase>(QualifiedClassName(GetDestTypeClass(destType, "DestOptions")));
}

std::string TConvertSessionObjectFactory::KindClassName(const std::string& operation, const TConvertTypeOptions& o) const
{
    // Linear search over kKindRows by operation name.
    for (const auto& row : kKindRows) {
        if (operation != row.operation)
            continue;
        // For this one operation a session of no kind gets an empty name instead of the exception
        // from KindOf.
        if (operation == "NewItemMapController" && !o.Is1To1() && !o.IsNTo1() && !o.IsNToN())
            return {};
        const std::string name = row.classes[static_cast<std::size_t>(KindOf(o, operation))];
        // The text after "@" is the role to look up, and the registered base name gets a "T"
        // prefix: a base "Foo" gives "TFoo".
        if (name.rfind("@Source", 0) == 0)
            return "T" + GetSourceTypeClass(o.SourceType, name.substr(1));
        if (name.rfind("@Dest", 0) == 0)
            return "T" + GetDestTypeClass(o.DestType, name.substr(1));
        // Names without "@" are returned as they stand.
        return name;
    }
    // Thrown for an operation with no row in kKindRows.
    throw Exception(kFactory + operation + " is not a session kind operation");
}

std::string TConvertSessionObjectFactory::FieldMapControllerClass(const TConvertTypeOptions& o) const
{
    // Only these two destination types have a field map controller; any other throws.
    if (o.DestType == "MongoCollectionSet" || o.DestType == "TableSet")
        return "TNullFieldMapController";
    throw Exception(kFactory + "NewFieldMapController Error ConvertTypeOptions: " + o.Describe());
}

std::string TConvertSessionObjectFactory::FieldMapUIPackageClass(const TConvertTypeOptions& o) const
{
    // Unlike the controller, other destination types get a class here and do not throw.
    return (o.DestType == "MongoCollectionSet" || o.DestType == "TableSet") ? "TPartUIPackage" : "TFieldMapUIPackage";
}

std::string TConvertSessionObjectFactory::PreviewUIPackageClass(const TConvertTypeOptions& o) const
{
    // Only the exact type "Table" gets the grid preview.
    return o.DestType == "Table" ? "TGridPreviewUIPackage" : "TPartUIPackage";
}

std::string TConvertSessionObjectFactory::PreviewControllerClass(const TConvertTypeOptions& o) const
{
    return o.DestType == "Table" ? "TGridPreviewController" : "TNullPreviewController";
}

std::string TConvertSessionObjectFactory::ConvertUIPackageClass(const TConvertTypeOptions& o) const
{
    return o.IsNToN() ? "TBatchConvertUIPackage" : "TConvertUIPackage";
}

std::string TConvertSessionObjectFactory::WizardDialogClass(const std::string& itemType, const std::string& dialogType) const
{
    // The class is chosen only for the "Summary" and "Convert" dialog types; any other throws
    // below.
    if (dialogType == "Summary")
        return itemType == "Table" ? "TPreviewSummaryDlg" : "TSimpleSummaryDlg";
    if (dialogType == "Convert")
        return IsSetType(itemType) ? "TOutputAllDlg" : "TOutputDlg";
    throw Exception("Error ItemType/DlgType: " + itemType + "/" + dialogType);
}

} // namespace tarnwick
