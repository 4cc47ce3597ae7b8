/*
 * Gives the plain part package its default behaviour: binding only records the page, and creating
 * parts does nothing. FindNamed turns a missing child into a runtime_error that names both the
 * control and the page.
 */
#include "ui/wizard/UIPackage.h"

namespace kestrin {

void TPartUIPackage::BindControls(QWidget& page) {
    SetPage(page);
}

void TPartUIPackage::CreateParts(TConvertSessionObjectFactory&) {}

std::string TPartUIPackage::PageName(const QWidget& page) {
    const QString name = page.objectName();
    // An unnamed page is reported by its Qt class name.
    return name.isEmpty() ? std::string(page.metaObject()->className()) : name.toStdString();
}

QObject* TPartUIPackage::FindNamed(QWidget& page, const char* name) {
    auto* control = page.findChild<QObject*>(QString::fromUtf8(name));
    if (control == nullptr) {
        throw std::runtime_error(std::string("Can not find '") + name + "' in '" + PageName(page) + "'");
    }
    return control;
}

} // namespace kestrin
