/*
 * Tests the session factory: how extensions and the type names in a session file choose a kind, 1
 * To 1 for .jif and N To 1 for .jin, which class names each kind, type and role map to, and the
 * error each unsupported combination raises. The test factory keeps the program's kinds but takes
 * three set-option creators from TConvertSessionObjectFactory, skipping
 * TCorvandSessionObjectFactory's overrides. LoadSession takes the kind from the file's main
 * section when there is one, else from the extension, and reads the options from that section;
 * NewSession applies the kind's file setting. Saving keeps unknown sections and a backup of the
 * file it replaces.
 */
#include "convert/CorvandSessionObjectFactory.h"
#include "convert/Outputer.h"
#include "convert/SessionExecutor.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include "MessageOf.h"

#include <gtest/gtest.h>

using namespace tarnwick;
using tarnwick::test::messageOf;
using tarnwick::test::TempDir;

namespace {

// The program's session kinds with sides that hold no keys: these tests are
// about kinds, sections and file settings, not about reading sources or tables.
class TKindsOnlyFactory : public TCorvandSessionObjectFactory {
protected:
    // Calls the base class version directly; the other two overrides do the same.
    std::unique_ptr<TSourceSetOptionsBase> New1ItemSourceSetOptions(const std::string& type) override
    {
        return TConvertSessionObjectFactory::New1ItemSourceSetOptions(type);
    }
    std::unique_ptr<TSourceSetOptionsBase> NewNItemSourceSetOptions(const std::string& type, const std::string& set) override
    {
        return TConvertSessionObjectFactory::NewNItemSourceSetOptions(type, set);
    }
    std::unique_ptr<TDestSetOptionsBase> New1ItemDestSetOptions(const std::string& type) override
    {
        return TConvertSessionObjectFactory::New1ItemDestSetOptions(type);
    }
};

class SessionObjectFactoryTest : public ::testing::Test {
protected:
    TempDir dir;
    TKindsOnlyFactory factory;
    // Points XDG_CONFIG_HOME at this test's temporary folder, and TearDown removes it again.
    void SetUp() override { ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }
};

} // namespace

TEST_F(SessionObjectFactoryTest, ExtensionsAndFileSettings)
{
    // Session file names are accepted by lower-case extension only, while GetConvertTypeByExt
    // below matches ".JIF" regardless of case.
    EXPECT_TRUE(factory.IsValidSessionFile("/a/b.jin"));
    EXPECT_TRUE(factory.IsValidSessionFile("b.jif"));
    EXPECT_FALSE(factory.IsValidSessionFile("b.JIN"));
    EXPECT_FALSE(factory.IsValidSessionFile("b.ini"));
    EXPECT_EQ(factory.GetConvertTypeByExt(".JIF"), "JsonToTable");
    EXPECT_EQ(factory.GetConvertTypeByExt(".jin"), "JsonSetToTable");
    EXPECT_EQ(factory.GetConvertTypeByExt(".txt"), "");
    const TSessionFileSetting s = factory.GetFileSetting("JsonSetToTable");
    EXPECT_EQ(s.MruListName, "NTo1SessionList");
    EXPECT_EQ(s.FileFilter, "N To 1 Json Import Session (*.jin)|*.jin");
    EXPECT_EQ(s.DefaultExt, "jin");
    EXPECT_EQ(s.SectionName, "Load");
    // A kind with no setting gets an empty section name.
    EXPECT_EQ(factory.GetFileSetting("Other").SectionName, "");
    EXPECT_TRUE(TConvertSessionObjectFactory::IsFileType("Json"));
    // File type names must match in case.
    EXPECT_FALSE(TConvertSessionObjectFactory::IsFileType("json"));
}

