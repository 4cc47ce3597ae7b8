#pragma once
// How the window's wizard classes become buildable by name.
//
// The engine's session factory builds pages, packages and controllers by class name ("U" + name
// + ".T" + name through the class registry) and hands them back as TObject; the wizard casts them
// to TWizardDlg, TPartUIPackage or TDataConvertController. Each group of pages registers its
// classes in its own function, in its own file under ui/pages/:
//   RegisterSourcePages()  ui/pages/SourcePageClasses.cpp  (file, folder and URL pages)
//   RegisterDestPages()    ui/pages/DestPageClasses.cpp    (table and field map pages)
//   RegisterRunPages()     ui/pages/RunPageClasses.cpp     (summary, conversion, batch file)
// with one line per class: RegisterWizardClass<TOpenTxtDlg>("OpenTxtDlg"). The framework itself
// registers the composite and empty classes: ConvertUIPackage, PartUIPackage,
// NItemSourceSetUIPackage, NullItemMapUIPackage, 1ItemSourceSetController,
// NItemSourceSetController, 1ItemDestSetController (ui/wizard/SetControllers.h), NullItemMapController,
// NullPreviewController and NullFieldMapController. RegisterWizardClasses
// calls the three (and registers the framework's own classes); the window run and the tests call
// it. A page kind whose class is not registered makes the wizard refuse to start with a message
// naming it, it does not crash.

#include "pgaccess/RttiUtil.h"
#include "session/ConvertSessionObjectFactory.h"

#include <string>

namespace kestrin {

/// Registers T under the qualified name made from `name` (the class name without "T").
template <class T> void RegisterWizardClass(const std::string& name) {
    TRttiUtil::RegisterClass<T>(TConvertSessionObjectFactory::QualifiedClassName(name));
}

/// Whether a class is registered under the name made from `name`.
bool IsWizardClassRegistered(const std::string& name);

/// Registers the framework's classes and every page group's.
void RegisterWizardClasses();

void RegisterSourcePages();
void RegisterDestPages();
void RegisterRunPages();

} // namespace kestrin
