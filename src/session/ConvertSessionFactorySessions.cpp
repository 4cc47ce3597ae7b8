// The session factory's session operations: telling session files apart, building and loading
// sessions, their executor and the command-line outputer.

#include "platform/Folders.h"
#include "session/ConvertOptions.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionExecutor.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/Outputer.h"

namespace kestrin {

bool TConvertSessionObjectFactory::IsSessionFile(const std::string& fileName) const {
    const std::string ext = ExtractFileExt(fileName);
    // A name without an extension, or with one the factory maps to no convert type, is not a
    // session file.
    return !ext.empty() && !GetConvertTypeByExt(ext).empty();
}

std::unique_ptr<TConvertSession>
TConvertSessionObjectFactory::NewSession(std::unique_ptr<TConvertTypeOptions> options) {
    // The setting is read before the options are moved into the session.
    const TSessionFileSetting setting = GetSessionFileSetting(options->ConvertType);
    auto session = std::make_unique<TConvertSession>(std::move(options), *this);
    session->SetFileSetting(setting);
    return session;
}

std::unique_ptr<TConvertSession>
TConvertSessionObjectFactory::LoadConvertSession(const std::string& fileName) {
    auto options = TConvertTypeOptions::CreateFromFile(fileName);
    // When the file names no types, the options come from the file's extension instead.
    if (!options) {
        options = TConvertTypeOptions::CreateFromConvertType(GetConvertTypeByExt(ExtractFileExt(fileName)));
    }
    // Export sessions of the sibling products name their file type elsewhere.
    if (options->DestType == "SelectFile") {
        // A "SelectFile" type is replaced by the file type found in the file, and "SelectFileSet"
        // by that type plus "Set".
        options->DestType = TConvertTypeOptions::GetSelectFileType(fileName);
    } else if (options->DestType == "SelectFileSet") {
        options->DestType = TConvertTypeOptions::GetSelectFileType(fileName) + "Set";
    }
    auto session = NewSession(std::move(options));
    // Loading happens after construction, so the groups are already built for the types fixed
    // above.
    session->LoadFromFile(fileName);
    return session;
}

std::unique_ptr<TTaskSession> TConvertSessionObjectFactory::LoadSession(const std::string& fileName) {
    return LoadConvertSession(fileName);
}

std::unique_ptr<TSessionExecutor> TConvertSessionObjectFactory::NewExecutor() {
    return std::make_unique<TConvertSessionExecutor>();
}

std::unique_ptr<TOutputer> TConvertSessionObjectFactory::NewOutputer(const std::string&,
                                                                     const std::string& logFileName) {
    // The first argument is ignored, and the log outputer writes to the given file name.
    auto outputer = std::make_unique<TLogConvertOutputer>();
    outputer->FileName = logFileName;
    return outputer;
}

} // namespace kestrin