TEST_F(SessionObjectFactoryTest, TypeClassLookupsAndTheirErrors)
{
    EXPECT_EQ(factory.GetSourceTypeClass("Json", "SourceOptions"), "JsonSourceOptions");
    // The lookup accepts "json" in lower case, unlike IsFileType above.
    EXPECT_EQ(factory.GetSourceTypeClass("json", "SourceSetChoiceOptions"), "FolderChoiceOptions");
    EXPECT_EQ(factory.GetDestTypeClass("Table", "DestController"), "TableDestController");
    EXPECT_EQ(TConvertSessionObjectFactory::QualifiedClassName("JsonSourceOptions"), "UJsonSourceOptions.TJsonSourceOptions");
    // The message names the source type Txt for the input "Csv".
    EXPECT_EQ(messageOf([&] { factory.GetSourceTypeClass("Csv", "SourceOptions"); }),
              "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: Txt/SourceOptions");
    EXPECT_EQ(messageOf([&] { factory.GetSourceTypeClass("Json", "Nothing"); }),
              "TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error SourceType/ClassType: Json/Nothing");
    EXPECT_EQ(messageOf([&] { factory.GetDestTypeClass("Table", "Nothing"); }),
              "TConvertSessionObjectFactory.GetDestTypeClass TryGetValue False Error DestType/ClassType: Table/Nothing");
    EXPECT_EQ(messageOf([&] { factory.GetDestTypeClass("File", "DestOptions"); }),
              "TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error DestType/ClassType: File/DestOptions");
    // The classes themselves are created through the class registry.
    EXPECT_EQ(messageOf([&] { factory.NewSourceOptions("Json"); }),
              "Can not find class type: UJsonSourceOptions.TJsonSourceOptions");
}

TEST_F(SessionObjectFactoryTest, LoadSessionTakesTheKindFromTheFileElseTheExtension)
{
    // Type names in the file win over the extension.
    auto set = factory.LoadSession(dir.write("set.jif", "[Load]\nSourceType=JsonSet\nDestType=Table\nErrorsToAllow=5\n"));
    EXPECT_TRUE(set->ConvertTypeOptions().IsNTo1());
    EXPECT_NE(dynamic_cast<TNTo1ItemMapOptions*>(&set->ItemMapOptions()), nullptr);
    EXPECT_EQ(set->MiscOptions().ErrorsToAllow, 5);
    EXPECT_EQ(set->FileName, dir.file("set.jif"));
    EXPECT_EQ(set->ConvertTypeOptions().ConvertType, "JsonSetToTable");   // made from the two types
    EXPECT_EQ(set->DefaultExt, "jin");

    // The keys are read from the section the kind was found in.
    auto import = factory.LoadSession(dir.write("imp.jif", "[Import]\nConvertType=JsonToTable\nSourceType=Json\n"
                                                           "DestType=Table\nErrorsToAllow=9\n"));
    EXPECT_EQ(import->SectionName, "Import");
    EXPECT_EQ(import->MiscOptions().ErrorsToAllow, 9);

    // No main section: the extension decides and the options keep their defaults.
    auto one = factory.LoadSession(dir.write("plain.jif", "[Other]\nErrorsToAllow=5\n"));
    EXPECT_EQ(one->ConvertTypeOptions().ConvertType, "JsonToTable");
    EXPECT_EQ(one->ConvertTypeOptions().SourceType, "");
    EXPECT_EQ(one->ConvertTypeOptions().DestType, "");
    EXPECT_EQ(one->MiscOptions().ErrorsToAllow, 50);
    EXPECT_EQ(one->DefaultExt, "jif");
    EXPECT_NE(dynamic_cast<T1To1ItemMapOptions*>(&one->ItemMapOptions()), nullptr);

    // An empty file with an upper-case extension still becomes N To 1, so here the extension is
    // matched regardless of case.
    auto upper = factory.LoadSession(dir.write("UP.JIN", ""));
    EXPECT_NE(dynamic_cast<TNTo1ItemMapOptions*>(&upper->ItemMapOptions()), nullptr);
    EXPECT_EQ(upper->ConvertTypeOptions().ConvertType, "JsonSetToTable");
}

