/*
 * Tests the batch options. It covers deriving log and batch names from a session name, masking the
 * password in logon parameters, and the order in which Check reports missing values. It also
 * covers CreateBatchFile writing the logon into the session and a single executable shell line.
 * The last test runs each generated script through sh with names full of shell characters and
 * checks that the program receives them byte for byte.
 */
#include "batch/core/BatchOptions.h"
#include "connection/PostgresDBLogonOption.h"
#include "platform/Exception.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

namespace tarnwick {
namespace {

// Fixed logon values; the expected session text in the batch-file test depends on them.
TPostgresDBLogonOption SampleLogon()
{
    TPostgresDBLogonOption option;
    option.Username = "loader";
    option.Password = "tarnwick";
    option.Server = "db.example";
    option.Port = "5433";
    option.Database = "sales";
    return option;
}

TEST(BatchOptions, DerivedNamesChangeOnlyTheFileNamesExtension)
{
    // Only the extension of the last path component changes: a dotted folder is left alone, and a
    // name without an extension gets one appended.
    const struct {
        const char* session;
        const char* log;
        const char* batch;
    } cases[] = {
        {"/jobs/orders.jif", "/jobs/orders.log", "/jobs/orders.sh"},
        {"/a.jif/b.jif", "/a.jif/b.log", "/a.jif/b.sh"},
        {"/a.jif/b", "/a.jif/b.log", "/a.jif/b.sh"},
    };
    for (const auto& c : cases) {
        std::string log, batch;
        DeriveFileNames(c.session, log, batch);
        EXPECT_EQ(log, c.log) << c.session;
        EXPECT_EQ(batch, c.batch) << c.session;
    }
}

TEST(BatchOptions, MaskPasswordHidesOnlyTheFirstPasswordValue)
{
    // The value becomes six asterisks whatever its length. An escaped quote inside the value does
    // not end it, and only the first password key is touched.
    const struct {
        std::string text, masked;
    } cases[] = {
        {R"( user="u" password="secret" server="s")", R"( user="u" password="******" server="s")"},
        {R"( password="a" password="b")", R"( password="******" password="b")"},
        {R"( password="ab\"cd" server="s")", R"( password="******" server="s")"},
        {R"( user="u")", R"( user="u")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskPassword(c.text), c.masked) << c.text;

    TPostgresDBLogonOption logon = SampleLogon();
    logon.Password = "x\"y$z";
    // Masking the plain parameters gives the same text the logon produces with its own masking,
    // even for a password holding a quote and a dollar sign.
    EXPECT_EQ(MaskPassword(logon.GetCmdLineParams()), logon.GetCmdLineParams(true));
}

TEST(BatchOptions, CheckTakesTheLogonsBeforeTheFileNames)
{
    // Each row supplies one more value, so a row's message is the first check still failing. The
    // order is the destination password (only when a logon is set), then the session, log and
    // batch names, then line breaks in the two output names.
    const struct {
        bool dest;
        const char* password;
        const char* session;
        const char* log;
        const char* batch;
        const char* message;
    } cases[] = {
        {true, "", "", "", "", "Please enter Password."},
        {true, "pw", "", "", "", "Please enter sessoin file name."},
        {false, "", "/s.jif", "", "", "Please enter log file name."},
        {false, "", "/s.jif", "/s.log", "", "Please enter batch file name."},
        {false, "", "/s.jif", "/s\n.log", "/s.sh", "The log file name must not contain a line break."},
        {false, "", "/s.jif", "/s.log", "/s\r.sh", "The batch file name must not contain a line break."},
        {true, "pw", "/s.jif", "/s.log", "/s.sh", ""},
    };
    for (const auto& c : cases) {
        TPostgresDBLogonOption logon = SampleLogon();
        logon.Password = c.password;
        TLogonBatchOptions options;
        options.DestLogonOption = c.dest ? &logon : nullptr;
        options.SessionFile = c.session;
        options.LogFile = c.log;
        options.BatchFile = c.batch;
        // Check returns true exactly when the expected message is empty.
        EXPECT_EQ(options.Check(), *c.message == 0) << c.message;
        EXPECT_EQ(options.ErrorMessage, c.message);
    }
}

TEST(BatchOptions, CreateBatchFileSavesTheLogonAndWritesOneExecutableLine)
{
    test::TempDir dir;
    const std::string before = "; kept\n[Load]\nConvertType=JsonToTable\n\n[Other]\nKey=Value\n";
    const std::string session = dir.write("orders.jif", before);
    TPostgresDBLogonOption logon = SampleLogon();
    TLogonBatchOptions options;
    options.DestLogonOption = &logon;
    options.SessionFile = session;
    DeriveFileNames(session, options.LogFile, options.BatchFile);
    options.ProgramPath = "/opt/tarnwick/bin/tarnwick";
    options.CreateBatchFile();

    // The session's own text stays as it was, and a [TargetDB] section with the encrypted password
    // and logon keys is appended to it.
    EXPECT_EQ(test::readFile(session),
              before + "\n[TargetDB]\nSavePassword=1\nPasswordEncrypted=1\nPassword=02E8D812DB2209F4\nUseUnicode=0\n"
                       "UseSSH=0\nDBType=PostgreSQL\nServer=db.example\nPort=5433\nUsername=loader\nDatabase=sales\n");
    // Afterwards the logon object's SavePassword is false, though the section written says
    // SavePassword=1.
    EXPECT_FALSE(logon.SavePassword);
    // The program and each name are single-quoted, with two blanks after the program.
    EXPECT_EQ(test::readFile(options.BatchFile), "'/opt/tarnwick/bin/tarnwick'  session='" + session + "' logfile='" +
                                                     dir.file("orders.log") + "'\n");
    struct stat info {};
    ASSERT_EQ(stat(options.BatchFile.c_str(), &info), 0);
    // The batch file is executable by everyone and writable only by its owner.
    EXPECT_EQ(info.st_mode & 0777, 0755u);

    // A newline in the session name throws before anything is written, so no file of that name
    // appears.
    options.SessionFile = dir.file("bad\nname.jif");
    EXPECT_THROW(options.CreateBatchFile(), Exception);
    EXPECT_FALSE(std::filesystem::exists(options.SessionFile));
}

// The script, run by sh, hands the program exactly the names it was given.
TEST(BatchOptions, HostileNamesReachTheProgramUnchanged)
{
    const std::string names[] = {
        "two  blanks", "$HOME", "`touch pwned`", "$(touch pwned)", "say \"hi\"", "it's", "100%", "back\\slash",
        "a\\%b", "all '\"$`\\% of it",
    };
    test::TempDir dir;
    const std::string argsFile = dir.file("args");
    for (const auto& name : names) {
        const std::string folder = dir.file(name);
        std::filesystem::create_directories(folder);
        const std::string program = folder + "/prog";
        dir.write(name + "/prog", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >" +
                                      ShellQuote(argsFile) + "\n");
        chmod(program.c_str(), 0755);
        TLogonBatchOptions options;
        options.ProgramPath = program;
        options.SessionFile = folder + "/" + name + ".jif";
        DeriveFileNames(options.SessionFile, options.LogFile, options.BatchFile);
        ASSERT_TRUE(options.Check()) << options.ErrorMessage;
        options.CreateBatchFile();
        // Removing the previous run's output makes a run that writes nothing fail the comparison.
        std::remove(argsFile.c_str());
        // The script runs from the temporary folder, so a substitution in a name that did run
        // would leave its file where the final check looks.
        ASSERT_EQ(std::system(("cd " + ShellQuote(dir.path()) + " && sh " + ShellQuote(options.BatchFile)).c_str()), 0);
        EXPECT_EQ(test::readFile(argsFile), "session=" + options.SessionFile + "\nlogfile=" + options.LogFile + "\n")
            << name;
    }
    // No backquote or $( ) in any name was executed.
    EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
}

} // namespace
} // namespace tarnwick
