#pragma once
// Sets the locale settings for one test and back to "C" afterwards. The process
// locale follows too, so a result that leans on it instead shows up.
#include "platform/LocaleSettings.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>

namespace tarnwick::test {

class LocaleGuard {
public:
    explicit LocaleGuard(const char* name)
    {
        ok_ = platform::LocaleSettings::reload(name) && std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleGuard()
    {
        std::setlocale(LC_ALL, "C");
        platform::LocaleSettings::reload("C");
    }
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

} // namespace tarnwick::test

// Skips the test when the locale is not installed (scripts/install-deps.sh generates them).
#define TARNWICK_USE_LOCALE(guard, name)                                   \
    ::tarnwick::test::LocaleGuard guard(name);                             \
    if (!guard.ok())                                                       \
        GTEST_SKIP() << "locale " << name << " is not installed"
