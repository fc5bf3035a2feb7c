// Files a run writes, when the disk or the folder refuses them: the log file,
// the bad-record file and the SQL script file. Each failure is said clearly and
// never reported as success; none crashes the run.
#include "ChildRun.h"

#include "dbschema/TableStruct.h"
#include "dbwrite/BadFileCreator.h"
#include "dbwrite/SqlWriter.h"
#include "dbwrite/TxtWriter.h"
#include "jsonsource/JsonNodeCache.h"
#include "jsonsource/JsonReader.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/FileUtil.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

namespace tarnwick::test {
namespace {

namespace fs = std::filesystem;

// The log path is aimed at a place that cannot take a new file. The run must still end with exit
// code 2, name the log path in its output and leave no file at that path.
TEST(OutputFaults, LogFileFolderNotWritableFailsTheRunAndSaysSo)
{
    TempDir home;
    OpenFolderToChild(home.path());
    // A "folder" that is a file refuses a new file even to root.
    const std::string notAFolder = home.write("not-a-folder", "x");
    // Each case pairs a log path with whether the child drops its privileges. A read-only folder
    // refuses only a process that lacks the right to write everywhere.
    struct Case {
        std::string logFile;
        bool unprivileged;
    };
    std::vector<Case> cases{{notAFolder + "/run.log", false}};
    // The read-only folder case is added only when PermissionsBindChild() says that permissions
    // bind the child. Otherwise only the file-as-folder case runs.
    if (PermissionsBindChild()) {
        const std::string readOnly = home.file("read-only");
        fs::create_directory(readOnly);
        // Mode 0555 gives read and search to everyone and write to nobody, so creating run.log
        // inside it must fail.
        fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        cases.push_back({readOnly + "/run.log", true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logFile);
        // Any run that logs: an unknown argument fails the logon and logs that.
        const ChildOutcome outcome = RunProgram({"colour=blue", "logfile=" + c.logFile}, home.path(), home.path(),
                                                {0, c.unprivileged});
        // The exit code means something only when the child exited normally. A signal is reported
        // together with the captured output.
        ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal << "\n" << outcome.output;
        EXPECT_EQ(outcome.exitCode, 2) << outcome.output;
        // The full log path must appear in the output, so the user learns which file failed.
        EXPECT_NE(outcome.output.find(c.logFile), std::string::npos) << outcome.output;
        // A failed open may not leave an empty file behind either.
        EXPECT_FALSE(fs::exists(c.logFile));
    }
}

// The source folder is readable but writable only by its owner. The bad-record file must therefore
// go to a Tarnwick subfolder of the folder named by XDG_DOCUMENTS_DIR.
TEST(OutputFaults, BadRecordFileGoesToTheDocumentsFolderWhenTheSourceFolderTakesNone)
{
    if (!PermissionsBindChild())
        GTEST_SKIP() << "cannot run a child without the right to write everywhere";
    TempDir home;
    OpenFolderToChild(home.path());
    const std::string documents = home.file("documents");
    const std::string sourceFolder = home.file("source");
    fs::create_directories(sourceFolder);
    const std::string source = sourceFolder + "/orders.jsonl";
    // Three JSON lines, of which the middle one is malformed. Only that record is expected to fail
    // reading and end up in the bad file.
    std::ofstream(source, std::ios::binary) << "{\"id\": 1}\n{\"id\": 2, broken\n{\"id\": 3}\n";
    fs::permissions(sourceFolder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    // Others may read the source, so the unprivileged child can still open it.
    fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);

    const ChildOutcome outcome = RunInChild(
        [&] {
            // The variable is set inside the child, so the test process keeps its own environment.
            setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
            TJsonReader reader;
            reader.SetFileName(source);
            reader.Open();
            TBadFileCreator bad;
            bad.SetSource(reader);
            bad.StartCreate();
            // Each record is read through FilteredValue(0). A record that throws TDataReadError is
            // copied whole as the current record into the bad file.
            for (; reader.HasNext(); reader.Next()) {
                try {
                    reader.FilteredValue(0);
                } catch (const TDataReadError&) {
                    bad.WriteCurrentRecord();
                }
            }
            bad.EndCreate();
            // The chosen bad-file name is printed so the parent can find it in the captured
            // output.
            std::printf("%s\n", bad.BadFileName().c_str());
            TJsonNodeCache::Clear();
            // The child exits 0 only if some record was written as bad, so a run that saw no
            // broken line fails the test.
            return bad.HasBadRecords() ? 0 : 1;
        },
        {0, true});
    ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal << "\n" << outcome.output;
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    // The bad file takes the source's base name "orders" plus "_bad.txt", inside a Tarnwick folder
    // under the documents folder.
    const std::string expected = documents + "/Tarnwick/orders_bad.txt";
    EXPECT_NE(outcome.output.find(expected), std::string::npos) << outcome.output;
    EXPECT_NE(readFile(expected).find("broken"), std::string::npos);
    // The file must not appear in the source folder as well.
    EXPECT_FALSE(fs::exists(sourceFolder + "/orders_bad.txt"));
}

TEST(OutputFaults, SqlScriptFileOnAFullDiskFailsWithTheFileName)
{
    TempDir dir;
    const std::string script = dir.file("load.sql");
    // The disk is full after 16 KiB: every file of the child stops growing there.
    const ChildOutcome outcome = RunInChild(
        [&] {
            // The target is a Postgres append into table t with columns id and note. It is fed
            // from a source whose id is an integer and whose note is a string.
            TTableStruct table;
            table.SetDBType("Postgres");
            table.TableName = "t";
            table.LoadType = "Append";
            table.DestFieldNames = {"id", "note"};
            TTableStruct source;
            source.DestFieldNames = {"id", "note"};
            source.FieldTypes = {{"id", ftInteger}, {"note", ftString}};
            TSqlWriter writer;
            writer.SetTableStruct(&table);
            writer.SetExactFileName(script);
            writer.SetEncoding("UTF-8");
            writer.InitBySourceTableStruct(&source);
            try {
                writer.BeforeWork();
                // 5000 rows with a 100-character note each come to well over the 16384-byte limit
                // the child runs under. Some write, or AfterWork, must therefore fail.
                for (int i = 0; i < 5000; ++i) {
                    writer.StartRecord();
                    writer.SetValue(0, std::to_string(i));
                    writer.SetValue(1, std::string(100, 'x'));
                    writer.Write();
                }
                writer.AfterWork();
            } catch (const Exception& e) {
                std::printf("error: %s\n", e.message().c_str());
                return 0;
            }
            // Reaching this line means the full disk went unnoticed, and exit 1 fails the test.
            std::printf("no error\n");
            return 1;
        },
        {16384, false});
    ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal << "\n" << outcome.output;
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    EXPECT_NE(outcome.output.find(script), std::string::npos) << outcome.output;
}

// Each writer gets a symlink whose target is either an existing file or a path that does not exist
// yet. Every writer must throw, keep "keep" in the existing file, create nothing at the missing
// target and leave the link in place.
TEST(OutputFaults, NoOutputFileIsWrittenThroughALinkAtItsName)
{
    TempDir dir;
    const std::string outside = dir.write("outside/secret.txt", "keep");
    const std::string missingTarget = dir.file("outside/new.txt");
    // The text writer opens its file in BeforeWork, so that call alone is the write under test.
    const auto txtWriter = [](const std::string& name) {
        TTxtWriter writer;
        writer.SetExactFileName(name);
        writer.SetEncoding("UTF-8");
        writer.BeforeWork();
    };
    const std::pair<const char*, std::function<void(const std::string&)>> writers[] = {
        {"log line", [](const std::string& name) { WriteLogLine(name, "text"); }},
        {"flat file (bad-record, SQL script, text)", txtWriter},
        {"settings file", [](const std::string& name) { platform::writeFileAtomically(name, "x=1\n"); }},
    };
    for (const auto& [what, write] : writers) {
        for (const std::string& target : {outside, missingTarget}) {
            SCOPED_TRACE(std::string(what) + " -> " + target);
            // The link is removed and made anew for each case, because create_symlink fails on a
            // name that already exists.
            const std::string link = dir.file("out/link");
            fs::create_directories(dir.file("out"));
            fs::remove(link);
            fs::create_symlink(target, link);
            EXPECT_THROW(write(link), Exception);
            EXPECT_EQ(readFile(outside), "keep");
            EXPECT_FALSE(fs::exists(missingTarget));
            EXPECT_TRUE(fs::is_symlink(link));
        }
    }
}

} // namespace
} // namespace tarnwick::test
