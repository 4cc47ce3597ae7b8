#pragma once
// Helpers of the folder-session and session-factory tests.

#include "pgaccess/RttiUtil.h"

#include <filesystem>
#include <string>
#include <utility>

namespace kestrin::test {

/// Makes `folder` the current folder for the object's lifetime (sessions may name folders
/// relative to it).
class TScopedCurrentFolder {
public:
    explicit TScopedCurrentFolder(const std::string& folder) : FOld(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~TScopedCurrentFolder() {
        std::error_code error;
        std::filesystem::current_path(FOld, error);
    }
    TScopedCurrentFolder(const TScopedCurrentFolder&) = delete;
    TScopedCurrentFolder& operator=(const TScopedCurrentFolder&) = delete;

private:
    std::filesystem::path FOld;
};

/// Registers T with the class registry under a name of the test's own for the object's lifetime,
/// so that no test sees a class another test registered.
template <class T> class TScopedClass {
public:
    explicit TScopedClass(std::string qualifiedName) : FName(std::move(qualifiedName)) {
        TRttiUtil::RegisterClass<T>(FName);
    }
    ~TScopedClass() { TRttiUtil::UnregisterClass(FName); }
    TScopedClass(const TScopedClass&) = delete;
    TScopedClass& operator=(const TScopedClass&) = delete;

private:
    std::string FName;
};

} // namespace kestrin::test
