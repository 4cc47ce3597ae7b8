#pragma once
// The conversion application: owns the session object factory, the session manager and the
// batch-file creator, and publishes the application-wide factories.

#include "app/App.h"

#include <memory>

namespace kestrin {

class TSessionObjectFactory;
class TSessionManager;
class TLogonBatchFileCreator;
class TLogonOption;
class TDBObjectFactory;
class TDBConvertObjectFactory;

class TConvertApp : public TApp {
public:
    ~TConvertApp() override;

    std::unique_ptr<TSessionObjectFactory> SessionObjectFactory;
    std::unique_ptr<TSessionManager> SessionManager;
    std::unique_ptr<TLogonBatchFileCreator> LogonBatchFileCreator;

    /// The inherited run, then the application object frees itself.
    void Run() override;

    virtual void CreateDBObjectFactories() = 0;
    virtual void FreeDBObjectFactories() = 0;
    virtual void CreateSessionObjectFactory() = 0;
    /// Whether a database record source renders date and time fields in a fixed format.
    virtual bool UseFixedDateTimeFormat() const { return false; }
    virtual TLogonOption* GetSourceLogonOption() const = 0;
    virtual TLogonOption* GetDestLogonOption() const = 0;

protected:
    TConvertApp();
    /// The construction steps that need the finished object (they call overridden operations):
    /// factories, globals, batch-file creator, session manager. A failure is passed on: it ends
    /// construction, and the program entry reports it.
    void Initialize();
};

/// The application-wide accessors, set while the application object exists (null otherwise).
TSessionObjectFactory* SessionObjectFactory();
TDBObjectFactory* SourceDBObjectFactory();
TDBObjectFactory* DestDBObjectFactory();
TDBConvertObjectFactory* SourceConvertObjectFactory();
TDBConvertObjectFactory* DestConvertObjectFactory();
bool UseFixedDateTimeFormatValue();

/// Sets the accessors above; used by the application object only.
struct TAppGlobals {
    TSessionObjectFactory* SessionObjectFactory = nullptr;
    TDBObjectFactory* SourceDBObjectFactory = nullptr;
    TDBObjectFactory* DestDBObjectFactory = nullptr;
    TDBConvertObjectFactory* SourceConvertObjectFactory = nullptr;
    TDBConvertObjectFactory* DestConvertObjectFactory = nullptr;
    bool UseFixedDateTimeFormat = false;
};
TAppGlobals& AppGlobals();

} // namespace kestrin
