// The main of the widget tests: the program's toolkit application (so that its
// exception report is what the tests meet), then every test.
// Listing the tests (as the build does to find them) starts no toolkit.
#include "guisupport/ScriptedMessageService.h"

#include "ui/Application.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

bool listingOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}

bool hasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

// Every test starts with a scripted message service, so that a box a test did
// not expect is recorded and answered instead of waiting for a click.
class ScriptedMessagesForEveryTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { tarnwick::test::InstallScriptedMessages(); }
    void OnTestEnd(const ::testing::TestInfo&) override { tarnwick::InstallMessageService(nullptr); }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (listingOnly(argc, argv))
        return RUN_ALL_TESTS();
    if (!hasDisplay())
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    tarnwick::TApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScriptedMessagesForEveryTest);
    return RUN_ALL_TESTS();
}
