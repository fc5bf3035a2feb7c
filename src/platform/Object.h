#pragma once
// The common root of every object that is created by class name or that reports
// its class name in messages ("Cast Error: ...", "DataConvertModel class ...").
#include <string>

namespace tarnwick {

class TObject {
public:
    virtual ~TObject() = default;
    // The name of the object's dynamic class without namespaces, e.g. "TJsonReader".
    std::string ClassName() const;
};

// The same for a static type name as the compiler spells it (typeid(T).name()).
std::string ClassNameOf(const char* mangledName);

} // namespace tarnwick