TEST_F(SessionObjectFactoryTest, SessionsThatFitNoKindFail)
{
    // JSON into a table set has no source set options, and the message describes the kind built
    // from the two types.
    EXPECT_EQ(messageOf([&] { factory.LoadSession(dir.write("bad.jif", "[Load]\nSourceType=Json\nDestType=TableSet\n")); }),
              "TConvertSessionObjectFactory.NewSourceSetOptions Error ConvertTypeOptions: ConvertType: JsonToTableSet, SourceType: Json, "
              "DestType: TableSet, SourceStoreType: ");
    // An unknown extension and no section leave the source type empty, so the class lookup fails
    // first.
    EXPECT_EQ(messageOf([&] { factory.LoadSession(dir.write("x.txt", "")); }),
              "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: /SourceOptions");
    // N To N kinds fail when the item map options are made.
    EXPECT_EQ(messageOf([&] {
                  factory.LoadSession(dir.write("nn.jin", "[Load]\nConvertType=JsonSetToTableSet\nSourceType=JsonSet\nDestType=TableSet\n"));
              }),
              "TConvertSessionObjectFactory.NewItemMapOptions N To N sessions are not supported: ConvertType: "
              "JsonSetToTableSet, SourceType: JsonSet, DestType: TableSet, SourceStoreType: ");
}

TEST_F(SessionObjectFactoryTest, ExportKindsTakeTheirFileTypeFromTheUnloadSection)
{
    const std::string file = dir.write("e.jif", "[Load]\nSourceType=Json\nDestType=SelectFile\n[Unload]\nFileType=csv\n");
    // "Txt" has no destination class in this program, so the session cannot be made.
    EXPECT_EQ(messageOf([&] { factory.LoadSession(file); }),
              "TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error DestType/ClassType: Txt/DestOptions");
}

TEST_F(SessionObjectFactoryTest, NewSessionAppliesTheFileSetting)
{
    // Section name and filter come from the JsonToTable file setting.
    auto s = factory.NewSession(std::make_unique<TConvertTypeOptions>("JsonToTable"));
    EXPECT_EQ(s->SectionName, "Load");
    EXPECT_EQ(s->FileFilter, "1 To 1 Json Import Session (*.jif)|*.jif");
    s->SaveToFile(dir.file("n.jif"));
    auto again = factory.LoadSession(dir.file("n.jif"));
    // The reloaded session equals the saved one, and saving clears the modified flag.
    EXPECT_TRUE(again->Equals(*s));
    EXPECT_FALSE(s->IsModified());
    EXPECT_NE(factory.NewExecutor(), nullptr);
    // The outputer keeps the log file name it was given.
    EXPECT_EQ(factory.NewOutputer("s.jif", "/tmp/run.log")->GetLogFile(), "/tmp/run.log");
}

