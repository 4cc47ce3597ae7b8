#pragma once
// The class registry: classes are registered under a qualified name ("UPostgresDBHelper.
// TPostgresDBHelper") when the program starts and are later built by that name, so that calling
// code never names a class that varies by database type or session kind.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace kestrin {

/// Base of every class the registry builds; the run-time class name is what cast errors report.
class TObject {
public:
    virtual ~TObject() = default;
    /// The class name without namespace, for example "TPostgresDBHelper".
    std::string ClassName() const;
};

/// An object built with an owner (borrowed; the registry's callers pass none).
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner = nullptr) : FOwner(owner) {}
    TComponent* Owner() const { return FOwner; }

private:
    TComponent* FOwner;
};

/// A failure of the registry: an unknown name or an object of the wrong class.
class ERttiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The class name of a C++ type without namespace, for example "TObject".
std::string ClassNameOf(const std::type_info& type);

class TRttiUtil {
public:
    /// Builds an object; `owner` is null for classes that are not components.
    using TCreator = std::function<std::unique_ptr<TObject>(TComponent* owner)>;

    /// Makes a class findable by `qualifiedName`; registering a name again replaces the class.
    static void RegisterClass(const std::string& qualifiedName, TCreator creator);

    /// Registers T, built by its parameterless constructor or, for components, with the owner.
    template <class T> static void RegisterClass(const std::string& qualifiedName) {
        static_assert(std::is_base_of_v<TObject, T>);
        if constexpr (std::is_constructible_v<T, TComponent*>) {
            RegisterClass(qualifiedName, [](TComponent* owner) { return std::make_unique<T>(owner); });
        } else {
            RegisterClass(qualifiedName, [](TComponent*) { return std::make_unique<T>(); });
        }
    }

    static bool IsRegistered(const std::string& qualifiedName);
    /// Forgets a class; for tests that register classes of their own.
    static void UnregisterClass(const std::string& qualifiedName);

    /// Builds the class registered under `qualifiedName`. An unknown name is logged at error level
    /// and raised as "Can not find class type: " + name.
    static std::unique_ptr<TObject> CreateInstance(const std::string& qualifiedName);
    /// The same with an owner; the object built must be a component.
    static std::unique_ptr<TComponent> CreateComponent(const std::string& qualifiedName, TComponent* owner);

    /// The object as a T when it is one (null passes as null); otherwise raises
    /// "Cast Error: " + declared type + " to " + T + ", Real type: " + the object's class.
    template <class T, class S> static T* AsType(S* object) {
        if (!object) {
            return nullptr;
        }
        if (auto* result = dynamic_cast<T*>(object)) {
            return result;
        }
        throw CastError(ClassNameOf(typeid(S)), ClassNameOf(typeid(T)), object->ClassName());
    }

    /// The same, taking ownership: the object is freed when the cast fails.
    template <class T, class S> static std::unique_ptr<T> AsType(std::unique_ptr<S> object) {
        T* typed = AsType<T>(object.get());
        object.release();
        return std::unique_ptr<T>(typed);
    }

    /// CreateInstance followed by AsType.
    template <class T> static std::unique_ptr<T> CreateAs(const std::string& qualifiedName) {
        return AsType<T>(CreateInstance(qualifiedName));
    }

    /// CreateComponent followed by AsType.
    template <class T>
    static std::unique_ptr<T> CreateComponentAs(const std::string& qualifiedName, TComponent* owner) {
        return AsType<T>(CreateComponent(qualifiedName, owner));
    }

private:
    static ERttiError CastError(const std::string& declared, const std::string& expected,
                                const std::string& real);
};

} // namespace kestrin
