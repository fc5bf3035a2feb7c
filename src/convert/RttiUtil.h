#pragma once
// The class registry: creates objects from qualified class names such as
// "UPostgresDBHelper.TPostgresDBHelper" (module "U" + the class name without its
// "T", a point, the class name), so that code never names a database- or
// source-specific class. A class is registered with the bases a caller may ask
// for; a TObject-derived class can also be asked for any other base it has.
#include "platform/Object.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

namespace tarnwick {

class TRttiUtil {
public:
    // The qualified name of a class name: "TPostgresWriter" gives "UPostgresWriter.TPostgresWriter".
    static std::string QualifiedName(const std::string& className);

    // Registers T under its qualified name (or the one given), creatable as T and as each of Bases.
    template <class T, class... Bases>
    static void RegisterClass(const std::string& qualifiedName = {});

    static bool IsRegistered(const std::string& qualifiedName);
    // Drops a registration (tests that register their own classes clean up with it).
    static void UnregisterClass(const std::string& qualifiedName);

    // Creates the class and hands it out as Base. An unknown name is logged at
    // error level and raises "Can not find class type: <name>"; a class that is
    // not a Base raises "Cast Error: TObject to <Base>, Real type: <class>".
    template <class Base>
    static std::unique_ptr<Base> CreateAs(const std::string& qualifiedName);

    static std::unique_ptr<TObject> CreateObject(const std::string& qualifiedName) { return CreateAs<TObject>(qualifiedName); }

private:
    struct Entry {
        std::string ClassName;
        std::function<void*()> Create;
        std::function<void(void*)> Destroy;
        // From the created T* to each registered base.
        std::map<std::type_index, std::function<void*(void*)>> Upcasts;
        // The created object as a TObject, when it is one.
        std::function<TObject*(void*)> AsObject;
    };

    // Filled at start-up and by the factories; locked, because a window may
    // make a factory while a worker thread creates objects by name.
    static std::map<std::string, Entry>& Registry();
    static void Add(const std::string& qualifiedName, Entry entry);
    // A copy, so that a registration dropped meanwhile leaves it intact.
    static Entry Find(const std::string& qualifiedName);
    [[noreturn]] static void CastError(const std::string& expected, const std::string& real);
};

template <class T, class... Bases>
void TRttiUtil::RegisterClass(const std::string& qualifiedName)
{
    static_assert((std::is_base_of_v<Bases, T> && ...), "each base must be a base of the class");
    Entry entry;
    entry.ClassName = ClassNameOf(typeid(T).name());
    entry.Create = [] { return static_cast<void*>(new T()); };
    entry.Destroy = [](void* p) { delete static_cast<T*>(p); };
    entry.Upcasts[typeid(T)] = [](void* p) { return p; };
    ((entry.Upcasts[typeid(Bases)] = [](void* p) { return static_cast<void*>(static_cast<Bases*>(static_cast<T*>(p))); }),
     ...);
    if constexpr (std::is_base_of_v<TObject, T>)
        entry.AsObject = [](void* p) { return static_cast<TObject*>(static_cast<T*>(p)); };
    const std::string name = qualifiedName.empty() ? QualifiedName(entry.ClassName) : qualifiedName;
    Add(name, std::move(entry));
}

template <class Base>
std::unique_ptr<Base> TRttiUtil::CreateAs(const std::string& qualifiedName)
{
    static_assert(std::has_virtual_destructor_v<Base>, "objects are freed through their base");
    const Entry entry = Find(qualifiedName);
    void* raw = entry.Create();
    Base* result = nullptr;
    if (const auto up = entry.Upcasts.find(typeid(Base)); up != entry.Upcasts.end()) {
        result = static_cast<Base*>(up->second(raw));
    } else if (entry.AsObject) {
        if constexpr (std::is_polymorphic_v<Base>)
            result = dynamic_cast<Base*>(entry.AsObject(raw));
    }
    if (!result) {
        entry.Destroy(raw);
        CastError(ClassNameOf(typeid(Base).name()), entry.ClassName);
    }
    return std::unique_ptr<Base>(result);
}

} // namespace tarnwick
