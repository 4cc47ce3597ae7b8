#pragma once
// UI packages: a page's named controls, found by objectName.
//
// How pages use it: derive a package from TPartUIPackage, give it one typed pointer per control
// name and override BindControls to fill them with FindControl<T>(page, "edtDataFile"). A missing
// name raises "Can not find 'edtDataFile' in 'OpenTxtDlg'", a control of another class raises
// "Cast Error: QWidget to QLineEdit, Real type: QComboBox". Packages never own the controls. A
// package made of other packages (the folder session's source area) creates them in CreateParts,
// which the wizard calls once after it built the package by name. Register the package class with
// RegisterWizardClass<T>("XxxUIPackage") (ui/wizard/WizardRegistry.h).

#include "pgaccess/RttiUtil.h"

#include <QMetaObject>
#include <QString>
#include <QWidget>
#include <stdexcept>
#include <string>

namespace kestrin {

class TConvertSessionObjectFactory;

class TUIPackage : public TObject {
public:
    /// Finds this package's controls among the children of `page` (at any depth).
    virtual void BindControls(QWidget& page) = 0;
};

/// The package of one area of a session (source, destination, preview, ...). The plain class binds
/// nothing: it stands for an area that has no controls.
class TPartUIPackage : public TUIPackage {
public:
    void BindControls(QWidget& page) override;
    /// Builds the packages this one is made of; nothing for a plain package.
    virtual void CreateParts(TConvertSessionObjectFactory& factory);
    /// The page the package was last bound to; null before binding.
    QWidget* Page() const { return FPage; }

    /// The name errors report for a page: its objectName, else its class name.
    static std::string PageName(const QWidget& page);

    /// The control called `name` under `page`, as a T.
    template <class T> static T* FindControl(QWidget& page, const char* name) {
        QObject* control = FindNamed(page, name);
        if (auto* typed = qobject_cast<T*>(control)) {
            return typed;
        }
        throw ERttiError(std::string("Cast Error: QWidget to ") + T::staticMetaObject.className() +
                         ", Real type: " + control->metaObject()->className());
    }
    /// The control called `name` under `page`, or null.
    template <class T> static T* FindOptionalControl(QWidget& page, const char* name) {
        return page.findChild<T*>(QString::fromUtf8(name));
    }

protected:
    /// Remembers the page; overrides call it first.
    void SetPage(QWidget& page) { FPage = &page; }

private:
    static QObject* FindNamed(QWidget& page, const char* name);
    QWidget* FPage = nullptr;
};

} // namespace kestrin
