#pragma once
// Controllers move values between a view and one option group of the session.
//
// How pages use it: derive a controller and override
//   InitUI               - make the view on the bound package: SetView(std::make_unique<TMyView>(
//                          PackageAs<TMyUIPackage>())); the base then routes the view's OnChange
//                          through ViewChanged (save own state, then raise OnChange upwards);
//   DoLoadSessionOptions - options -> controls, always inside TMutedEvents muted(*View());
//   DoSaveSessionOptions - controls -> options (OptionsAs<TTxtSourceOptions>());
//   CheckOptions         - checks of the options themselves (the view's CheckInput runs first).
// A controller made of others creates them in CreateSubControllers (the factory is handed in),
// adds each with AddSubController (which also routes the child's OnChange to this controller),
// hands them their option groups in SetOptions and binds them to its package's parts in
// InitUIForSubControllers. The hooks under "Wizard reactions" are called by the wizard and the
// change routing; override those your controller reacts to. Register the class with
// RegisterWizardClass<T>("XxxController") (ui/wizard/WizardRegistry.h).

#include "pgaccess/RttiUtil.h"
#include "ui/wizard/DataConvertView.h"
#include "ui/wizard/UIPackage.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrin {

class TConvertSession;
class TConvertSessionObjectFactory;
class TDataConvertModel;
class TDestOptions;
class TSourceOptions;
class TSourceSetOptions;

class TDataConvertController : public TObject {
public:
    using TChangeEvent = std::function<void(TObject* sender)>;

    TDataConvertController() = default;
    ~TDataConvertController() override;
    TDataConvertController(const TDataConvertController&) = delete;
    TDataConvertController& operator=(const TDataConvertController&) = delete;

    /// Raised after this controller changed its options (sender: the view or control that changed,
    /// null for ApplyChanges).
    TChangeEvent OnChange;

    /// Binds the controller: InitUI, the view's OnChange to ViewChanged, InitUIForSubControllers.
    void SetUIPackage(TPartUIPackage* package);
    /// The option group this controller edits (borrowed); overrides hand sub-groups to children.
    virtual void SetOptions(TDataConvertModel* options);

    /// Own options into the view first, then each sub-controller's. Errors are logged and raised
    /// as "Can not load session".
    void LoadSessionOptions();
    /// Each sub-controller's view state into its options first, then this one's. Errors are
    /// logged and raised as "Can not save session".
    void SaveSessionOptions();
    /// The view's CheckInput, then CheckOptions, then the sub-controllers in order; false at the
    /// first failure.
    bool Validate();
    /// Saves the view state and raises OnChange without a sender.
    void ApplyChanges();

    TPartUIPackage* UIPackage() const { return FUIPackage; }
    TDataConvertModel* Options() const { return FOptions; }
    TDataConvertView* View() const { return FView.get(); }
    const std::vector<TDataConvertController*>& SubControllers() const { return FSubControllers; }

    /// Creates the sub-controllers (by name, through the factory); nothing by default.
    virtual void CreateSubControllers(TConvertSessionObjectFactory& factory);

    // Wizard reactions: what the wizard and the change routing ask of a controller. Each does
    // nothing unless overridden.
    /// Controllers given a source and a destination instead of one group (field map, preview).
    virtual void SetSourceDestOptions(TSourceOptions* source, TDestOptions* dest);
    /// The destination set controller also knows the source set.
    virtual void SetSourceSetOptions(TSourceSetOptions* sourceSet);
    /// The execute controller works on the whole session.
    virtual void SetSession(TConvertSession* session);
    virtual void SourceChanged() {}
    virtual void DestChanged() {}
    virtual void MappingChanged() {}
    /// A downloaded file becomes the source's data file; the default hands it to the children.
    virtual void SetSourceDataFile(const std::string& fileName);
    /// The destination set shows the result of a run (the target table's data).
    virtual void ShowResult() {}
    /// The execute controller runs the session and calls `finished` once when the run has ended
    /// (at once for a run on this thread, later for one on a worker thread; not when Execute
    /// raises). The default has nothing to run.
    virtual void Execute(const std::function<void()>& finished) { finished(); }
    /// Whether a run started by Execute is still going.
    virtual bool Running() const { return false; }
    /// Tells a running session to stop.
    virtual void Stop() {}
    /// The item map's follow-up after a run.
    virtual void AfterConvert() {}

protected:
    // The operations the protocol calls, in this order of slots.
    virtual void DoSaveSessionOptions() {}
    virtual void DoLoadSessionOptions() {}
    virtual void InitUI() {}
    /// Raises "Should inherited InitUIForSubControllers for " + class name when there are
    /// sub-controllers: a controller with children binds them itself.
    virtual void InitUIForSubControllers();
    virtual bool CheckOptions() { return true; }

    /// The view's change: save own state, then pass the change on.
    void ViewChanged(TObject* sender);
    /// Refreshes the options and raises OnChange, when anyone listens.
    void DoChange(TObject* sender);

    /// Takes ownership of the view (from InitUI).
    void SetView(std::unique_ptr<TDataConvertView> view);
    /// Adds a child (owned by the caller); its OnChange becomes this controller's ViewChanged.
    void AddSubController(TDataConvertController& child);

    /// The bound package as a T (raises the class registry's cast error otherwise).
    template <class T> T& PackageAs() const { return *TRttiUtil::AsType<T>(FUIPackage); }
    /// The option group as a T (raises the class registry's cast error otherwise).
    template <class T> T& OptionsAs() const { return *TRttiUtil::AsType<T>(FOptions); }

private:
    TPartUIPackage* FUIPackage = nullptr;
    TDataConvertModel* FOptions = nullptr;
    std::unique_ptr<TDataConvertView> FView;
    std::vector<TDataConvertController*> FSubControllers;
};

} // namespace kestrin
