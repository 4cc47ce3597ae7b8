#pragma once
// The framework's composite and empty controllers: the source set and destination set controllers
// hold the per-type controllers (made by the factory) of their area and pass changes, options and
// wizard reactions on to them; the null controllers stand for areas without controls.

#include "session/ConvertSessionObjectFactory.h"
#include "ui/wizard/DataConvertController.h"

#include <memory>
#include <string>

namespace kestrin {

/// The source of a single-item session: one source controller (TTxtSourceController) on the
/// same package.
class T1ItemSourceSetController : public TDataConvertController, public TSessionRoleParams {
public:
    void SetRoleParams(const std::string& itemType, const std::string& option) override;
    void CreateSubControllers(TConvertSessionObjectFactory& factory) override;
    /// A TSourceSetOptions; the source controller gets its source options.
    void SetOptions(TDataConvertModel* options) override;
    TDataConvertController& SourceController() const { return *FSource; }

protected:
    void InitUIForSubControllers() override;

private:
    std::string FSourceType;
    std::unique_ptr<TDataConvertController> FSource;
};

/// The source of a folder session: the folder choice controller, then the source controller for
/// the first file. A change of the folder hands its first file to the source controller.
class TNItemSourceSetController : public TDataConvertController, public TSessionRoleParams {
public:
    void SetRoleParams(const std::string& itemType, const std::string& option) override;
    void CreateSubControllers(TConvertSessionObjectFactory& factory) override;
    /// A TNItemSourceSetOptions: the choice group to the folder controller, the template source
    /// options to the source controller.
    void SetOptions(TDataConvertModel* options) override;
    TDataConvertController& ChoiceController() const { return *FChoice; }
    TDataConvertController& SourceController() const { return *FSource; }

protected:
    /// The folder controller on the package's choice part, the source controller on its source
    /// part; a part that no page holds stays unbound.
    void InitUIForSubControllers() override;

private:
    void ChoiceChanged(TObject* sender);

    std::string FItemType;
    std::string FSetType;
    std::unique_ptr<TDataConvertController> FChoice;
    std::unique_ptr<TDataConvertController> FSource;
};

/// The one destination of single and N-to-1 sessions: one destination controller
/// (TTableDestController) on the same package; it also gets the source options.
class T1ItemDestSetController : public TDataConvertController, public TSessionRoleParams {
public:
    void SetRoleParams(const std::string& itemType, const std::string& option) override;
    void CreateSubControllers(TConvertSessionObjectFactory& factory) override;
    /// A TDestSetOptions; the destination controller gets its destination options.
    void SetOptions(TDataConvertModel* options) override;
    /// The destination controller gets SetSourceDestOptions(source options, destination options).
    void SetSourceSetOptions(TSourceSetOptions* sourceSet) override;
    void SourceChanged() override;
    void ShowResult() override;
    TDataConvertController& DestController() const { return *FDest; }

protected:
    void InitUIForSubControllers() override;

private:
    void PassSourceAndDest();

    std::string FDestType;
    std::unique_ptr<TDataConvertController> FDest;
    TSourceSetOptions* FSourceSet = nullptr;
};

/// The item map of single and N-to-1 sessions: nothing to show or edit.
class TNullItemMapController : public TDataConvertController {};
/// Preview and field map controllers of destinations that have none.
class TNullPreviewController : public TDataConvertController {};
class TNullFieldMapController : public TDataConvertController {};

} // namespace kestrin
