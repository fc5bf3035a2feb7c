/*
 * Formats size limits and refuses files too large to read as one document.
 */
#include "jsonsource/JsonLimits.h"

#include "platform/Exception.h"

namespace tarnwick {

std::string LimitText(std::uint64_t bytes)
{
    constexpr std::uint64_t MiB = 1 << 20;
    // A limit of 1 << 30 gives "1024 MiB", and 1000 gives "1000 bytes".
    return bytes % MiB == 0 ? std::to_string(bytes / MiB) + " MiB" : std::to_string(bytes) + " bytes";
}

void CheckDocumentSize(const std::string& path, std::uint64_t size, const std::string& why)
{
    // A size equal to the limit is still accepted.
    if (size <= TJsonLimits::MaxDocumentBytes)
        return;
    std::string message = "File \"" + path + "\" is larger than " + LimitText(TJsonLimits::MaxDocumentBytes) +
                          ", the most that is read as one JSON document";
    if (!why.empty())
        message += "; it cannot be read one record at a time either: " + why;
    throw Exception(message);
}

} // namespace tarnwick
