/*
 * Checks how the GUI layer copes with failures and the environment. An exception from a Qt slot is
 * logged at error level and shown once as an error box while the window goes on; an AbortException
 * stays silent. The scripted message service hands out queued answers in order and then falls back
 * to No, Cancel or no text. CheckDisplay counts a display only when a server answers, with
 * EnvScope setting the display variables for each case and putting them back.
 */
#include "guisupport/ScriptedMessageService.h"
#include "log/Log.h"
#include "platform/Exception.h"
#include "support/TempDir.h"
#include "ui/DisplayCheck.h"

#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tarnwick;
using tarnwick::test::TBoxKind;

// Click 1 throws an Exception and click 2 an AbortException. The count of 3 shows that the button
// still handled the third click after both throws.
TEST(Application, AnExceptionFromASlotIsLoggedAndShownAndTheWindowGoesOn)
{
    TMemoryLogAppender errors;
    errors.SetErrorLevel();
    TLog::Global().AddAppender(&errors);

    QPushButton button("Go");
    button.setObjectName("btnGo");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] {
        ++clicks;
        if (clicks == 1)
            throw Exception("the handler failed");
        if (clicks == 2)
            throw AbortException();
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    // Removed before errors goes out of scope, since the global log holds its address.
    TLog::Global().RemoveAppender(&errors);

    EXPECT_EQ(clicks, 3);
    auto& boxes = test::ScriptedMessages().Asked();
    // Only the first click's Exception may produce a box.
    ASSERT_EQ(boxes.size(), 1u) << "a silent abort shows nothing";
    EXPECT_EQ(boxes[0].Kind, TBoxKind::Error);
    EXPECT_EQ(boxes[0].Text, "the handler failed");
    // An error line is "[error]", a tab, then the exception's message.
    EXPECT_NE(errors.GetText().find("[error]\tthe handler failed"), std::string::npos) << errors.GetText();
}

// Two answers are queued. The three later calls find none and get No, Cancel and nullopt. Asked()
// records all five calls, including the input box's initial value "1".
TEST(MessageService, ScriptedAnswersComeInOrderAndRunOutToNoAndCancel)
{
    auto& scripted = test::ScriptedMessages();
    scripted.AnswerNext(TMessageAnswer::Yes);
    scripted.TypeNext(QString("42"));
    EXPECT_EQ(Messages().Question(nullptr, "Drop", "Drop table?"), TMessageAnswer::Yes);
    EXPECT_EQ(Messages().InputText(nullptr, "Set Value", "Enter value for \"id\"", "1"), std::optional<QString>("42"));
    EXPECT_EQ(Messages().Question(nullptr, "Drop", "Again?"), TMessageAnswer::No);
    EXPECT_EQ(Messages().QuestionWithCancel(nullptr, "Save", "Save?"), TMessageAnswer::Cancel);
    EXPECT_EQ(Messages().InputText(nullptr, "Set Value", "p", {}), std::nullopt);
    ASSERT_EQ(scripted.Asked().size(), 5u);
    EXPECT_EQ(scripted.Asked()[1].Initial, "1");
}

namespace {

// Sets environment variables for one test and puts the old values back.
class EnvScope {
public:
    // The old value is saved only the first time a name is set, so setting a variable twice still
    // restores the value from before the scope. A null value unsets the variable.
    void Set(const char* name, const char* value)
    {
        if (!Saved.count(name)) {
            const char* old = std::getenv(name);
            Saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Every touched variable goes back to its saved value, or is unset if it had none.
    ~EnvScope()
    {
        for (const auto& [name, value] : Saved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }

private:
    // nullopt marks a variable that was unset before the scope touched it.
    std::map<std::string, std::optional<std::string>> Saved;
};

// A listening local socket, as a display server keeps one.
class ListeningSocket {
public:
    // copy writes at most sun_path's size minus one bytes into the zeroed address, so the name
    // stays terminated. Failing to bind or listen throws.
    explicit ListeningSocket(const std::string& path) : Fd(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        if (::bind(Fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(Fd, 1) != 0)
            throw std::runtime_error("cannot listen on " + path);
    }
    ~ListeningSocket() { ::close(Fd); }

private:
    int Fd;
};

} // namespace

// XDG_RUNTIME_DIR points at a temporary folder that holds a listening socket "wayland-test" and a
// plain file "wayland-dead". Each case sets or unsets the three display variables and compares
// CheckDisplay's verdict and chosen platform.
TEST(DisplayCheck, OnlyADisplayThatAnswersCounts)
{
    test::TempDir runtime;
    ListeningSocket wayland(runtime.file("wayland-test"));
    runtime.write("wayland-dead", "");   // a file where no server listens

    struct Case {
        const char* display;
        const char* waylandDisplay;
        const char* platform;
        bool usable;
        const char* choose;
    };
    // The last field is the platform CheckDisplay must pick. For example, an X display ":4711"
    // with no server beside a live Wayland socket is usable and picks "wayland".
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false, ""},
        {"", "", nullptr, false, ""},
        {":4711", nullptr, nullptr, false, ""},            // no such server here
        {"garbage", nullptr, nullptr, false, ""},
        {"otherhost:0", nullptr, nullptr, true, ""},       // only the toolkit can tell
        {nullptr, "wayland-test", nullptr, true, "wayland"},
        {":4711", "wayland-test", nullptr, true, "wayland"},
        {nullptr, "wayland-dead", nullptr, false, ""},
        {nullptr, nullptr, "offscreen", true, ""},
        {nullptr, "wayland-test", "xcb", false, ""},       // the platform asked for has no server
    };
    for (const Case& c : cases) {
        // A fresh scope for each case, so every case starts from the test's original environment
        // and the last one leaves it restored.
        EnvScope env;
        env.Set("XDG_RUNTIME_DIR", runtime.path().c_str());
        env.Set("DISPLAY", c.display);
        env.Set("WAYLAND_DISPLAY", c.waylandDisplay);
        env.Set("QT_QPA_PLATFORM", c.platform);
        const TDisplayCheck check = CheckDisplay();
        const std::string label = std::string("DISPLAY=") + (c.display ? c.display : "(unset)") +
                                  " WAYLAND_DISPLAY=" + (c.waylandDisplay ? c.waylandDisplay : "(unset)") +
                                  " QT_QPA_PLATFORM=" + (c.platform ? c.platform : "(unset)");
        EXPECT_EQ(check.Usable, c.usable) << label;
        EXPECT_EQ(check.Platform, c.choose) << label;
    }
}
