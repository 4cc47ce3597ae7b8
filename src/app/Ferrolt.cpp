/*
 * Keeps the window runner in a function-local static that is set from outside; RunGUI throws
 * std::runtime_error when no runner was set, otherwise hands this application object to it.
 */
#include "app/Ferrolt.h"

#include "session/FerroltSessionObjectFactory.h"

#include <stdexcept>

namespace kestrin {

namespace {
TFerrolt::TGuiRunner& GuiRunner() {
    static TFerrolt::TGuiRunner runner;
    return runner;
}
} // namespace

void TFerrolt::SetGuiRunner(TGuiRunner runner) {
    GuiRunner() = std::move(runner);
}

void TFerrolt::RunGUI() {
    if (!GuiRunner()) {
        throw std::runtime_error("This program was built without its window.");
    }
    GuiRunner()(*this);
}

void TFerrolt::CreateSessionObjectFactory() {
    // Replaces any factory made earlier.
    SessionObjectFactory = std::make_unique<TFerroltSessionObjectFactory>();
}

void TFerrolt::InitSourceDBType() {
    SourceDBType.clear();
}

} // namespace kestrin
