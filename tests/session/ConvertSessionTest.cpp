/*
 * Tests a conversion session against real files in a temporary folder. It covers how the session
 * writes its option groups into one section of an ini-style file and reads them back, and how a
 * later save keeps hand-made content and leaves a backup. It also covers change detection, the
 * caption, the recently used lists, and preparing one item for conversion. Every session comes
 * from the test factory, whose RegistryFile points into the temp folder before any session is
 * made. The source and dest helpers cast the session's option sets back to the test types so a
 * test can set their single keys.
 */
#include "TestFactory.h"

#include "platform/IniFile.h"
#include "session/MruList.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace tarnwick;
using tarnwick::test::readFile;
using tarnwick::test::TempDir;
using tarnwick::test::TTestDestSet;
using tarnwick::test::TTestFactory;
using tarnwick::test::TTestSourceSet;

namespace {

class ConvertSessionTest : public ::testing::Test {
protected:
    TempDir dir;
    TTestFactory factory;

    // Runs before each test body; sessions copy RegistryFile when they are created, so it has to
    // be set here and not after newSession.
    void SetUp() override { factory.RegistryFile = dir.file("registry.ini"); }

    std::unique_ptr<TConvertSession> newSession(const std::string& type)
    {
        return factory.NewSession(std::make_unique<TConvertTypeOptions>(type));
    }
    // The reference dynamic_cast throws std::bad_cast if the factory ever hands the session a
    // different set type.
    static TTestSourceSet& source(TConvertSession& s) { return dynamic_cast<TTestSourceSet&>(s.SourceSetOptions()); }
    static TTestDestSet& dest(TConvertSession& s) { return dynamic_cast<TTestDestSet&>(s.DestSetOptions()); }
};

} // namespace

TEST_F(ConvertSessionTest, WritesTheSixGroupsInOrderIntoTheMainSection)
{
    // JsonToTable gets the 1To1 file settings from the test factory, including the Load section
    // name used below.
    auto s = newSession("JsonToTable");
    source(*s).Source.SourceFile = "/data/orders.json";
    dest(*s).Dest.Table = "orders";
    s->MiscOptions().LogFile = "/tmp/run.log";
    s->SaveToFile(dir.file("a.jif"));
    // Expected order: four type keys, the source key, the dest key, three row keys and two misc
    // keys; unset numbers show their defaults, LoadRows 0, SkipRows 0 and ErrorsToAllow 50.
    EXPECT_EQ(readFile(dir.file("a.jif")),
              "[Load]\n"
              "ConvertType=JsonToTable\nSourceType=Json\nDestType=Table\nSourceStoreType=\n"
              "SourceFile=/data/orders.json\n"
              "DestTable=orders\n"
              "LoadRowsType=\nLoadRows=0\nSkipRows=0\n"
              "ErrorsToAllow=50\nLogFile=/tmp/run.log\n");
    // The file did not exist before this save, so no backup is expected.
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.jif.bak")));
}

