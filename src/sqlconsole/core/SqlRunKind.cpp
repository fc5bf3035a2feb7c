/*
 * Chooses between running text as a grid query and running it as a script, by its leading keyword
 * after blanks are trimmed and the text is lowercased.
 */
#include "sqlconsole/core/SqlRunKind.h"

#include <cctype>

namespace tarnwick {

TSqlRunKind ClassifySqlRun(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    std::string lower = text.substr(begin, end - begin);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    TSqlRunKind kind;
    const bool select = lower.rfind("select", 0) == 0;
    const bool pragma = lower.rfind("pragma", 0) == 0;
    if (!select && !pragma)
        return kind;
    kind.Query = true;
    // A " pivot" anywhere in the text turns counting off, as in "select * from t pivot".
    if (pragma || lower.find(" pivot") != std::string::npos)
        kind.RecordCount = false;
    return kind;
}

} // namespace tarnwick
