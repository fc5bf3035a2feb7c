/*
 * Splits a log file into lines at CRLF and removes each line's leading time stamp, so tests can
 * compare log text without depending on when it was written.
 */
#include "ConvertFixtures.h"

#include "support/TempDir.h"

#include <regex>

namespace tarnwick::test {

std::vector<std::string> LogLines(const std::string& fileName)
{
    static const std::regex stamp(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] )");
    const std::string text = readFile(fileName);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(std::regex_replace(text.substr(start, end - start), stamp, ""));
        // Adding 2 steps over the CR LF pair; a trailing CRLF therefore yields no empty last line.
        start = end + 2;
    }
    return lines;
}

} // namespace tarnwick::test
