#pragma once
// How much of a JSON input is ever held in memory at once. A line, a record or
// a document beyond these sizes is refused with a message naming the file and
// the limit, so that a damaged or hostile file cannot take the machine's memory.
#include <cstdint>
#include <string>

namespace tarnwick {

struct TJsonLimits {
    // A line of a line-based file (and of the layout detection), a multi-line
    // object, an element of an array read one element at a time.
    static constexpr std::size_t MaxRecordBytes = std::size_t{256} << 20;
    // A file read whole into one tree, and the skeleton of a large file.
    static constexpr std::uint64_t MaxDocumentBytes = std::uint64_t{1} << 30;
    // Columns one data item may give, and the bytes of one column name (member
    // names joined by "."): no table takes more, and a file of countless or
    // huge member names must not take the time and memory of laying them out.
    static constexpr std::size_t MaxColumns = 10000;
    static constexpr std::size_t MaxColumnNameBytes = 1024;
};

// "256 MiB" for a limit of whole mebibytes, else "<n> bytes".
std::string LimitText(std::uint64_t bytes);

// Throws Exception when a file of `size` bytes may not be read as one document;
// `why` (when given) says why it cannot be read one record at a time either.
void CheckDocumentSize(const std::string& path, std::uint64_t size, const std::string& why = {});

} // namespace tarnwick
