/*
 * Checks that the INI reader and writer keep hand-edited files intact, look up sections and keys
 * regardless of case, and write values back so they read the same. It covers parsing integers and
 * booleans, the value length limits, refusing text that would change the file's structure,
 * converting the file's encoding and keeping its permissions. The registry tests map each
 * backslash key path to a section of its own INI file, with values as keys in that section.
 */
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarnwick;
using tarnwick::test::readFile;
using tarnwick::test::TempDir;

namespace {

// A comment, a key with mixed case and spaces around "=", a quoted value, an empty value, a line
// with no "=", a blank line and CRLF endings, all in one file.
const char* kHandEdited =
    "; made by hand\r\n"
    "[load]\r\n"
    "convertTYPE = JsonToTable\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Empty=\r\n"
    "not an entry\r\n"
    "\r\n"
    "[Other]\r\n"
    "Keep=me\r\n";

} // namespace

TEST(IniFile, ReadsByNameWithoutRegardToCase)
{
    TempDir dir;
    TIniFile ini(dir.write("s.ini", kHandEdited));
    EXPECT_TRUE(ini.SectionExists("LOAD"));
    // The spaces on both sides of "=" are trimmed.
    EXPECT_EQ(ini.ReadString("Load", "ConvertType", "x"), "JsonToTable");
    // The outer quotes are removed, but the spaces inside them stay.
    EXPECT_EQ(ini.ReadString("LOAD", "quoted", "x"), "  padded  ");
    EXPECT_EQ(ini.ReadString("Load", "Empty", "x"), "");
    // A key with an empty value still counts as present, so the default "x" above is not used.
    EXPECT_TRUE(ini.ValueExists("load", "EMPTY"));
    EXPECT_EQ(ini.ReadString("Load", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("NoSuch", "ConvertType", "dflt"), "dflt");
    // Sections come back in file order, spelled as in the file.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"load", "Other"}));
    // The line without "=" is not a key and is left out.
    EXPECT_EQ(ini.ReadSection("Load"), (std::vector<std::string>{"convertTYPE", "Quoted", "Empty"}));
    EXPECT_EQ(ini.ReadSectionValues("other"), (std::vector<std::string>{"Keep=me"}));
    // A missing file reads like an empty one, and the default comes back.
    EXPECT_EQ(TIniFile(dir.file("absent.ini")).ReadInteger("Load", "N", 7), 7);
}

TEST(IniFile, UpdatesInPlaceAndKeepsEveryOtherLine)
{
    TempDir dir;
    TIniFile ini(dir.write("s.ini", kHandEdited));
    // The line is replaced where it stands and keeps its CRLF ending.
    ini.WriteString("LOAD", "ConvertType", "JsonSetToTable");   // existing key, other case
    // The new key goes after the section's last line, "not an entry" included, and before the
    // blank line.
    ini.WriteString("Load", "LogFile", "run.log");              // new key in existing section
    // A new section is added at the end of the file, after a blank separator line.
    ini.WriteInteger("New", "ErrorsToAllow", 0);                // new section
    EXPECT_EQ(readFile(ini.FileName()),
              "; made by hand\r\n"
              "[load]\r\n"
              "ConvertType=JsonSetToTable\r\n"   // the writer's spelling
              "Quoted=\"  padded  \"\r\n"
              "Empty=\r\n"
              "not an entry\r\n"
              "LogFile=run.log\r\n"
              "\r\n"
              "[Other]\r\n"
              "Keep=me\r\n"
              "\r\n"
              "[New]\r\n"
              "ErrorsToAllow=0\r\n");
    ini.DeleteKey("load", "QUOTED");
    ini.EraseSection("other");
    EXPECT_FALSE(ini.ValueExists("Load", "Quoted"));
    EXPECT_FALSE(ini.SectionExists("Other"));
    EXPECT_EQ(ini.ReadString("Load", "LogFile", ""), "run.log");
}

TEST(IniFile, ValuesRoundTripExactly)
{
    TempDir dir;
    TIniFile ini(dir.file("new.ini"));
    // Each value would be changed by trimming or by quote removal if it were written bare, so the
    // writer must protect them for the read to give them back.
    const std::string values[] = {"", " lead", "trail\t", "\"quoted\"", "'single'", "a=b;c [d]", "caf\xC3\xA9"};
    for (std::size_t i = 0; i < std::size(values); ++i)
        ini.WriteString("S", "K" + std::to_string(i), values[i]);
    for (std::size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(ini.ReadString("S", "K" + std::to_string(i), "x"), values[i]) << i;
}

TEST(IniFile, IntegersAndBooleans)
{
    TempDir dir;
    // Padded and signed numbers parse. "12abc", an empty value, a number beyond int range and a
    // missing key all fall back to the default.
    TIniFile ini(dir.write("s.ini", "[S]\nA=12\nB= -3 \nC=12abc\nD=\nE=99999999999\nT=1\nF=0\nW=yes\nP=+4\n"));
    EXPECT_EQ(ini.ReadInteger("S", "A", 50), 12);
    EXPECT_EQ(ini.ReadInteger("S", "B", 50), -3);
    EXPECT_EQ(ini.ReadInteger("S", "P", 50), 4);
    for (const char* notNumber : {"C", "D", "E", "Missing"})
        EXPECT_EQ(ini.ReadInteger("S", notNumber, 50), 50) << notNumber;
    EXPECT_TRUE(ini.ReadBool("S", "T", false));
    EXPECT_FALSE(ini.ReadBool("S", "F", true));
    // "yes" is not a number, so the default comes back whether it is true or false.
    EXPECT_TRUE(ini.ReadBool("S", "W", true));
    EXPECT_FALSE(ini.ReadBool("S", "W", false));
    ini.WriteBool("S", "New", true);
    ini.WriteBool("S", "T", false);
    // Booleans are written as "1" and "0", and an existing key is overwritten.
    EXPECT_EQ(ini.ReadString("S", "New", ""), "1");
    EXPECT_EQ(ini.ReadString("S", "T", ""), "0");
}

TEST(IniFile, ReadLimitsCountCharacters)
{
    TempDir dir;
    const std::string longText(300000, 'x');
    const std::string euros = std::string(2047, 'a') + "\xE2\x82\xAC\xE2\x82\xAC";
    TIniFile ini(dir.file("s.ini"));
    ini.WriteString("Load", "LogFile", longText);
    ini.WriteString("Load", "Euro", euros);
    // The plain reader stops at kIniMaxValueLength, while TMyIniFile returns the whole value.
    EXPECT_EQ(ini.ReadString("Load", "LogFile", "").size(), kIniMaxValueLength);
    EXPECT_EQ(TMyIniFile(ini.FileName()).ReadString("Load", "LogFile", ""), longText);
    // No byte of either three-byte euro sign comes back, so this cut does not split a UTF-8
    // character.
    EXPECT_EQ(ini.ReadString("Load", "Euro", ""), std::string(2047, 'a'));
    const std::string tooLong(kSessionIniMaxValueLength + 5, 'y');
    ini.WriteString("Load", "Huge", tooLong);
    // TMyIniFile has its own, larger cap, and a value five characters over it reads back cut to
    // it.
    EXPECT_EQ(TMyIniFile(ini.FileName()).ReadString("Load", "Huge", "").size(), kSessionIniMaxValueLength);
}

TEST(IniFile, RefusesWhatWouldReadBackDifferently)
{
    TempDir dir;
    TIniFile ini(dir.write("s.ini", "[Load]\nA=1\n"));
    // A line break would smuggle a new key or section into the file.
    EXPECT_THROW(ini.WriteString("Load", "LogFile", "x\n[TargetDB]\nPassword=p"), Exception);
    // An "=" in a key name would move the split between key and value on reading.
    EXPECT_THROW(ini.WriteString("Load", "a=b", "x"), Exception);
    EXPECT_THROW(ini.WriteString("Lo]ad", "A", "x"), Exception);
    // Each refused write throws before touching the file, which stays byte for byte the same.
    EXPECT_EQ(readFile(ini.FileName()), "[Load]\nA=1\n");
}

TEST(IniFile, ReadsWindows1252AndWritesUtf8KeepingThePermissions)
{
    TempDir dir;
    const std::string path = dir.write("s.ini", "[Load]\nName=caf\xE9\n");
    ::chmod(path.c_str(), 0600);
    TIniFile ini(path);
    // The byte 0xE9 is not valid UTF-8, so it is read as Windows-1252 and returned as UTF-8 "é".
    EXPECT_EQ(ini.ReadString("Load", "Name", ""), "caf\xC3\xA9");
    ini.WriteString("Load", "Other", "1");
    // Any write stores the whole file as UTF-8, and the LF line endings are kept.
    EXPECT_EQ(readFile(path), "[Load]\nName=caf\xC3\xA9\nOther=1\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The rewritten file keeps the mode 0600 it had before.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(IniFile, WriteIntoMissingFolderFails)
{
    TempDir dir;
    TIniFile ini(dir.file("no/such/folder/s.ini"));
    try {
        ini.WriteString("S", "K", "v");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Unable to write to " + ini.FileName());
    }
}

TEST(Registry, KeysAreSectionsAndValuesAreKeys)
{
    TempDir dir;
    // None of these folders exist yet, and creating a key has to create them.
    const std::string file = dir.file("cfg/Ovelmark/registry.ini");
    {
        TRegistry reg(file);
        // Without the create flag, a missing key is not opened. A leading backslash names the same
        // path.
        EXPECT_FALSE(reg.OpenKey("Software\\Ovelmark\\PostgresList\\local", false));
        ASSERT_TRUE(reg.OpenKey("\\Software\\Ovelmark\\PostgresList\\local", true));
        reg.WriteString("Server", "127.0.0.1");
        reg.WriteInteger("Port", 5432);
        reg.WriteBool("UseSSH", false);
        ASSERT_TRUE(reg.OpenKey("Software\\Ovelmark\\PostgresList\\LastTime", true));
        ASSERT_TRUE(reg.OpenKey("Software\\Ovelmark\\PostgresList\\other\\deeper", true));
    }
    TRegistry reg(file);
    ASSERT_TRUE(reg.OpenKey("software\\ovelmark\\postgreslist", false));
    // Subkeys are matched regardless of case, and only direct children are listed, in creation
    // order and spelled as created. "LastTime" has no values and is still listed, while "deeper"
    // is not.
    EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"local", "LastTime", "other"}));
    ASSERT_TRUE(reg.OpenKey("Software\\Ovelmark\\PostgresList\\LOCAL", false));
    EXPECT_EQ(reg.ReadString("server"), "127.0.0.1");
    EXPECT_EQ(reg.ReadInteger("Port"), 5432);
    EXPECT_FALSE(reg.ReadBool("UseSSH"));
    // A missing string reads as empty, but a missing integer throws.
    EXPECT_EQ(reg.ReadString("Missing"), "");
    try {
        reg.ReadInteger("SSHPort");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Cannot read registry value \"SSHPort\"");
    }
    EXPECT_TRUE(reg.DeleteValue("Port"));
    EXPECT_FALSE(reg.ValueExists("Port"));
    // Deleting a key removes its subkeys as well.
    EXPECT_TRUE(reg.DeleteKey("Software\\Ovelmark\\PostgresList\\other"));
    EXPECT_FALSE(reg.KeyExists("Software\\Ovelmark\\PostgresList\\other\\deeper"));
    EXPECT_TRUE(reg.KeyExists("Software\\Ovelmark\\PostgresList\\local"));
}

TEST(Registry, DefaultFileIsUnderTheConfigFolder)
{
    TempDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(TRegistry::DefaultFileName(), dir.path() + "/Ovelmark/registry.ini");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Ovelmark\\Tarnwick", true));
    reg.WriteString("StartPage", "1");
    // The section name is the full key path as written, and its value sits inside that section.
    EXPECT_EQ(readFile(dir.path() + "/Ovelmark/registry.ini"), "[Software\\Ovelmark\\Tarnwick]\nStartPage=1\n");
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST(IniFile, RewritesInPlaceWhenTheFolderIsReadOnly)
{
    TempDir dir;
    const std::string path = dir.write("ro/s.ini", "[S]\nA=1\n");
    ::chmod(dir.file("ro").c_str(), 0500);
    // The superuser can write into a read-only folder, so this part runs only for other users. No
    // new file can be made beside s.ini, yet the write still succeeds.
    if (::access(dir.file("ro/probe").c_str(), F_OK) != 0 && ::geteuid() != 0) {
        TIniFile ini(path);
        ini.WriteString("S", "B", "2");
        EXPECT_EQ(readFile(path), "[S]\nA=1\nB=2\n");
    }
    ::chmod(dir.file("ro").c_str(), 0700);
}
