/*
 * Tests the session manager: asking whether to save a changed session, checking names typed into
 * the save dialog, and writing the session under the chosen name. Dialogs and batch file making go
 * through the two fakes, which record every question, message and file they see. XDG_DOCUMENTS_DIR
 * points into the temp folder for each test, so bare names typed in the dialog land under
 * docs/Tarnwick there.
 */
#include "TestFactory.h"

#include "session/SessionManager.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tarnwick;
using tarnwick::test::TempDir;

namespace {

class FakeDialogs : public TSessionDialogs {
public:
    bool answer = true;
    std::vector<std::string> questions;
    std::vector<std::string> entries;   // names typed, one per press
    TSaveDialogButton button = TSaveDialogButton::Ok;
    std::vector<std::string> shownMessages;
    TSaveDialogRequest lastRequest;

    bool AskYesNo(const std::string& text) override
    {
        questions.push_back(text);
        return answer;
    }
    // Plays one press of button per entry in turn. If the check callback accepts an entry, it
    // fills finalName and the button is returned; otherwise its message is recorded and the next
    // entry is tried. Running out of entries, or a Cancel button, gives Cancel.
    TSaveDialogButton RunSaveDialog(const TSaveDialogRequest& request, const NameCheck& check,
                                    std::string& finalName) override
    {
        lastRequest = request;
        for (const auto& entered : entries) {
            if (button == TSaveDialogButton::Cancel)
                break;
            const std::string message = check(entered, finalName);
            if (message.empty())
                return button;
            shownMessages.push_back(message);
        }
        return TSaveDialogButton::Cancel;
    }
};

class FakeBatchMaker : public TSessionBatchFileMaker {
public:
    std::vector<std::string> files;
    void MakeBatchFile(const std::string& sessionFile) override { files.push_back(sessionFile); }
};

class SessionManagerTest : public ::testing::Test {
protected:
    TempDir dir;
    test::TTestFactory factory;
    FakeDialogs dialogs;
    FakeBatchMaker batch;
    // Declared after the fakes it points at, since members are initialized in declaration order.
    TSessionManager manager{&batch, &dialogs};

    void SetUp() override
    {
        factory.RegistryFile = dir.file("registry.ini");
        ::setenv("XDG_DOCUMENTS_DIR", dir.file("docs").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("XDG_DOCUMENTS_DIR"); }

    // Source and destination are filled so the session is not blank and has a description to show.
    std::unique_ptr<TConvertSession> filledSession(const std::string& type)
    {
        auto s = factory.NewSession(std::make_unique<TConvertTypeOptions>(type));
        dynamic_cast<test::TTestDestSet&>(s->DestSetOptions()).Dest.Table = "orders";
        dynamic_cast<test::TTestSourceSet&>(s->SourceSetOptions()).Source.SourceFile = "/d/o.json";
        return s;
    }
};

} // namespace

TEST_F(SessionManagerTest, SaveNameChecks)
{
    std::string name;
    // A name of only spaces is refused.
    EXPECT_EQ(TSessionManager::CheckSaveName("  ", "jin", name), "Please choose/enter Sessoin file.");
    EXPECT_EQ(TSessionManager::CheckSaveName("my orders", "jin", name), "");
    // A bare name gets its space turned into an underscore and the requested extension added, and
    // is placed in the documents folder.
    EXPECT_EQ(name, dir.file("docs/Tarnwick/my_orders.jin"));
    // The check itself creates the file, holding a single newline.
    EXPECT_EQ(test::readFile(name), "\n");
    // A full path keeps its own .jif extension even though jin was asked for.
    EXPECT_EQ(TSessionManager::CheckSaveName(dir.file("x y.jif"), "jin", name), "");
    EXPECT_EQ(name, dir.file("x y.jif"));

    const std::string locked = dir.file("locked");
    std::filesystem::create_directory(locked);
    ::chmod(locked.c_str(), 0500);
    // Runs only where creating a file in the read-only folder really fails, which is not so for
    // root.
    if (::access((locked + "/probe").c_str(), F_OK) != 0 && ::geteuid() != 0) {
        const std::string message = TSessionManager::CheckSaveName(locked + "/s", "jif", name);
        // The message carries the path with .jif added and the system error text.
        EXPECT_EQ(message, "Can not create Session file \"" + locked + "/s.jif\": Permission denied, please select another file.");
    }
    ::chmod(locked.c_str(), 0700);
}

TEST_F(SessionManagerTest, ConfirmSaveAsksOnlyForAChangedSession)
{
    auto blank = factory.NewSession(std::make_unique<TConvertTypeOptions>("JsonToTable"));
    // A blank session is never worth saving, so no question is asked.
    EXPECT_FALSE(manager.ConfirmSave(*blank));
    auto s = filledSession("JsonToTable");
    s->SaveToFile(dir.file("s.jif"));
    EXPECT_FALSE(manager.ConfirmSave(*s));   // not modified
    EXPECT_TRUE(dialogs.questions.empty());
    s->MiscOptions().ErrorsToAllow = 3;
    EXPECT_TRUE(manager.ConfirmSave(*s));
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0], "Save changed session now?\r\n" + dir.file("s.jif"));
    dialogs.answer = false;
    EXPECT_FALSE(manager.ConfirmSave(*s));
    // A manager made without dialogs returns false even for a changed session.
    EXPECT_FALSE(TSessionManager().ConfirmSave(*s));   // no window: never asks
}

TEST_F(SessionManagerTest, SaveAsKeepsTheDialogOpenUntilANameIsTaken)
{
    auto s = filledSession("JsonSetToTable");
    // The first, empty entry is refused with a message and the dialog goes on to the second.
    dialogs.entries = {"", "two words"};
    dialogs.button = TSaveDialogButton::SaveAndMakeBatchFile;
    EXPECT_TRUE(manager.SaveAs(*s));
    EXPECT_EQ(dialogs.shownMessages, (std::vector<std::string>{"Please choose/enter Sessoin file."}));
    EXPECT_EQ(dialogs.lastRequest.Caption, "Save Session");
    // Carries the same text as the session description, but on one line.
    EXPECT_EQ(dialogs.lastRequest.Description, "Save Session (From : /d/o.json  To : orders)");
    EXPECT_EQ(dialogs.lastRequest.FileFilter, "N To 1 Json Import Session (*.jin)|*.jin");
    const std::string saved = dir.file("docs/Tarnwick/two_words.jin");
    EXPECT_EQ(s->FileName, saved);
    EXPECT_EQ(TMyIniFile(saved).ReadString("Load", "ConvertType", ""), "JsonSetToTable");
    // The batch maker gets the saved path because the button was SaveAndMakeBatchFile.
    EXPECT_EQ(batch.files, (std::vector<std::string>{saved}));

    dialogs.button = TSaveDialogButton::Cancel;
    EXPECT_FALSE(manager.SaveAs(*s));
}
