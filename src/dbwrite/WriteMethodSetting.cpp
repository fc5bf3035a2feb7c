/*
 * Picks the write method. An override set for the run, held under a mutex, wins. Otherwise the
 * settings file decides, with a blank value read as "auto" and unknown text rejected.
 */
#include "dbwrite/WriteMethodSetting.h"

#include "log/Log.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/TextUtil.h"

#include <mutex>

namespace tarnwick {
namespace {

std::mutex& overrideLock()
{
    // Function-local statics are built on first call, so both exist before any caller uses them.
    static std::mutex lock;
    return lock;
}

std::string& overrideValue()
{
    static std::string value;
    return value;
}

} // namespace

std::string CheckWriteMethod(const std::string& method)
{
    const std::string lower = LowerAscii(TrimText(method));
    if (lower == "auto" || lower == "values_array" || lower == "copy" || lower == "one_by_one")
        return lower;
    throw Exception("Unknown write method: " + method);
}

std::string ReadWriteMethod(const std::string& iniFileName)
{
    const std::string value = TIniFile(iniFileName).ReadString("DBImport", "WriteMethod", "");
    return TrimText(value).empty() ? std::string("auto") : CheckWriteMethod(value);
}

void SetWriteMethodOverride(const std::string& method)
{
    // The name is checked before the lock is taken, so a bad name throws and leaves the current
    // override as it was.
    std::string checked = TrimText(method).empty() ? std::string() : CheckWriteMethod(method);
    const std::lock_guard<std::mutex> guard(overrideLock());
    overrideValue() = std::move(checked);
}

std::string ChosenWriteMethod()
{
    {
        const std::lock_guard<std::mutex> guard(overrideLock());
        if (!overrideValue().empty())
            return overrideValue();
    }
    // The lock is released before the file is read, so setters are not blocked during the read.
    return ReadWriteMethod(ConfigIniFileName());
}

} // namespace tarnwick
