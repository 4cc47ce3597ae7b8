/*
 * Implements the registry of classes built by name and the run-time class names that cast errors
 * report. One process-wide map, guarded by a mutex, holds a creator per qualified name.
 * RegisterClass, IsRegistered and UnregisterClass change or query it under that lock.
 * CreateInstance and CreateComponent copy the creator out under the lock and call it afterwards.
 * An unknown name is logged and thrown as ERttiError.
 */
#include "pgaccess/RttiUtil.h"

#include "app/Log.h"

#include <cstdlib>
#include <cxxabi.h>
#include <map>
#include <mutex>

namespace kestrin {

std::string ClassNameOf(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    // When demangling fails, the raw name from type_info is used instead.
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Keep the last component of a qualified name, ignoring template arguments.
    const auto templateStart = name.find('<');
    // Searching back from the first '<' skips scopes inside template arguments:
    // "kestrin::TFoo<kestrin::TBar>" yields "TFoo<kestrin::TBar>". Without a '<', templateStart is
    // npos and the whole name is searched.
    const auto lastScope = name.rfind("::", templateStart);
    return lastScope == std::string::npos ? name : name.substr(lastScope + 2);
}

std::string TObject::ClassName() const {
    return ClassNameOf(typeid(*this));
}

namespace {

struct TRegistry {
    std::mutex Lock;
    std::map<std::string, TRttiUtil::TCreator> Creators;
};

TRegistry& Registry() {
    // Built on first use, so registrations made from static initialisers in other files find the
    // map ready.
    static TRegistry registry;
    return registry;
}

TRttiUtil::TCreator FindCreator(const std::string& qualifiedName) {
    {
        auto& registry = Registry();
        const std::lock_guard lock(registry.Lock);
        const auto found = registry.Creators.find(qualifiedName);
        if (found != registry.Creators.end()) {
            return found->second;
        }
    }
    const std::string message = "Can not find class type: " + qualifiedName;
    Global().Error(message);
    throw ERttiError(message);
}

} // namespace

void TRttiUtil::RegisterClass(const std::string& qualifiedName, TCreator creator) {
    auto& registry = Registry();
    const std::lock_guard lock(registry.Lock);
    registry.Creators[qualifiedName] = std::move(creator);
}

bool TRttiUtil::IsRegistered(const std::string& qualifiedName) {
    auto& registry = Registry();
    const std::lock_guard lock(registry.Lock);
    return registry.Creators.count(qualifiedName) != 0;
}

void TRttiUtil::UnregisterClass(const std::string& qualifiedName) {
    auto& registry = Registry();
    const std::lock_guard lock(registry.Lock);
    registry.Creators.erase(qualifiedName);
}

std::unique_ptr<TObject> TRttiUtil::CreateInstance(const std::string& qualifiedName) {
    return FindCreator(qualifiedName)(nullptr);
}

std::unique_ptr<TComponent> TRttiUtil::CreateComponent(const std::string& qualifiedName, TComponent* owner) {
    // When the built object is not a component, AsType frees it and throws a cast error.
    return AsType<TComponent>(FindCreator(qualifiedName)(owner));
}

ERttiError TRttiUtil::CastError(const std::string& declared, const std::string& expected,
                                const std::string& real) {
    return ERttiError("Cast Error: " + declared + " to " + expected + ", Real type: " + real);
}

} // namespace kestrin
