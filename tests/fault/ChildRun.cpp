/*
 * Runs a test function or the built program in a forked child whose standard output and error
 * share one pipe read back by the parent. Start forks and returns a RunningChild holding the pid
 * and the pipe's read end; Wait drains the pipe to its end, reaps the child and records exit code,
 * signal and peak memory, and works once per child. Before its work the child can get a file-size
 * limit and, when running as root, drop to the nobody user and group. Exit codes 95 to 99 mark the
 * child's own failures: exec, chdir, a returning function, the privilege drop and an escaped
 * exception.
 */
#include "ChildRun.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick::test {
namespace {

constexpr uid_t kNobody = 65534;

void ApplyLimits(const ChildLimits& limits)
{
    if (limits.fileSizeLimit > 0) {
        // Without this the first write past the limit kills the process instead of failing.
        signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits are equal, so the child cannot raise its own.
        const rlimit limit{static_cast<rlim_t>(limits.fileSizeLimit), static_cast<rlim_t>(limits.fileSizeLimit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (limits.unprivileged && geteuid() == 0) {
        // The group goes first, since after giving up root the process could no longer change it.
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(98);
    }
}

RunningChild Start(const std::function<void()>& child)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    // Flushing first keeps buffered parent output from being written a second time by the child.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[1]);
        child();
        // Reached only if the child function returns instead of exiting.
        _exit(97);
    }
    // Closing the parent's write end lets read see end of file once the child and anything it
    // started close theirs.
    close(pipeFds[1]);
    return {pid, pipeFds[0]};
}

ChildOutcome Run(const std::function<void()>& child)
{
    return Start(child).Wait();
}

} // namespace

ChildOutcome RunInChild(const std::function<int()>& work, const ChildLimits& limits)
{
    return Run([&] {
        ApplyLimits(limits);
        // Stays 99 when the work throws, and the message goes into the pipe.
        int code = 99;
        try {
            code = work();
        } catch (const std::exception& e) {
            std::printf("escaped: %s\n", e.what());
        }
        // _exit skips stdio flushing, so buffered output would be lost without this.
        std::fflush(nullptr);
        _exit(code);
    });
}

ChildOutcome RunningChild::Wait()
{
    ChildOutcome outcome;
    if (pid <= 0)
        return outcome;
    char buffer[4096];
    ssize_t got;
    // Draining before wait4 keeps a child blocked on a full pipe from never ending.
    while ((got = read(outputFd, buffer, sizeof buffer)) > 0)
        outcome.output.append(buffer, static_cast<std::size_t>(got));
    close(outputFd);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid) {
        outcome.exited = WIFEXITED(status);
        outcome.exitCode = outcome.exited ? WEXITSTATUS(status) : -1;
        outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        // ru_maxrss is in kilobytes on Linux, so 204800 gives 200 MB.
        outcome.peakRssMb = usage.ru_maxrss / 1024;
    }
    // A second Wait finds no pid and returns an empty outcome.
    pid = -1;
    return outcome;
}

bool RunningChild::Ended() const
{
    siginfo_t info{};
    // WNOWAIT leaves the child unreaped so Wait still gets its status; WNOHANG returns at once,
    // with si_pid zero while nothing has ended.
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

ChildOutcome RunProgram(const std::vector<std::string>& args, const std::string& folder, const std::string& home,
                        const ChildLimits& limits)
{
    return StartProgram(args, folder, home, limits).Wait();
}

RunningChild StartProgram(const std::vector<std::string>& args, const std::string& folder, const std::string& home,
                          const ChildLimits& limits)
{
    std::vector<std::string> argv{TARNWICK_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return Start([&] {
        ApplyLimits(limits);
        if (chdir(folder.c_str()) != 0)
            _exit(96);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (home + "/documents").c_str(), 1);
        std::vector<char*> raw;
        // The pointers refer to the strings of argv, which stay alive in the child until execv.
        for (std::string& arg : argv)
            raw.push_back(arg.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        // Reached only if execv fails.
        _exit(95);
    });
}

void OpenFolderToChild(const std::string& folder)
{
    // Only a root process drops privileges in the child, so only then must the folder be opened
    // up.
    if (geteuid() != 0)
        return;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(folder, fs::perms::all, ec);
    // Each ancestor gets group and others traverse bits so the nobody user can reach the folder;
    // errors are ignored.
    for (fs::path up = fs::path(folder).parent_path(); !up.empty() && up != up.root_path(); up = up.parent_path())
        fs::permissions(up, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add, ec);
}

bool PermissionsBindChild()
{
    if (geteuid() != 0)
        return true;
    // The probe runs as nobody with no size limit; exit 0 means it cannot write to "/", so
    // permissions apply, while a failed drop exits 98 and gives false.
    const ChildOutcome probe = RunInChild([] { return access("/", W_OK) == 0 ? 1 : 0; }, {0, true});
    return probe.exited && probe.exitCode == 0;
}

} // namespace tarnwick::test
