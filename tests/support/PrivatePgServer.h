#pragma once
// A PostgreSQL cluster of a test's own, which the test may stop at once and start again without
// disturbing the tests that share the fixture's server.

#include "pgaccess/DBConnection.h"
#include "support/TestSupport.h"

#include <map>
#include <memory>
#include <string>

namespace kestrin::test {

/// Made by the test-server script into a folder of its own; removed with the object. It runs with
/// synchronous commits, so a commit the client was told of survives an immediate stop.
class TPrivatePgServer {
public:
    TPrivatePgServer();
    ~TPrivatePgServer();
    TPrivatePgServer(const TPrivatePgServer&) = delete;
    TPrivatePgServer& operator=(const TPrivatePgServer&) = delete;

    /// pg_ctl stop -m immediate: every backend ends at once, nothing is shut down cleanly.
    void StopImmediate();
    /// Starts the stopped server again and waits until it takes connections.
    void Start();

    /// Gives the connection the server's settings (it is not opened).
    void Use(TDBConnection& connection) const;
    std::unique_ptr<TDBConnection> Connect() const;
    /// "server=... port=... username=... password=... database=..." for the program's command line.
    std::string LogonParams() const;

    /// Why the server could not be made; empty when it runs.
    std::string Failure;

private:
    TTempDir FDir;
    std::string FState;
    std::map<std::string, std::string> FEnv;
    std::string FPgCtl;
    std::string FOptions;
    std::string FData;
};

} // namespace kestrin::test
