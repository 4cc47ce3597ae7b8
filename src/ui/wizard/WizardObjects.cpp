/*
 * Creates wizard objects by class name. It turns the RTTI layer's unknown-class error into
 * EWizardClassMissing with a message that names only the bare class.
 */
#include "ui/wizard/WizardObjects.h"

#include "session/ConvertSessionObjectFactory.h"

namespace kestrin {

std::unique_ptr<TObject> CreateWizardObject(const std::function<std::unique_ptr<TObject>()>& create) {
    static const std::string unknown = "Can not find class type: ";
    try {
        return create();
    } catch (const ERttiError& e) {
        const std::string message = e.what();
        // Other RTTI errors are rethrown unchanged; only messages that start with the
        // unknown-class prefix are translated.
        if (message.rfind(unknown, 0) != 0) {
            throw;
        }
        const std::string qualified = message.substr(unknown.size());
        const std::size_t dot = qualified.rfind('.');
        // The part after the last dot is kept, so "a.b.TXxx" gives "TXxx"; a name without a dot is
        // kept whole.
        const std::string name = dot == std::string::npos ? qualified : qualified.substr(dot + 1);
        throw EWizardClassMissing(name + " is not available in this version of Kestrin.");
    }
}

std::unique_ptr<TObject> CreateWizardClassObject(const std::string& name) {
    return CreateWizardObject([&name] {
        return TRttiUtil::CreateInstance(TConvertSessionObjectFactory::QualifiedClassName(name));
    });
}

} // namespace kestrin
