/*
 * Starts a PostgreSQL cluster of its own through the test-server script in a temporary folder,
 * reads the settings the script wrote, and then restarts that cluster directly with pg_ctl. After
 * that, StopImmediate and Start act on the same data folder, port and socket folder. Use, Connect
 * and LogonParams read the same settings map with at(), which throws std::out_of_range when the
 * constructor failed early and left the map empty. The destructor hands the final stop back to the
 * script.
 */
#include "support/PrivatePgServer.h"

#include <cstdlib>
#include <unistd.h>

namespace kestrin::test {

namespace {

int Shell(const std::string& command) {
    return std::system(command.c_str());
}

} // namespace

TPrivatePgServer::TPrivatePgServer() {
    FState = FDir.File("state");
    // A server named by the environment is not ours to stop: a server of our own is made.
    if (Shell("env -u KESTRIN_PG_HOST bash " KESTRIN_SCRIPTS_DIR "/pg-test-server.sh start " + FState + " >" +
              FDir.File("start.log") + " 2>&1") != 0) {
        Failure = ReadFile(FDir.File("start.log"));
        return;
    }
    FEnv = ReadEnvFile(FState + "/pg.env");
    FData = FEnv["KESTRIN_PG_DATA_DIR"];
    // pg_ctl refuses to run as root, so under root it is run as the postgres user.
    const std::string owner = ::geteuid() == 0 ? "runuser -u postgres -- " : "";
    // The shell expands the glob, and tail -1 takes the last version folder in ls's sort order.
    FPgCtl = owner + "$(ls -d /usr/lib/postgresql/*/bin | tail -1)/pg_ctl -D " + FData + "/data";
    // The port and socket folder from the env file are repeated so that clients' settings stay
    // valid across the restart.
    FOptions =
        "-p " + FEnv["KESTRIN_PG_PORT"] + " -k " + FData + " -c listen_addresses=127.0.0.1 -c fsync=off";
    // Started again without the script's asynchronous commits.
    StopImmediate();
    Start();
}

TPrivatePgServer::~TPrivatePgServer() {
    Shell("bash " KESTRIN_SCRIPTS_DIR "/pg-test-server.sh stop " + FState + " >/dev/null 2>&1");
}

void TPrivatePgServer::StopImmediate() {
    Shell(FPgCtl + " -m immediate -w stop >/dev/null 2>&1");
}

void TPrivatePgServer::Start() {
    // With -w and -t 60, pg_ctl waits up to 60 seconds for connections. The exit status is
    // ignored, so a failed start shows only when a client connects.
    Shell(FPgCtl + " -l " + FData + "/server.log -w -t 60 -o '" + FOptions + "' start >/dev/null 2>&1");
}

void TPrivatePgServer::Use(TDBConnection& connection) const {
    connection.Server = FEnv.at("KESTRIN_PG_HOST");
    connection.Port = std::stoi(FEnv.at("KESTRIN_PG_PORT"));
    connection.Username = FEnv.at("KESTRIN_PG_USER");
    connection.Password = FEnv.at("KESTRIN_PG_PASSWORD");
    connection.Database = FEnv.at("KESTRIN_PG_DATABASE");
}

std::unique_ptr<TDBConnection> TPrivatePgServer::Connect() const {
    auto connection = std::make_unique<TDBConnection>();
    Use(*connection);
    connection->Connect();
    return connection;
}

std::string TPrivatePgServer::LogonParams() const {
    return "server=" + FEnv.at("KESTRIN_PG_HOST") + " port=" + FEnv.at("KESTRIN_PG_PORT") +
           " username=" + FEnv.at("KESTRIN_PG_USER") + " password=" + FEnv.at("KESTRIN_PG_PASSWORD") +
           " database=" + FEnv.at("KESTRIN_PG_DATABASE");
}

} // namespace kestrin::test
