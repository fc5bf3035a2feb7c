/*
 * Keeps the class registry in a function-local map guarded by one shared mutex. Registering and
 * dropping lock it exclusively, lookups share it, and Find copies an entry out before the lock is
 * released.
 */
#include "convert/RttiUtil.h"

#include "log/Log.h"
#include "platform/Exception.h"

#include <shared_mutex>

namespace tarnwick {

std::string TRttiUtil::QualifiedName(const std::string& className)
{
    // Only a leading T is dropped: "Foo" gives "UFoo.Foo".
    const std::string bare = (!className.empty() && className[0] == 'T') ? className.substr(1) : className;
    return "U" + bare + "." + className;
}

namespace {
std::shared_mutex& registryLock()
{
    static std::shared_mutex lock;
    return lock;
}
} // namespace

std::map<std::string, TRttiUtil::Entry>& TRttiUtil::Registry()
{
    static std::map<std::string, Entry> classes;
    return classes;
}

void TRttiUtil::Add(const std::string& qualifiedName, Entry entry)
{
    std::unique_lock guard(registryLock());
    // A second registration under the same name replaces the first.
    Registry()[qualifiedName] = std::move(entry);
}

bool TRttiUtil::IsRegistered(const std::string& qualifiedName)
{
    std::shared_lock guard(registryLock());
    return Registry().count(qualifiedName) != 0;
}

void TRttiUtil::UnregisterClass(const std::string& qualifiedName)
{
    std::unique_lock guard(registryLock());
    Registry().erase(qualifiedName);
}

TRttiUtil::Entry TRttiUtil::Find(const std::string& qualifiedName)
{
    {
        std::shared_lock guard(registryLock());
        const auto it = Registry().find(qualifiedName);
        if (it != Registry().end())
            return it->second;
    }
    // The message is built after the lock is released, so logging and raising hold no lock.
    const std::string message = "Can not find class type: " + qualifiedName;
    TLog::Global().Error(message);
    throw Exception(message);
}

void TRttiUtil::CastError(const std::string& expected, const std::string& real)
{
    throw Exception("Cast Error: TObject to " + expected + ", Real type: " + real);
}

} // namespace tarnwick
