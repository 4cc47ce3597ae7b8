/*
 * Calls load, save or validate on each borrowed controller in the order it was added. Validation
 * stops at the first failure, so later controllers are not checked.
 */
#include "ui/wizard/ConvertSessionFormMapper.h"

#include "ui/wizard/DataConvertController.h"

namespace kestrin {

void TConvertSessionFormMapper::LoadAll() {
    for (auto* controller : FControllers) {
        controller->LoadSessionOptions();
    }
}

void TConvertSessionFormMapper::SaveAll() {
    for (auto* controller : FControllers) {
        controller->SaveSessionOptions();
    }
}

bool TConvertSessionFormMapper::ValidateAll() {
    for (auto* controller : FControllers) {
        if (!controller->Validate()) {
            return false;
        }
    }
    return true;
}

} // namespace kestrin
