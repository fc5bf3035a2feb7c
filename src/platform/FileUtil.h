#pragma once
// Whole-file reads and crash-safe whole-file writes for the small text files the
// program keeps (INI files, the registry stand-in).
#include <string>

namespace tarnwick::platform {

// Reads the whole file into `bytes`; false when it does not exist or cannot be read.
bool readFileBytes(const std::string& path, std::string& bytes);

// Replaces the file's content by `bytes` through a temporary file in the same
// folder and a rename, so a reader never sees half a file. An existing file keeps
// its permission bits. A symbolic link at the path is refused, not followed.
// Throws Exception("Unable to write to <path>") when that fails.
void writeFileAtomically(const std::string& path, const std::string& bytes);

// The permission bits for a file written in place of `path`: those of the
// existing file, else 0666 less the process's umask.
unsigned replacementFileMode(const std::string& path);

// Whether the name itself is a symbolic link (dangling or not).
bool isSymbolicLink(const std::string& path);

} // namespace tarnwick::platform

namespace tarnwick::platform {

// Whether two names denote one file: equal canonical paths (".", "..", symbolic
// links and relative names resolved), or, when both exist, the same file on disk
// (hard links). Empty names never denote a file.
bool isSameFile(const std::string& a, const std::string& b);

} // namespace tarnwick::platform
