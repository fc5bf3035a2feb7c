/*
 * Turns the compiler's typeid name into a bare class name by demangling it and then cutting off
 * everything up to the last "::".
 */
#include "platform/Object.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace tarnwick {

std::string ClassNameOf(const char* mangledName)
{
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, which the unique_ptr releases with std::free on
    // every path.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangledName, nullptr, nullptr, &status),
                                                     std::free);
    // When demangling fails, the raw name is kept. "tarnwick::TJsonReader" becomes "TJsonReader".
    std::string name = (status == 0 && demangled) ? demangled.get() : mangledName;
    // Drop the namespaces; template arguments do not occur in these classes.
    if (const auto colon = name.rfind("::"); colon != std::string::npos)
        name.erase(0, colon + 2);
    return name;
}

std::string TObject::ClassName() const { return ClassNameOf(typeid(*this).name()); }

} // namespace tarnwick
