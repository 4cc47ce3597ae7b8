#pragma once
// Builds the wizard's window objects through the session factory and checks their base class. A
// class that no page group registered yet is refused with a message that names it.

#include "pgaccess/RttiUtil.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace kestrin {

/// A window class the wizard needs is not part of this build.
class EWizardClassMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Runs `create`; an unknown class name becomes EWizardClassMissing
/// ("TOpenTxtDlg is not available in this version of Kestrin.").
std::unique_ptr<TObject> CreateWizardObject(const std::function<std::unique_ptr<TObject>()>& create);

/// The same, checked against the base T ("Cast Error: ..." otherwise).
template <class T>
std::unique_ptr<T> CreateWizardObjectAs(const std::function<std::unique_ptr<TObject>()>& create) {
    return TRttiUtil::AsType<T>(CreateWizardObject(create));
}

/// A class by its name without "T" ("ConvertRowsSelectController"), checked against T.
template <class T> std::unique_ptr<T> CreateWizardClass(const std::string& name);

std::unique_ptr<TObject> CreateWizardClassObject(const std::string& name);

template <class T> std::unique_ptr<T> CreateWizardClass(const std::string& name) {
    return TRttiUtil::AsType<T>(CreateWizardClassObject(name));
}

} // namespace kestrin