TEST_F(ConvertSessionTest, HandEditedFileLoadsAndSavingAgainKeepsTheRestWithABackup)
{
    const std::string longLog(300000, 'L');
    const std::string longRows(3000, 'p');
    // Mixed-case section and key names, CRLF line ends, spaces around '=', sections before and
    // after, and an unknown key check that loading matches names case-insensitively and that
    // saving rewrites only its own keys.
    const std::string edited = "[TargetDB]\r\nServer=db.example\r\n\r\n"
                               "[LOAD]\r\n"
                               "convertType=JsonToTable\r\nSOURCETYPE=Json\r\ndesttype=Table\r\n"
                               "sourcefile = /data/in.json\r\n"
                               "DESTTABLE=t1\r\n"
                               "loadrowstype=" + longRows + "\r\n"
                               "skiprows=3\r\n"
                               "errorstoallow=0\r\n"
                               "LOGFILE=" + longLog + "\r\n"
                               "HandAdded=keep me\r\n"
                               "\r\n[Notes]\r\nText=free\r\n";
    const std::string file = dir.write("edited.jif", edited);

    auto s = newSession("JsonToTable");
    s->LoadFromFile(file);
    EXPECT_EQ(source(*s).Source.SourceFile, "/data/in.json");
    EXPECT_EQ(dest(*s).Dest.Table, "t1");
    // The 3000-character value comes back cut to its first 2047 characters, while the
    // 300000-character log path comes back whole, so the two keys go through readers with
    // different limits.
    EXPECT_EQ(s->RowsSelectOptions().LoadRowsType, longRows.substr(0, 2047));   // plain reader
    EXPECT_EQ(s->RowsSelectOptions().SkipRows, 3);
    // LoadRows is absent from the file and loads as 0.
    EXPECT_EQ(s->RowsSelectOptions().LoadRows, 0);
    EXPECT_EQ(s->MiscOptions().ErrorsToAllow, 0);
    EXPECT_EQ(s->MiscOptions().LogFile, longLog);   // session reader

    s->MiscOptions().ErrorsToAllow = 7;
    s->SaveToFile(file);
    // The backup holds the file exactly as it was before the save, CRLFs included.
    EXPECT_EQ(readFile(file + ".bak"), edited);
    const TMyIniFile ini(file);
    EXPECT_EQ(ini.ReadString("TargetDB", "Server", ""), "db.example");
    EXPECT_EQ(ini.ReadString("Notes", "Text", ""), "free");
    EXPECT_EQ(ini.ReadString("Load", "HandAdded", ""), "keep me");
    EXPECT_EQ(ini.ReadString("Load", "LogFile", ""), longLog);
    EXPECT_EQ(ini.ReadInteger("Load", "ErrorsToAllow", -1), 7);
    // The section keeps its LOAD spelling and all three sections keep their order, so the save
    // updated the existing section in place instead of adding a new one.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"TargetDB", "LOAD", "Notes"}));

    // A second save replaces the older backup.
    s->MiscOptions().ErrorsToAllow = 8;
    // Taken after the first save, so the second backup must equal the first save's output and not
    // the hand-edited text.
    const std::string before = readFile(file);
    s->SaveToFile(file);
    EXPECT_EQ(readFile(file + ".bak"), before);
}

TEST_F(ConvertSessionTest, MissingOrUnreadableKeysLoadAsDefaults)
{
    struct Case {
        const char* text;
        int errorsToAllow;
    } cases[] = {
        {"[Load]\n", 50},
        {"[Load]\nErrorsToAllow=0\n", 0},
        {"[Load]\nErrorsToAllow=many\n", 50},
        {"[Load]\nErrorsToAllow=-1\n", -1},
        {"", 50},
    };
    for (const auto& c : cases) {
        auto s = newSession("JsonToTable");
        // Set to a non-default value first so each case shows that loading overwrites it: an
        // unparsable number, a missing key or an empty file give 50, while an explicit 0 or -1 is
        // kept.
        s->MiscOptions().ErrorsToAllow = 99;
        s->LoadFromFile(dir.write("d.jif", c.text));
        EXPECT_EQ(s->MiscOptions().ErrorsToAllow, c.errorsToAllow) << c.text;
        EXPECT_EQ(s->MiscOptions().LogFile, "");
    }
}

TEST_F(ConvertSessionTest, ConvertTypeFromTheExtensionWhenTheFileLacksIt)
{
    // A default-constructed type has no ConvertType, so the factory applies no file settings and
    // SectionName stays empty until the file is loaded.
    auto s = factory.NewSession(std::make_unique<TConvertTypeOptions>());
    EXPECT_EQ(s->SectionName, "");
    // The file has no ConvertType key; the upper-case .JIN extension still maps to JsonSetToTable
    // through the factory, and the section is found as Convert.
    s->LoadFromFile(dir.write("x.JIN", "[Convert]\nErrorsToAllow=4\n"));
    EXPECT_EQ(s->SectionName, "Convert");
    EXPECT_EQ(s->MiscOptions().ErrorsToAllow, 4);
    EXPECT_EQ(s->ConvertTypeOptions().ConvertType, "JsonSetToTable");
    EXPECT_EQ(s->ConvertTypeOptions().SourceType, "");
    // SourceType stays empty, yet an empty type name still maps to the word files.
    EXPECT_EQ(SetItemWord(s->ConvertTypeOptions().SourceType), "files");
}

