// The progress line appears only when standard error is a terminal, and never
// in the log file.
#include "CmdLineFixtures.h"
#include "app/CmdLineProcessor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace tarnwick::test {
namespace {

// Runs a clean session with standard error pointed at `stderrFd`; returns the exit code.
int RunWithStdErr(int stderrFd, const std::string& logFile, TempDir& dir)
{
    TLineFileSessionFactory factory;
    TFakeDatabase database;
    const std::string data = dir.write("orders.txt", "1,Anna\n2,Bert\n3,Carl\n");
    const std::string session = dir.write("orders.jif", SessionText(data));
    // Flushes before redirecting so that text already buffered goes to the old stderr and not into
    // the pty or pipe.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(stderrFd, STDERR_FILENO);
    TDBConvertCmdLineProcessor processor;
    processor.SetSessionObjectFactory(&factory);
    processor.SetDestDatabase(&database);
    processor.Execute({"session=" + session, "logfile=" + logFile});
    // Flushes again so the progress text reaches the redirected descriptor before stderr is
    // restored from the saved duplicate.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    return processor.ExitCode();
}

std::string Drain(int fd)
{
    // Non-blocking, so read stops with -1 once nothing is left instead of waiting for more output;
    // the loop also ends on 0.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

TEST(TerminalProgressSuite, ShownOnATerminalOnly)
{
    TempDir dir;
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0) << errno;
    // The slave side of a pseudo-terminal counts as a terminal, so progress output is expected
    // there.
    EXPECT_EQ(RunWithStdErr(slave, dir.file("tty.log"), dir), 0);
    const std::string shown = Drain(master);
    close(slave);
    close(master);
    EXPECT_NE(shown.find("3 / 3 records (100 %)"), std::string::npos) << shown;
    const std::string log = readFile(dir.file("tty.log"));
    // The progress text must not leak into the log file.
    EXPECT_EQ(log.find("records/s"), std::string::npos);

    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // A pipe is not a terminal, so nothing at all may be written to it.
    EXPECT_EQ(RunWithStdErr(pipeFds[1], dir.file("pipe.log"), dir), 0);
    close(pipeFds[1]);
    EXPECT_EQ(Drain(pipeFds[0]), "");
    close(pipeFds[0]);
}

} // namespace
} // namespace tarnwick::test
