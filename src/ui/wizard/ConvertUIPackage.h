#pragma once
// The packages of a whole wizard, one per area of the session, and the framework's own composite
// and empty packages.

#include "session/ConvertSessionObjectFactory.h"
#include "ui/wizard/UIPackage.h"

#include <memory>

namespace kestrin {

class TConvertTypeOptions;

/// Eight part packages made by the factory for the convert type. BindControls binds all of them to
/// one page; the wizards bind each to its own page instead.
class TConvertUIPackage : public TUIPackage {
public:
    std::unique_ptr<TPartUIPackage> SourceAreaPackage;
    std::unique_ptr<TPartUIPackage> DestAreaPackage;
    std::unique_ptr<TPartUIPackage> ItemMapPackage;
    std::unique_ptr<TPartUIPackage> FieldMapPackage;
    std::unique_ptr<TPartUIPackage> PreviewPackage;
    std::unique_ptr<TPartUIPackage> RowsSelectPackage;
    std::unique_ptr<TPartUIPackage> ExecutePackage;
    std::unique_ptr<TPartUIPackage> MiscPackage;

    /// Makes the eight packages (each with its parts) for `options`.
    virtual void CreatePackages(TConvertSessionObjectFactory& factory, const TConvertTypeOptions& options);
    void BindControls(QWidget& page) override;
};

/// The source area of a folder session: the folder choice and the per-file source packages, bound
/// to two pages (the folder page and the first file's page).
class TNItemSourceSetUIPackage : public TPartUIPackage, public TSessionRoleParams {
public:
    std::unique_ptr<TPartUIPackage> ChoicePackage;
    std::unique_ptr<TPartUIPackage> SourcePackage;
    std::string ItemType;
    std::string SetType;

    void SetRoleParams(const std::string& itemType, const std::string& option) override;
    void CreateParts(TConvertSessionObjectFactory& factory) override;
    /// Binds both parts to `page`.
    void BindControls(QWidget& page) override;
};

/// The item map area of single and N-to-1 sessions: no controls.
class TNullItemMapUIPackage : public TPartUIPackage {};

} // namespace kestrin