TEST_F(SessionObjectFactoryTest, WindowClassesByKind)
{
    // A 1 To 1, an N To 1, an N To N and an unsupported kind.
    const TConvertTypeOptions one("JsonToTable"), set("JsonSetToTable"), nn("JsonSetToTableSet"), bad("JsonToTableSet");
    EXPECT_EQ(factory.KindClassName("NewSourceAreaUIPackage", one), "TJsonSourceUIPackage");
    EXPECT_EQ(factory.KindClassName("NewSourceAreaUIPackage", set), "TNItemSourceSetUIPackage");
    EXPECT_EQ(factory.KindClassName("NewDestAreaUIPackage", set), "TTableDestUIPackage");
    EXPECT_EQ(factory.KindClassName("NewExcuteController", one), "TConvertSessionExecuteController");
    EXPECT_EQ(factory.KindClassName("NewItemMapController", nn), "TNToNItemMapController");
    // For the item map controller an unsupported kind yields an empty name, while the execute
    // package lookup below throws.
    EXPECT_EQ(factory.KindClassName("NewItemMapController", bad), "");
    EXPECT_EQ(messageOf([&] { factory.KindClassName("NewExecuteUIPackage", bad); }),
              "TConvertSessionObjectFactory.NewExecuteUIPackage Error ConvertTypeOptions: " + bad.Describe());
    EXPECT_EQ(factory.FieldMapControllerClass(one), "TTableFieldMapController");
    EXPECT_EQ(factory.FieldMapControllerClass(nn), "TNullFieldMapController");
    // A file destination has no field map controller class.
    EXPECT_EQ(messageOf([&] { factory.FieldMapControllerClass(TConvertTypeOptions("JsonToFile")); }),
              "TConvertSessionObjectFactory.NewFieldMapController Error ConvertTypeOptions: ConvertType: JsonToFile, "
              "SourceType: Json, DestType: File, SourceStoreType: ");
    EXPECT_EQ(factory.FieldMapUIPackageClass(nn), "TPartUIPackage");
    EXPECT_EQ(factory.PreviewControllerClass(one), "TGridPreviewController");
    EXPECT_EQ(factory.ConvertUIPackageClass(nn), "TBatchConvertUIPackage");

    EXPECT_EQ(factory.WizardDialogClass("Json", "Source"), "TOpenJsonDlg");
    // The first step of a JSON set opens a single JSON file, the set step a folder.
    EXPECT_EQ(factory.WizardDialogClass("JsonSet", "SourceFirst"), "TOpenJsonDlg");
    EXPECT_EQ(factory.WizardDialogClass("JsonSet", "SourceSet"), "TOpenFolderDlg");
    EXPECT_EQ(factory.WizardDialogClass("Table", "Dest"), "TSetTableDlg");
    EXPECT_EQ(factory.WizardDialogClass("Table", "Summary"), "TPreviewSummaryDlg");
    EXPECT_EQ(factory.WizardDialogClass("Json", "Summary"), "TSimpleSummaryDlg");
    EXPECT_EQ(factory.WizardDialogClass("JsonSet", "Convert"), "TOutputAllDlg");
    EXPECT_EQ(factory.WizardDialogClass("Json", "Convert"), "TOutputDlg");
    // A single JSON item has no set step, so the lookup throws.
    EXPECT_EQ(messageOf([&] { factory.WizardDialogClass("Json", "SourceSet"); }), "Error ItemType/DlgType: Json/SourceSet");
}

TEST_F(SessionObjectFactoryTest, WrittenEditedByHandLoadedAndSavedAgain)
{
    const std::string file = dir.file("orders.jin");
    auto written = factory.NewSession(std::make_unique<TConvertTypeOptions>("JsonSetToTable"));
    written->MiscOptions().ErrorsToAllow = 3;
    written->SaveToFile(file);

    // By hand: names in other case, a section of its own, a very long log file name.
    const std::string longLog(300000, 'g');
    std::string text = test::readFile(file);
    // Replaces exactly the 15 characters of "ErrorsToAllow=3" with a lower-case key and a new
    // value.
    text.replace(text.find("ErrorsToAllow=3"), 15, "errorstoallow=12");
    // Only the 8 characters of "LogFile=" are replaced, so the long name goes before any value
    // already there; the check below needs the written value to be empty.
    text.replace(text.find("LogFile="), 8, "LOGFILE=" + longLog);
    // One section before the session's own and one after it.
    text = "[Mine]\nNote=hand made\n\n" + text + "\n[TargetDB]\nServer=127.0.0.1\n";
    const std::string edited = dir.write("orders.jin", text);

    auto loaded = factory.LoadSession(edited);
    EXPECT_TRUE(loaded->ConvertTypeOptions().IsNTo1());
    // Keys are found whatever their case.
    EXPECT_EQ(loaded->MiscOptions().ErrorsToAllow, 12);
    EXPECT_EQ(loaded->MiscOptions().LogFile, longLog);
    // A session just loaded counts as unmodified.
    EXPECT_FALSE(loaded->IsModified());

    loaded->MiscOptions().ErrorsToAllow = 13;
    loaded->SaveToFile(file);
    // The save keeps the hand-edited text as the .bak file, unchanged.
    EXPECT_EQ(test::readFile(file + ".bak"), text);
    const TMyIniFile ini(file);
    // Section order survives the save, and the unknown sections keep their keys.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Mine", "Load", "TargetDB"}));
    EXPECT_EQ(ini.ReadString("Mine", "Note", ""), "hand made");
    EXPECT_EQ(ini.ReadString("TargetDB", "Server", ""), "127.0.0.1");
    EXPECT_EQ(ini.ReadString("Load", "LogFile", ""), longLog);
    EXPECT_EQ(ini.ReadInteger("Load", "ErrorsToAllow", 0), 13);
}
