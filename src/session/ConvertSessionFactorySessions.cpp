// The session factory's session operations: telling session files apart, building and loading
// sessions, their executor and the command-line outputer.

#include "session/ConvertOptions.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/Outputer.h"
#include "session/SessionExecutor.h"
#include "session/TaskSession.h"

#include <stdexcept>

namespace kestrin {

bool TConvertSessionObjectFactory::IsSessionFile(const std::string& fileName) const {
    const std::string ext = ExtractFileExt(fileName);
    return !ext.empty() && !GetConvertTypeByExt(ext).empty();
}

std::unique_ptr<TConvertSession>
TConvertSessionObjectFactory::NewSession(std::unique_ptr<TConvertTypeOptions>) {
    throw std::logic_error("NewSession: sessions are not built yet");
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::LoadConvertSession(const std::string&) {
    throw std::logic_error("LoadSession: sessions are not built yet");
}

std::unique_ptr<TTaskSession> TConvertSessionObjectFactory::LoadSession(const std::string&) {
    throw std::logic_error("LoadSession: sessions are not built yet");
}

std::unique_ptr<TSessionExecutor> TConvertSessionObjectFactory::NewExecutor() {
    throw std::logic_error("NewExecutor: executors are not built yet");
}

std::unique_ptr<TOutputer> TConvertSessionObjectFactory::NewOutputer(const std::string&, const std::string&) {
    throw std::logic_error("NewOutputer: outputers are not built yet");
}

} // namespace kestrin
