/*
 * Holds a PostgreSQL logon (user, password, server, port, database, unicode flag) and moves it
 * between the user store, ini files, command-line parameters and a TDBConnection, each after the
 * base class does its part. Check and CheckUnattended report the first missing field in ErrorMsg.
 * AfterConnect logs the server and client encodings and sets the client encoding to UTF8 when the
 * database is UTF8 and the client is not. Port is kept as text, and PortNumber turns it into a
 * number with 5432 as the fallback.
 */
#include "pgaccess/PostgresDBLogonOption.h"

#include "app/Log.h"
#include "app/MyIniFile.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/LogonStoreUtil.h"
#include "platform/CommandLine.h"
#include "platform/Regional.h"
#include "platform/TextConv.h"

#include <climits>

namespace kestrin {

bool TPostgresDBLogonOption::Check() {
    return CheckFields(true);
}

bool TPostgresDBLogonOption::CheckUnattended() {
    return CheckFields(false);
}

// Fields are checked in table order (user, password, server, port), and the first empty one sets
// ErrorMsg and stops. The unattended check skips only the password.
bool TPostgresDBLogonOption::CheckFields(bool passwordRequired) {
    static const std::pair<const std::string TPostgresDBLogonOption::*, const char*> required[] = {
        {&TPostgresDBLogonOption::UserName, "Please enter Username."},
        {&TLogonOption::Password, "Please enter Password."},
        {&TPostgresDBLogonOption::Server, "Please enter Server (hostname or ip)."},
        {&TPostgresDBLogonOption::Port, "Please enter Port."},
    };
    for (const auto& [field, message] : required) {
        if (!passwordRequired && field == &TLogonOption::Password) {
            continue;
        }
        if ((this->*field).empty()) {
            ErrorMsg = message;
            return false;
        }
    }
    return true;
}

// Text that does not convert, or falls outside int, gives 5432: "" and "abc" both give 5432.
int TPostgresDBLogonOption::PortNumber() const {
    const auto port = TextToInteger(Port);
    return port && *port >= INT_MIN && *port <= INT_MAX ? static_cast<int>(*port) : 5432;
}

// A missing string entry reads as empty text rather than keeping the value of the logon loaded
// before.
void TPostgresDBLogonOption::LoadFromRegistry(const std::string& name) {
    TDBLogonOption::LoadFromRegistry(name);
    const TUserStore store;
    const std::string key = GetKeyPath(name);
    Server = store.ReadString(key, "Server").value_or("");
    // A logon without a readable port reads as one without a port (Check asks for it), never as
    // the port of the logon loaded before.
    const auto port = ReadStoreInteger(store, key, "Port");
    Port = port ? std::to_string(*port) : std::string();
    UserName = store.ReadString(key, "Username").value_or("");
    Database = store.ReadString(key, "Database").value_or("");
}

void TPostgresDBLogonOption::SaveToRegistry(const std::string& name) {
    TDBLogonOption::SaveToRegistry(name);
    TUserStore store;
    const std::string key = GetKeyPath(name);
    store.WriteString(key, "Server", Server);
    // Writes PortNumber, not Port, so an empty or non-numeric port is stored as "5432"; SaveToIni
    // writes the text as it is.
    store.WriteString(key, "Port", std::to_string(PortNumber()));
    store.WriteString(key, "Username", UserName);
    store.WriteString(key, "Database", Database);
}

void TPostgresDBLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
    TDBLogonOption::LoadFromIni(fileName, section);
    const TMyIniFile ini(ExpandFileName(fileName));
    Server = ini.ReadString(section, "Server", "");
    // Unlike the user store, a missing ini port defaults to "5432".
    Port = ini.ReadString(section, "Port", "5432");
    UserName = ini.ReadString(section, "Username", "");
    Database = ini.ReadString(section, "Database", "");
}

void TPostgresDBLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
    TDBLogonOption::SaveToIni(fileName, section);
    // The file is made private, and any file this write creates gets mode 0600 (owner read and
    // write only), before the fields are written.
    MakeFilePrivate(fileName);
    TMyIniFile ini(fileName);
    ini.SetNewFileMode(0600);
    ini.WriteString(section, "Server", Server);
    ini.WriteString(section, "Port", Port);
    ini.WriteString(section, "Username", UserName);
    ini.WriteString(section, "Database", Database);
}

