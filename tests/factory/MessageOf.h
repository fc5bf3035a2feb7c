#pragma once
// The message of the Exception a call raises, or "no exception".
#include "platform/Exception.h"

#include <functional>
#include <string>

namespace tarnwick::test {

inline std::string messageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Exception& e) {
        return e.message();
    }
    return "no exception";
}

} // namespace tarnwick::test