TEST_F(ConvertSessionTest, IsModifiedComparesWithTheFile)
{
    auto s = newSession("JsonSetToTable");
    EXPECT_TRUE(s->IsModified());   // never saved
    dest(*s).Dest.Table = "t";
    s->SaveToFile(dir.file("m.jin"));
    EXPECT_FALSE(s->IsModified());
    s->MiscOptions().ErrorsToAllow = 1;
    EXPECT_TRUE(s->IsModified());
    // ErrorsToAllow goes back to its saved value of 50, so the source change alone has to keep the
    // session modified.
    s->MiscOptions().ErrorsToAllow = 50;
    source(*s).Source.SourceFile = "other.json";
    EXPECT_TRUE(s->IsModified());
}

TEST_F(ConvertSessionTest, DescriptionCaptionAndBlank)
{
    auto s = newSession("JsonToTable");
    // Only the source side has a default; the destination table is still empty.
    EXPECT_TRUE(s->IsBlank());   // no destination yet
    source(*s).Source.SourceFile = "/d/in.json";
    dest(*s).Dest.Table = "t";
    EXPECT_FALSE(s->IsBlank());
    // Zero items make a filled session blank again.
    source(*s).Count = 0;
    EXPECT_TRUE(s->IsBlank());   // no items
    EXPECT_EQ(s->GetDescription(), "From : /d/in.json\r\nTo : t");
    EXPECT_EQ(s->GetCaption(), s->GetDescription());
    s->SaveToFile(dir.file("c.jif"));
    // Once saved, the caption becomes the file path, and the session no longer counts as blank
    // even with zero items.
    EXPECT_EQ(s->GetCaption(), dir.file("c.jif"));
    EXPECT_FALSE(s->IsBlank());
}

TEST_F(ConvertSessionTest, RecentlyUsedListKeepsNewestFirst)
{
    auto one = newSession("JsonToTable");
    auto set = newSession("JsonSetToTable");
    one->SaveToFile(dir.file("a.jif"));
    one->SaveToFile(dir.file("b.jif"));
    set->SaveToFile(dir.file("n.jin"));
    // Loading a.jif moves it ahead of b.jif; 1To1 and NTo1 sessions keep separate lists in the
    // same registry file.
    one->LoadFromFile(dir.file("a.jif"));
    EXPECT_EQ(TMruList("1To1SessionList", factory.RegistryFile).Items(),
              (std::vector<std::string>{dir.file("a.jif"), dir.file("b.jif")}));
    EXPECT_EQ(TMruList("NTo1SessionList", factory.RegistryFile).Items(), (std::vector<std::string>{dir.file("n.jin")}));
    for (int i = 0; i < 12; ++i)
        one->SaveToFile(dir.file("f" + std::to_string(i) + ".jif"));
    const auto items = TMruList("1To1SessionList", factory.RegistryFile).Items();
    // After twelve more saves the 1To1 list holds exactly kMaxItems entries, with the latest save
    // first.
    ASSERT_EQ(items.size(), TMruList::kMaxItems);
    EXPECT_EQ(items.front(), dir.file("f11.jif"));
}

TEST_F(ConvertSessionTest, SavingSucceedsWhenTheRecentlyUsedListCannotBeWritten)
{
    // The registry path runs through a regular file used as a folder, so writing the recently used
    // list fails; the session file is still expected to be written, with no exception escaping.
    factory.RegistryFile = dir.write("blocker", "x") + "/registry.ini";   // folder is a file
    auto s = newSession("JsonToTable");
    EXPECT_NO_THROW(s->SaveToFile(dir.file("s.jif")));
    EXPECT_EQ(TMyIniFile(dir.file("s.jif")).ReadString("Load", "ConvertType", ""), "JsonToTable");
}