void TPostgresDBLogonOption::LoadFromParams(const TParamList& params) {
    // The postgres_ name wins; the short name is read only when the long one is empty. For
    // example, postgres_port=5433 with port=5432 gives "5433".
    const auto read = [&params](std::string_view longName, std::string_view shortName) {
        std::string value = ParamValue(params, longName);
        return value.empty() ? ParamValue(params, shortName) : value;
    };
    UserName = read("postgres_username", "username");
    Password = read("postgres_password", "password");
    Server = read("postgres_server", "server");
    Database = read("postgres_database", "database");
    Port = read("postgres_port", "port");
    // Stored in lower case, so later comparisons of the flag do not depend on how it was typed.
    UseUnicode = AsciiLower(read("postgres_unicode", "unicode"));
}

// Emits all six pairs in fixed order, empty ones included, each as ` name="value"` quoted by
// ShellDoubleQuoted; the password appears in the text too.
std::string TPostgresDBLogonOption::GetCmdParams() const {
    const std::pair<const char*, const std::string*> pairs[] = {
        {"postgres_username", &UserName}, {"postgres_password", &Password}, {"postgres_server", &Server},
        {"postgres_database", &Database}, {"postgres_port", &Port},         {"postgres_unicode", &UseUnicode},
    };
    std::string text;
    for (const auto& [name, value] : pairs) {
        text += std::string(" ") + name + "=" +
                ShellDoubleQuoted(*value, "The value of \"" + std::string(name) + "\"");
    }
    return text;
}

void TPostgresDBLogonOption::LoadFromConnection(const TDBConnection& connection) {
    UserName = connection.Username;
    Password = connection.Password;
    Server = connection.Server;
    Database = connection.Database;
    Port = std::to_string(connection.Port);
    // Empty text when the connection has no UseUnicode option.
    const auto unicode = connection.SpecificOptions.find("UseUnicode");
    UseUnicode = unicode == connection.SpecificOptions.end() ? std::string() : unicode->second;
}

void TPostgresDBLogonOption::SaveToConnection(TDBConnection& connection) const {
    connection.Username = UserName;
    connection.Password = Password;
    connection.Server = Server;
    connection.Database = Database;
    connection.Port = PortNumber();
    // The key is always written, even when UseUnicode is empty.
    connection.SpecificOptions["UseUnicode"] = UseUnicode;
}

namespace {

// The first column of the first row, or empty text when the statement fails or returns nothing.
std::string FirstValue(TPgConnection& pg, std::string_view sql, const std::vector<TPgParam>& params = {}) {
    // Every exception is swallowed, so empty text stands for failure, no rows and a NULL value
    // alike.
    try {
        const TPgResult result = pg.ExecParams(sql, params);
        return result.RowCount() > 0 && result.ColumnCount() > 0 ? result.Value(0, 0) : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

// Does nothing on a closed connection. Each query goes through FirstValue, so a failed lookup only
// leaves its logged value empty.
void TPostgresDBLogonOption::AfterConnect(TDBConnection& connection) {
    if (!connection.Connected()) {
        return;
    }
    try {
        TPgConnection& pg = connection.Pg();
        TLogger& log = Global();
        // The database name is bound, not pasted into the statement.
        const std::string server =
            FirstValue(pg, "SELECT pg_encoding_to_char(encoding) FROM pg_database WHERE datname = $1",
                       {connection.Database});
        log.Debug("server encoding " + server + ".");
        const std::string client = FirstValue(pg, "SHOW CLIENT_ENCODING");
        log.Debug("client encoding " + client + ".");
        log.Debug("system language " + TRegionalSettings::FromEnvironment().LanguageName + ".");
        log.Debug("use unicode " + UseUnicode + ".");
        // For example, with server "UTF8" and client "LATIN1", it runs "set client_encoding to
        // UTF8" and logs "set client_encoding from LATIN1 to UTF8, ok.". A failed set is logged as
        // "failed" and does not throw.
        if (server == "UTF8" && client != server) {
            std::string outcome = "ok";
            try {
                pg.Exec("set client_encoding to " + server);
            } catch (const std::exception&) {
                outcome = "failed";
            }
            log.Debug("set client_encoding from " + client + " to " + server + ", " + outcome + ".");
        }
    } catch (const std::exception&) {
        // The checks after connecting never stop a logon.
    }
}

} // namespace kestrin
