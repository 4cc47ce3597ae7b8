#include "app/ConvertApp.h"

#include "pgaccess/DBObjectFactory.h"
#include "session/SessionManager.h"
#include "session/SessionObjectFactory.h"

namespace kestrin {

TAppGlobals& AppGlobals() {
    static TAppGlobals globals;
    return globals;
}

TSessionObjectFactory* SessionObjectFactory() {
    return AppGlobals().SessionObjectFactory;
}
TDBObjectFactory* SourceDBObjectFactory() {
    return AppGlobals().SourceDBObjectFactory;
}
TDBObjectFactory* DestDBObjectFactory() {
    return AppGlobals().DestDBObjectFactory;
}
TDBConvertObjectFactory* SourceConvertObjectFactory() {
    return AppGlobals().SourceConvertObjectFactory;
}
TDBConvertObjectFactory* DestConvertObjectFactory() {
    return AppGlobals().DestConvertObjectFactory;
}
bool UseFixedDateTimeFormatValue() {
    return AppGlobals().UseFixedDateTimeFormat;
}

TConvertApp::TConvertApp() = default;

TConvertApp::~TConvertApp() {
    // The database factories are freed by the level that created them, before this runs.
    AppGlobals().SessionObjectFactory = nullptr;
    SessionObjectFactory.reset();
    SessionManager.reset();
    LogonBatchFileCreator.reset();
}

void TConvertApp::Initialize() {
    // A failure here ends construction; the program entry tells it on standard error and in the
    // error log, as no window can show it yet.
    CreateSessionObjectFactory();
    CreateDBObjectFactories();
    AppGlobals().SessionObjectFactory = SessionObjectFactory.get();
    AppGlobals().UseFixedDateTimeFormat = UseFixedDateTimeFormat();
    LogonBatchFileCreator = std::make_unique<TLogonBatchFileCreator>();
    LogonBatchFileCreator->SourceLogonOption = GetSourceLogonOption();
    LogonBatchFileCreator->DestLogonOption = GetDestLogonOption();
    SessionManager = std::make_unique<TSessionManager>(*LogonBatchFileCreator);
}

void TConvertApp::Run() {
    try {
        TApp::Run();
    } catch (...) {
        FreeInstance();
        throw;
    }
    FreeInstance();
}

} // namespace kestrin
