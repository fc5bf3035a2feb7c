/*
 * Reads "true" or "false" in any case, else a whole decimal number (0 false, others true), else
 * gives the default.
 */
#include "connection/BoolText.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>

namespace tarnwick {

bool StrToBoolDef(const std::string& text, bool defaultValue)
{
    if (strcasecmp(text.c_str(), "true") == 0)
        return true;
    if (strcasecmp(text.c_str(), "false") == 0)
        return false;
    if (text.empty())
        return defaultValue;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Trailing text or a number out of range gives the default, e.g. "1x"; a sign is accepted, so
    // "-3" is true.
    if (*end != '\0' || errno != 0)
        return defaultValue;
    return value != 0;
}

} // namespace tarnwick
