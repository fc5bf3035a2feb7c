#pragma once
// Runs a piece of work, or the built program, in a child process so that a
// crash, an abort or a memory blow-up is seen as an outcome instead of ending
// the test program, with limits that stand in for a full disk or a folder the
// user may not write.
#include <functional>
#include <string>
#include <vector>

namespace tarnwick::test {

struct ChildLimits {
    // RLIMIT_FSIZE in bytes (a full disk for every file the child writes); 0 for none.
    long long fileSizeLimit = 0;
    // Run as the unprivileged "nobody" when the tests run as root, so that
    // permission bits (a folder made read-only) hold for the child too.
    bool unprivileged = false;
};

struct ChildOutcome {
    bool exited = false;      // ended through exit, not a signal
    int exitCode = -1;
    int signal = 0;
    long peakRssMb = 0;       // the child's peak resident memory
    std::string output;       // what the child wrote to stdout and stderr
};

// A child started and not yet waited for.
struct RunningChild {
    int pid = -1;
    int outputFd = -1;
    // Whether the child has ended (it is not reaped: Wait still collects it).
    bool Ended() const;
    // Waits for the end and collects the outcome (once).
    ChildOutcome Wait();
};

// Runs `work` in a child; its return value is the exit code; what it prints on
// stdout/stderr is captured. An escaping exception counts as exit code 99.
ChildOutcome RunInChild(const std::function<int()>& work, const ChildLimits& limits = {});

// Runs the built program with the arguments in `folder`, with the data, config
// and documents folders pointed below `home`.
ChildOutcome RunProgram(const std::vector<std::string>& args, const std::string& folder, const std::string& home,
                        const ChildLimits& limits = {});

// As RunProgram, without waiting for the end.
RunningChild StartProgram(const std::vector<std::string>& args, const std::string& folder, const std::string& home,
                          const ChildLimits& limits = {});

// Makes a folder and its parents usable by the unprivileged child (mode 0777 /
// 0755 up the tree); a no-op for tests that do not run as root.
void OpenFolderToChild(const std::string& folder);
// Whether permission bits bind the child: not root, or root able to become "nobody".
bool PermissionsBindChild();

} // namespace tarnwick::test
