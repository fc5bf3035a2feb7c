#pragma once
// What the fuzz targets share: a private scratch folder (the process's home,
// data and config folders point into it, so nothing a target does reaches the
// user's files), a way to hand input bytes to code that reads files, and the
// one rule for failures: a tarnwick::Exception is an accepted answer to bad
// input, anything else (another exception, a crash, a sanitizer report) is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::fuzz {

// The scratch folder, made on first use.
const std::string& ScratchDir();
// Writes the bytes to ScratchDir()/name and returns the full path.
std::string WriteScratchFile(const std::string& name, std::string_view bytes);
// The input split at each byte `separator`, at most `maxParts` parts (the last takes the rest).
std::vector<std::string> SplitInput(std::string_view text, char separator, std::size_t maxParts);
// Stops the run with a message: a broken invariant the sanitizers cannot see.
[[noreturn]] void Fail(const std::string& what, std::string_view input);

inline std::string_view AsText(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace tarnwick::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