TEST_F(ConvertSessionTest, ConfigOneFillsTheItemAndFlagsASharedDestination)
{
    auto s = newSession("JsonSetToTable");
    source(*s).Count = 3;
    const auto& dest = dynamic_cast<TTestDestSet&>(s->DestSetOptions()).Dest;
    // First and last flags for items 0, 1 and 2 of a three-item set: only item 0 is first and only
    // item 2 is last.
    const bool expected[3][2] = {{true, false}, {false, false}, {false, true}};
    for (int i = 0; i < 3; ++i) {
        s->ConfigOne(i);
        EXPECT_EQ(source(*s).Selected, i);
        EXPECT_TRUE(dest.InSet);
        EXPECT_EQ(dest.IsFirstItem, expected[i][0]) << i;
        EXPECT_EQ(dest.IsLastItem, expected[i][1]) << i;
    }
    // The item config points at the session's own option objects rather than copies.
    const TItemConfig& c = s->ConvertItem().Config;
    EXPECT_TRUE(c.IsMultiItem);
    EXPECT_EQ(c.SourceOptions, &source(*s).Source);
    EXPECT_EQ(c.DestOptions, &dest);
    EXPECT_EQ(c.RowsSelectOptions, &s->RowsSelectOptions());
    EXPECT_EQ(c.MiscOptions, &s->MiscOptions());

    // With a single item, that item is both first and last and the config is not multi-item.
    source(*s).Count = 1;
    s->ConfigOne(0);
    EXPECT_TRUE(dest.IsFirstItem && dest.IsLastItem);
    EXPECT_FALSE(s->ConvertItem().Config.IsMultiItem);

    auto single = newSession("JsonToTable");
    single->ConfigOne(0);
    const auto& singleDest = dynamic_cast<TTestDestSet&>(single->DestSetOptions()).Dest;
    // A 1To1 session raises none of the set flags and reports one item.
    EXPECT_FALSE(singleDest.InSet || singleDest.IsFirstItem || singleDest.IsLastItem);
    EXPECT_EQ(single->ItemCount(), 1);
}

TEST_F(ConvertSessionTest, LogFileThatIsTheSourceFileInAnySpellingIsRefused)
{
    // The source file is reached five ways below: absolute path, relative path, a path with .. and
    // . parts, a directory symlink and a hard link; ConfigOne has to reject each with the same
    // message.
    const std::string data = dir.write("data/in.json", "{}");
    std::filesystem::create_directory_symlink(dir.file("data"), dir.file("link"));
    std::filesystem::create_hard_link(data, dir.file("hard.json"));
    const std::string cwd = std::filesystem::current_path();
    // Relative spellings now resolve inside the temp folder; the old working directory is restored
    // at the end.
    std::filesystem::current_path(dir.path());

    auto s = newSession("JsonToTable");
    source(*s).Source.SourceFile = data;
    for (const std::string& logFile : {data, std::string("data/in.json"), std::string("data/../data/./in.json"),
                                       dir.file("link/in.json"), dir.file("hard.json")}) {
        s->MiscOptions().LogFile = logFile;
        try {
            s->ConfigOne(0);
            ADD_FAILURE() << "accepted " << logFile;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), "Log File can not set to Source Data File.");
        }
    }
    // An empty log path, a name that only begins like the source file, and a file that does not
    // exist yet are all accepted.
    for (const std::string& logFile : {std::string(), std::string("data/in.json.log"), dir.file("new.log")}) {
        s->MiscOptions().LogFile = logFile;
        EXPECT_NO_THROW(s->ConfigOne(0)) << logFile;
    }
    std::filesystem::current_path(cwd);
}
