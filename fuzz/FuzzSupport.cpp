/*
 * Gives the fuzz targets their shared helpers: one scratch folder per process, made on first use,
 * files written into it, input splitting, and an abort for a broken invariant.
 * LLVMFuzzerInitialize creates the folder before any input, points the home and XDG folders into
 * it, and registers its removal at exit.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace tarnwick::fuzz {

const std::string& ScratchDir()
{
    // The static is initialised once, so every call returns the same folder; mkdtemp replaces the
    // XXXXXX in place, so pattern becomes the path.
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        return pattern;
    }();
    return dir;
}

std::string WriteScratchFile(const std::string& name, std::string_view bytes)
{
    const std::string path = ScratchDir() + "/" + name;
    // Truncating means a name reused for a later input keeps none of the earlier bytes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        std::perror(path.c_str());
        std::abort();
    }
    return path;
}

std::vector<std::string> SplitInput(std::string_view text, char separator, std::size_t maxParts)
{
    std::vector<std::string> parts;
    // Stops one short of maxParts so the last part takes the rest, e.g. "a,b,c" with ',' and 2
    // gives "a" and "b,c"; maxParts 0 or 1 gives the whole text.
    while (parts.size() + 1 < maxParts) {
        const auto at = text.find(separator);
        if (at == std::string_view::npos)
            break;
        parts.emplace_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    parts.emplace_back(text);
    return parts;
}

void Fail(const std::string& what, std::string_view input)
{
    // Prints at most 400 bytes, with an explicit length because the input need not end in a null
    // byte.
    std::fprintf(stderr, "fuzz invariant broken: %s\ninput (%zu bytes): %.*s\n", what.c_str(), input.size(),
                 static_cast<int>(input.size() > 400 ? 400 : input.size()), input.data());
    std::abort();
}

namespace {

void RemoveScratch()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal at exit from throwing.
    std::filesystem::remove_all(ScratchDir(), ec);
}

} // namespace
} // namespace tarnwick::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using namespace tarnwick::fuzz;
    const std::string& dir = ScratchDir();
    // Settings, recently-used lists and logs of the code under test land here.
    setenv("HOME", dir.c_str(), 1);
    // These subfolders are only named here, not created.
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (dir + "/documents").c_str(), 1);
    std::atexit(RemoveScratch);
    return 0;
}
