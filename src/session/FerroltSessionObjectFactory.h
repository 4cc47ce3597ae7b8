#pragma once
// The session object factory of this program: text files and folders of text files into tables.

#include "session/Outputer.h"
#include "session/SessionExecutor.h"
#include "session/SessionObjectFactory.h"
#include "session/TaskSession.h"

#include <stdexcept>

namespace kestrin {

// Placeholder until the registrations exist.
class TFerroltSessionObjectFactory : public TSessionObjectFactory {
public:
    bool IsSessionFile(const std::string&) const override { return false; }
    std::unique_ptr<TTaskSession> LoadSession(const std::string&) override {
        throw std::runtime_error("sessions are not available");
    }
    std::unique_ptr<TSessionExecutor> NewExecutor() override { return nullptr; }
    std::unique_ptr<TOutputer> NewOutputer(const std::string&, const std::string&) override {
        return nullptr;
    }
};

} // namespace kestrin
