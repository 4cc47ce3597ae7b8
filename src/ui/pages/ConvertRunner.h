#pragma once
// Runs a session's executor on a worker thread, so that the window stays responsive during an
// import. The run writes through a database connection of its own, opened with the settings of
// the logged-on connection; the window's connection stays free for the window.

#include <QObject>
#include <memory>
#include <string>
#include <thread>

namespace kestrin {

class TConvertSession;
class TConvertSessionExecutor;
class TDBConnection;
class TDBObjectFactory;
class TOutputer;

class TConvertRunner : public QObject {
    Q_OBJECT
public:
    explicit TConvertRunner(QObject* parent = nullptr);
    /// Stops a run still going and waits for its thread.
    ~TConvertRunner() override;

    /// Starts the executor (session and outputer already set) on the worker thread. Without a
    /// logged-on destination database the run does not start: the reason goes to `outputer` and
    /// the answer is false. Finished is emitted when a started run has ended.
    bool Start(TConvertSessionExecutor& executor, TConvertSession& session, TOutputer& outputer);
    /// Asks the executor to stop; the record loop ends before its next record.
    void Stop();
    bool Running() const { return FRunning; }

signals:
    /// The run ended (window thread); `result` is the executor's.
    void Finished(bool result);

private:
    /// Window thread, after the worker ended: gives the session its own connection back.
    void RunEnded(bool result);
    /// Window thread: the session's destination works on `factory` and its connection.
    void UseRunConnection(TConvertSession& session);
    void RestoreConnection();

    std::thread FWorker;
    bool FRunning = false;
    TConvertSessionExecutor* FExecutor = nullptr;
    /// The run's own factory (dictionary and connection), made and freed on the window thread.
    std::unique_ptr<TDBObjectFactory> FRunFactory;
    /// What the session's destination used before the run, restored after it.
    TConvertSession* FSession = nullptr;
    TDBObjectFactory* FSavedFactory = nullptr;
    TDBConnection* FSavedConnection = nullptr;
};

} // namespace kestrin
