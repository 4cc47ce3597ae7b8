/*
 * Keeps one lazily created state block, reached through State(), that holds the debug memory
 * appender and the described-files set. Initialize creates it and attaches the appender to Global,
 * and Finalize detaches and frees it. While the block is absent, every other call does nothing or
 * returns empty.
 */
#include "app/DebugHelper.h"

namespace kestrin {

std::unique_ptr<TDebugHelper::TState>& TDebugHelper::State() {
    static std::unique_ptr<TState> state;
    return state;
}

void TDebugHelper::Initialize() {
    auto& state = State();
    if (state) {
        return;
    }
    state = std::make_unique<TState>();
    state->DebugLog.Level = TLogLevel::Debug;
    Global().AddAppender(&state->DebugLog);
}

void TDebugHelper::Finalize() {
    auto& state = State();
    // The appender leaves Global before the state is freed, so no logger keeps a pointer to freed
    // memory.
    if (state) {
        Global().RemoveAppender(&state->DebugLog);
        state.reset();
    }
}

std::string TDebugHelper::GetDebugLog() {
    const auto& state = State();
    return state ? state->DebugLog.GetText() : std::string();
}

void TDebugHelper::ClearDebugLog() {
    const auto& state = State();
    if (state) {
        state->DebugLog.Clear();
        const std::lock_guard guard(state->Lock);
        state->Described.clear();
    }
}

void TDebugHelper::MarkDescribed(const std::string& fileName) {
    const auto& state = State();
    if (state) {
        const std::lock_guard guard(state->Lock);
        state->Described.insert(fileName);
    }
}

bool TDebugHelper::IsDescribed(const std::string& fileName) {
    const auto& state = State();
    if (!state) {
        return false;
    }
    const std::lock_guard guard(state->Lock);
    return state->Described.count(fileName) != 0;
}

} // namespace kestrin
