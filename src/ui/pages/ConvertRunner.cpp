/*
 * Runs an import on a worker thread through a second database connection. Start copies the
 * logged-on connection's settings into a new factory on the window thread and swaps it into the
 * session's table destination with UseRunConnection. The worker then connects, runs the executor,
 * disconnects and queues RunEnded back to this object's thread. RunEnded joins the worker, and
 * RestoreConnection puts back the factory and connection saved before the swap and then frees the
 * run's factory. The destructor does the same after stopping a run that is still going.
 */
#include "ui/pages/ConvertRunner.h"

#include "app/ConvertApp.h"
#include "app/Log.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBObjectFactory.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionExecutor.h"
#include "session/DestSetOptions.h"
#include "session/Outputer.h"
#include "session/TableDestOptions.h"
#include "values/DBTableStruct.h"
#include "writing/UniDBWriter.h"

namespace kestrin {

namespace {

/// The name the run's connection shows on the server.
constexpr const char* kApplicationName = "Kestrin Import";

// Null when the session's destination options are not table options; callers then leave the
// destination untouched.
TTableDestOptions* TableDest(TConvertSession& session) {
    return dynamic_cast<TTableDestOptions*>(&session.DestSetOptions().DestOptions());
}

/// Tells a failure that happened outside the executor where the executor tells its own.
void Report(TOutputer& outputer, const std::string& message) {
    // Whatever the outputer throws is logged instead, and the message is logged in either case, so
    // a failing outputer never hides the failure itself.
    try {
        outputer.OutputError(message);
    } catch (const std::exception& e) {
        Global().Error(std::string("In TConvertRunner, ") + e.what());
    }
    Global().Error("In TConvertRunner, " + message);
}

} // namespace

TConvertRunner::TConvertRunner(QObject* parent) : QObject(parent) {}

// Joins before RestoreConnection because the worker uses the run factory's connection until it
// returns.
TConvertRunner::~TConvertRunner() {
    if (FWorker.joinable()) {
        if (FExecutor) {
            FExecutor->Stop();
        }
        FWorker.join();
    }
    RestoreConnection();
}

// The saved factory and connection are what RestoreConnection gives back; a writer that is not a
// TUniDBWriter keeps its connection, and only the table structure switches.
void TConvertRunner::UseRunConnection(TConvertSession& session) {
    FSession = &session;
    if (TTableDestOptions* dest = TableDest(session)) {
        FSavedFactory = dest->TableStruct().ObjectFactory();
        dest->TableStruct().SetObjectFactory(FRunFactory.get());
        if (auto* writer = dynamic_cast<TUniDBWriter*>(dest->DBWriter())) {
            FSavedConnection = writer->Connection();
            writer->SetConnection(FRunFactory->GetConnection());
        }
    }
}

void TConvertRunner::RestoreConnection() {
    // FSession is set only by UseRunConnection, so a second call, as from the destructor after
    // RunEnded, does nothing.
    if (!FSession) {
        return;
    }
    if (TTableDestOptions* dest = TableDest(*FSession)) {
        dest->TableStruct().SetObjectFactory(FSavedFactory);
        if (auto* writer = dynamic_cast<TUniDBWriter*>(dest->DBWriter())) {
            writer->SetConnection(FSavedConnection);
        }
    }
    FSession = nullptr;
    FSavedFactory = nullptr;
    FSavedConnection = nullptr;
    // Freed only after the destination has its own factory and connection back, since it pointed
    // into this one.
    FRunFactory.reset();
}

bool TConvertRunner::Start(TConvertSessionExecutor& executor, TConvertSession& session, TOutputer& outputer) {
    // Refuses a second start while a run is going; FRunning drops only in RunEnded.
    if (FRunning) {
        return false;
    }
    TDBObjectFactory* logon = DestDBObjectFactory();
    if (!logon || !logon->Connected()) {
        Report(outputer, "Not logged on to the target database.");
        return false;
    }
    // Made here: building a logon may build its dialog, which belongs to the window thread.
    FRunFactory = std::make_unique<TDBObjectFactory>(logon->GetDBType());
    const TDBConnection& settings = *logon->GetConnection();
    TPgConnectParams params;
    params.Host = settings.Server;
    // A port of 0 or less leaves the string empty; 5432 becomes "5432".
    params.Port = settings.Port > 0 ? std::to_string(settings.Port) : std::string();
    params.User = settings.Username;
    params.Password = settings.Password;
    params.Database = settings.Database;
    params.ConnectTimeout = settings.ConnectTimeout;
    params.ApplicationName = kApplicationName;
    // The run connection gets the descriptive fields; the password travels only in params, which
    // the worker holds by value.
    TDBConnection& runConnection = *FRunFactory->GetConnection();
    runConnection.Server = settings.Server;
    runConnection.Port = settings.Port;
    runConnection.Username = settings.Username;
    runConnection.Database = settings.Database;
    UseRunConnection(session);

    FExecutor = &executor;
    FRunning = true;
    // The lambda holds a reference to runConnection, owned by FRunFactory, which lives until
    // RestoreConnection runs after the join.
    FWorker = std::thread([this, &executor, &outputer, &runConnection, params] {
        bool result = false;
        bool connected = false;
        try {
            runConnection.Pg().Connect(params);
            connected = true;
        } catch (const std::exception& e) {
            Report(outputer, e.what());
        }
        // A failed connect skips the executor, and the run ends with false.
        if (connected) {
            try {
                result = executor.Execute();
            } catch (const std::exception& e) {
                Report(outputer, e.what());
            }
            runConnection.Disconnect();
        }
        // Because it is queued with this as context, RunEnded runs on this object's thread after
        // the lambda returns, never on the worker.
        QMetaObject::invokeMethod(
            this, [this, result] { RunEnded(result); }, Qt::QueuedConnection);
    });
    return true;
}

void TConvertRunner::RunEnded(bool result) {
    if (FWorker.joinable()) {
        FWorker.join();
    }
    RestoreConnection();
    FExecutor = nullptr;
    FRunning = false;
    emit Finished(result);
}

// Only asks; the run ends later through RunEnded and Finished.
void TConvertRunner::Stop() {
    if (FRunning && FExecutor) {
        FExecutor->Stop();
    }
}

} // namespace kestrin
