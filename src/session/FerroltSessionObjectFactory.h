#pragma once
// The session object factory of this program: one text file (".ldr") or a folder of text files
// (".ldm") into one table.

#include "session/ConvertSessionObjectFactory.h"

namespace kestrin {

class TFerroltSessionObjectFactory : public TConvertSessionObjectFactory {
public:
    TFerroltSessionObjectFactory();

    /// A table destination gets the table field-map controller.
    std::unique_ptr<TObject> NewFieldMapController(const TConvertTypeOptions& options) override;
    TDialogClass GetDialogClass(const std::string& itemType, const std::string& dlgType) const override;

protected:
    void RegisterExtensions() override;
    void RegisterSessionFileSettings() override;
    void RegisterFormClasses() override {}
    void RegisterTypeClasses() override;
};

} // namespace kestrin
