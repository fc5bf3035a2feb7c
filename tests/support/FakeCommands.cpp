/*
 * Puts fake crontab and xdg-open shell scripts in a bin folder of the given directory and puts
 * that folder first on PATH, so commands run by the code under test find them. The saved PATH
 * comes back when the object is destroyed. The fake crontab keeps its table in a file named table
 * beside bin: -l prints it, or fails as for a user with no crontab, and - replaces it from stdin.
 * The fake xdg-open appends each argument as a line of the opened file. CronCommand reads back the
 * command of one crontab line.
 */
#include "support/FakeCommands.h"

#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

namespace tarnwick::test {

namespace {

// Each script finds its folder's parent through dirname of $0, and the mode 0755 lets a PATH
// lookup run it.
void WriteScript(const TempDir& dir, const std::string& name, const std::string& body)
{
    // The scripts find their files beside their own folder, so no path needs quoting here.
    const std::string file = dir.write("bin/" + name, "#!/bin/sh\nhere=\"$(dirname \"$0\")/..\"\n" + body);
    chmod(file.c_str(), 0755);
}

} // namespace

FakeCommands::FakeCommands(const TempDir& dir) : table_(dir.file("table")), opened_(dir.file("opened"))
{
    std::filesystem::create_directories(dir.file("bin"));
    WriteScript(dir, "crontab",
                "case \"$1\" in\n"
                "-l) [ -f \"$here/table\" ] || { echo \"no crontab for tester\" >&2; exit 1; }\n"
                "    cat \"$here/table\";;\n"
                "-) cat >\"$here/table\";;\n"
                "*) exit 2;;\n"
                "esac\n");
    WriteScript(dir, "xdg-open", "printf '%s\\n' \"$1\" >>\"$here/opened\"\n");
    const char* path = std::getenv("PATH");
    // With PATH unset, the destructor later sets it to this fallback rather than unsetting it.
    savedPath_ = path ? path : "/usr/bin:/bin";
    setenv("PATH", (dir.file("bin") + ":" + savedPath_).c_str(), 1);
}

FakeCommands::~FakeCommands() { setenv("PATH", savedPath_.c_str(), 1); }

// Skips the five space-separated schedule fields, then undoes crontab's percent rules: an
// unescaped % ends the command and a backslash-escaped % becomes a plain %. For example, "0 3 * *
// * run a\%b%input" gives "run a%b".
std::string CronCommand(const std::string& line)
{
    size_t at = 0;
    for (int field = 0; field < 5; ++field) {
        at = line.find_first_not_of(' ', at);
        at = line.find(' ', at);
    }
    const std::string command = line.substr(line.find_first_not_of(' ', at));
    std::string out;
    bool escaped = false;
    for (char c : command) {
        if (escaped) {
            if (c == '%')
                out.back() = '%';
            else
                out += c;
            escaped = false;
            continue;
        }
        if (c == '%')
            break;
        // The backslash is copied into out; a % right after it overwrites it, and any other
        // character leaves it in place.
        escaped = c == '\\';
        out += c;
    }
    return out;
}

} // namespace tarnwick::test
