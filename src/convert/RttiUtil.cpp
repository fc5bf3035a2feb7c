#include "convert/RttiUtil.h"

#include "log/Log.h"
#include "platform/Exception.h"

namespace tarnwick {

std::string TRttiUtil::QualifiedName(const std::string& className)
{
    const std::string bare = (!className.empty() && className[0] == 'T') ? className.substr(1) : className;
    return "U" + bare + "." + className;
}

std::map<std::string, TRttiUtil::Entry>& TRttiUtil::Registry()
{
    static std::map<std::string, Entry> classes;
    return classes;
}

void TRttiUtil::Add(const std::string& qualifiedName, Entry entry)
{
    Registry()[qualifiedName] = std::move(entry);
}

bool TRttiUtil::IsRegistered(const std::string& qualifiedName) { return Registry().count(qualifiedName) != 0; }

void TRttiUtil::UnregisterClass(const std::string& qualifiedName) { Registry().erase(qualifiedName); }

const TRttiUtil::Entry& TRttiUtil::Find(const std::string& qualifiedName)
{
    const auto it = Registry().find(qualifiedName);
    if (it == Registry().end()) {
        const std::string message = "Can not find class type: " + qualifiedName;
        TLog::Global().Error(message);
        throw Exception(message);
    }
    return it->second;
}

void TRttiUtil::CastError(const std::string& expected, const std::string& real)
{
    throw Exception("Cast Error: TObject to " + expected + ", Real type: " + real);
}

} // namespace tarnwick
