/*
 * Implements the base controller protocol. SetUIPackage stores the package, lets InitUI build the
 * view, hooks the view's change, then binds the children. Loading goes own-then-children and
 * saving goes children-then-own; any error is logged with the class name and rethrown as a generic
 * failure. A change in the view or a child goes through ViewChanged, which saves only this
 * controller's state, then DoChange refreshes the model and raises OnChange, so changes bubble up
 * the tree.
 */
#include "ui/wizard/DataConvertController.h"

#include "app/Log.h"
#include "session/DataConvertModel.h"

#include <exception>
#include <stdexcept>

namespace kestrin {

TDataConvertController::~TDataConvertController() = default;

void TDataConvertController::SetUIPackage(TPartUIPackage* package) {
    // Stored before InitUI because InitUI reaches the package through PackageAs.
    FUIPackage = package;
    InitUI();
    // Only a view set by InitUI gets its change routed; controllers without a view skip this step.
    if (FView) {
        FView->OnChange = [this](TObject* sender) { ViewChanged(sender); };
    }
    InitUIForSubControllers();
}

void TDataConvertController::SetOptions(TDataConvertModel* options) {
    FOptions = options;
}

void TDataConvertController::InitUIForSubControllers() {
    // The base version accepts only a controller without children; one with children overrides
    // this and does not call it.
    if (!FSubControllers.empty()) {
        throw std::logic_error("Should inherited InitUIForSubControllers for " + ClassName());
    }
}

void TDataConvertController::LoadSessionOptions() {
    // In a nested tree, a child's failure is logged by the child, caught again here, and logged a
    // second time with this class and the message "Can not load session".
    try {
        DoLoadSessionOptions();
        for (auto* child : FSubControllers) {
            child->LoadSessionOptions();
        }
    } catch (const std::exception& e) {
        Global().Error("Class: " + ClassName() + ".LoadSessionOptions, " + e.what());
        throw std::runtime_error("Can not load session");
    }
}

void TDataConvertController::SaveSessionOptions() {
    try {
        // Children save before this controller's own DoSaveSessionOptions.
        for (auto* child : FSubControllers) {
            child->SaveSessionOptions();
        }
        DoSaveSessionOptions();
    } catch (const std::exception& e) {
        Global().Error("Class: " + ClassName() + ".SaveSessionOptions, " + e.what());
        throw std::runtime_error("Can not save session");
    }
}

bool TDataConvertController::Validate() {
    // Checks run in the order view, own options, children, and stop at the first false.
    if (FView && !FView->CheckInput()) {
        return false;
    }
    if (!CheckOptions()) {
        return false;
    }
    for (auto* child : FSubControllers) {
        if (!child->Validate()) {
            return false;
        }
    }
    return true;
}

void TDataConvertController::ApplyChanges() {
    // Unlike ViewChanged, this saves the whole subtree.
    SaveSessionOptions();
    DoChange(nullptr);
}

void TDataConvertController::ViewChanged(TObject* sender) {
    // Saves only its own state, since a child that raised the change has already saved its own.
    DoSaveSessionOptions();
    DoChange(sender);
}

void TDataConvertController::DoChange(TObject* sender) {
    // Without a listener the options are not refreshed either.
    if (!OnChange) {
        return;
    }
    if (FOptions) {
        FOptions->Refresh();
    }
    OnChange(sender);
}

void TDataConvertController::SetView(std::unique_ptr<TDataConvertView> view) {
    FView = std::move(view);
}

void TDataConvertController::AddSubController(TDataConvertController& child) {
    FSubControllers.push_back(&child);
    // This replaces any OnChange the child already had.
    child.OnChange = [this](TObject* sender) { ViewChanged(sender); };
}

void TDataConvertController::CreateSubControllers(TConvertSessionObjectFactory&) {}
void TDataConvertController::SetSourceDestOptions(TSourceOptions*, TDestOptions*) {}
void TDataConvertController::SetSourceSetOptions(TSourceSetOptions*) {}
void TDataConvertController::SetSession(TConvertSession*) {}

void TDataConvertController::SetSourceDataFile(const std::string& fileName) {
    // By default the file name is only passed on to each child.
    for (auto* child : FSubControllers) {
        child->SetSourceDataFile(fileName);
    }
}

} // namespace kestrin
