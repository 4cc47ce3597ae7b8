/*
 * Helpers of several kinds: guards that undo their work on destruction (a temporary folder, an
 * environment variable, a listening socket), small file and text helpers, and readers of the env
 * files the test-server fixtures write. Each reader goes through ReadEnvFile and ShellWord.
 * PgTestServer, SshTestServer and HttpTestServer turn the values into structs, which PgTestParams,
 * UsePgTestServer and ConnectTestDatabase copy into the program's connection types. Nothing is
 * cached: every call reads its file again.
 */
#include "support/TestSupport.h"

#include "pgaccess/DBObjectFactory.h"
#include "pgaccess/PostgresConvertClassInit.h"
#include "pgaccess/PostgresDBClassInit.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrin::test {

TTempDir::TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrin-test.XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern becomes the path of the new folder.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    FPath = pattern;
}

TTempDir::~TTempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is left behind.
    std::filesystem::remove_all(FPath, ec);
}

TScopedEnv::TScopedEnv(std::string name, const std::optional<std::string>& value) : FName(std::move(name)) {
    // An unset variable leaves FOld empty, so the destructor unsets it again. A variable set to an
    // empty value is restored as empty.
    if (const char* old = std::getenv(FName.c_str())) {
        FOld = old;
    }
    if (value) {
        ::setenv(FName.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(FName.c_str());
    }
}

TScopedEnv::~TScopedEnv() {
    if (FOld) {
        ::setenv(FName.c_str(), FOld->c_str(), 1);
    } else {
        ::unsetenv(FName.c_str());
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened inserts no characters, which gives an empty string.
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    // The search resumes after each match, so "aa" counts 2 in "aaaa", not 3.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

std::vector<std::string> LogLines(const std::string& fileName) {
    std::vector<std::string> lines;
    if (!std::filesystem::exists(fileName)) {
        return lines;
    }
    const std::string text = ReadFile(fileName);
    std::size_t start = 0;
    while (start < text.size()) {
        // Only "\r\n" ends a line; a lone "\n" stays inside the line.
        std::size_t end = text.find("\r\n", start);
        end = end == std::string::npos ? text.size() : end;
        std::string line = text.substr(start, end - start);
        const auto close = line.find("] ");
        // rfind with position 0 tests whether the line starts with '[': "[12:00] text" gives
        // "text", while a line without "] " is kept whole.
        lines.push_back(line.rfind('[', 0) == 0 && close != std::string::npos ? line.substr(close + 2)
                                                                              : line);
        // A final "\r\n" moves start to the end, so no empty last line is added.
        start = end + 2;
    }
    return lines;
}

std::string TestDataFile(const std::string& name) {
    return std::string(KESTRIN_TEST_DATA) + "/" + name;
}

namespace {

// A value of an env file as a POSIX shell reads it when sourcing the file: text in single quotes
// is taken as it is, a backslash outside them takes the next character as it is, and double
// quotes are removed (with \\, \", \$ and \` inside them). Plain values pass unchanged.
std::string ShellWord(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'') {
            const auto close = text.find('\'', i + 1);
            const auto end = close == std::string::npos ? text.size() : close;
            out += text.substr(i + 1, end - i - 1);
            i = end;
        } else if (c == '\\' && i + 1 < text.size()) {
            out += text[++i];
        } else if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                // Inside double quotes, a backslash before any other character is kept, so "a\nb"
                // keeps its backslash.
                if (text[i] == '\\' && i + 1 < text.size() &&
                    std::string_view("\\\"$`").find(text[i + 1]) != std::string_view::npos) {
                    ++i;
                }
                out += text[i];
            }
        } else {
            out += c;
        }
    }
    return out;
}

// The settings file a test-server fixture wrote; throws when it is missing.
std::map<std::string, std::string> ReadServerEnv(const std::string& name, const std::string& what) {
    const std::string env = std::string(KESTRIN_TEST_STATE) + "/" + name;
    if (!std::filesystem::exists(env)) {
        throw std::runtime_error("no test " + what + " server: " + env +
                                 " is missing (run the tests through ctest, which starts it)");
    }
    return ReadEnvFile(env);
}

} // namespace

std::map<std::string, std::string> ReadEnvFile(const std::string& path) {
    std::ifstream in(path);
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) {
            // The key is everything before the first '=', with no trimming. A repeated key keeps
            // its last value, and lines without '=' are ignored.
            values[line.substr(0, eq)] = ShellWord(line.substr(eq + 1));
        }
    }
    return values;
}

TPgTestServer PgTestServer() {
    auto values = ReadServerEnv("pg.env", "PostgreSQL");
    // operator[] gives an empty string for any key the file lacks.
    return {values["KESTRIN_PG_HOST"], values["KESTRIN_PG_PORT"], values["KESTRIN_PG_USER"],
            values["KESTRIN_PG_PASSWORD"], values["KESTRIN_PG_DATABASE"]};
}

TSshTestServer SshTestServer() {
    auto values = ReadServerEnv("ssh.env", "SSH");
    // When the skip reason is set, only SkipReason is filled. Otherwise an empty or missing port
    // makes stoi throw std::invalid_argument.
    if (!values["KESTRIN_SSH_SKIP"].empty()) {
        TSshTestServer none;
        none.SkipReason = values["KESTRIN_SSH_SKIP"];
        return none;
    }
    return {values["KESTRIN_SSH_HOST"],     std::stoi(values["KESTRIN_SSH_PORT"]), values["KESTRIN_SSH_USER"],
            values["KESTRIN_SSH_PASSWORD"], values["KESTRIN_SSH_FINGERPRINT"],     ""};
}

THttpTestServer HttpTestServer() {
    auto values = ReadServerEnv("http.env", "HTTP");
    return {values["KESTRIN_HTTP_HOST"], std::stoi(values["KESTRIN_HTTP_PORT"]),
            std::stoi(values["KESTRIN_HTTPS_PORT"]), values["KESTRIN_HTTP_CA"]};
}

std::string THttpTestServer::Url(const std::string& path) const {
    return "http://" + Host + ":" + std::to_string(Port) + path;
}

std::string THttpTestServer::TlsUrl(const std::string& path) const {
    return "https://" + Host + ":" + std::to_string(TlsPort) + path;
}

TPgConnectParams PgTestParams() {
    const auto server = PgTestServer();
    TPgConnectParams params;
    params.Host = server.Host;
    params.Port = server.Port;
    params.User = server.User;
    params.Password = server.Password;
    params.Database = server.Database;
    return params;
}

void UsePgTestServer(TDBConnection& connection) {
    const auto server = PgTestServer();
    connection.Server = server.Host;
    // The port is kept as text in the env file and converted here; an empty port makes stoi throw.
    connection.Port = std::stoi(server.Port);
    connection.Username = server.User;
    connection.Password = server.Password;
    connection.Database = server.Database;
}

void UsePgTestServer(TPostgresDBLogonOption& option) {
    const auto server = PgTestServer();
    option.Server = server.Host;
    option.Port = server.Port;
    option.UserName = server.User;
    option.Password = server.Password;
    option.Database = server.Database;
}

std::unique_ptr<TDBConnection> ConnectTestDatabase() {
    // The classes must be registered before CreateConnection can make a connection by the name
    // "Postgres".
    RegisterPostgresDBClasses();
    RegisterPostgresConvertClasses();
    auto connection = TDBObjectFactory::CreateConnection("Postgres");
    UsePgTestServer(*connection);
    connection->Connect();
    return connection;
}

TSilentServer::TSilentServer() {
    // SOCK_CLOEXEC keeps processes started with exec from inheriting the socket.
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FSocket < 0) {
        throw std::runtime_error("silent server: no socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The zeroed address leaves port 0, so the kernel picks a free port, which getsockname reads
    // back below.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Nothing ever calls accept: the kernel completes handshakes into the backlog of 4, and
    // clients then wait for an answer that never comes.
    if (::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(FSocket, 4) != 0 ||
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(FSocket);
        throw std::runtime_error("silent server: cannot listen on the loopback");
    }
    FPort = ntohs(address.sin_port);
}

TSilentServer::~TSilentServer() {
    ::close(FSocket);
}

std::string TSilentServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(FPort) + path;
}

std::string StoredSha256Fingerprint(const std::string& knownHosts) {
    const std::string command = "ssh-keygen -l -E sha256 -f '" + knownHosts + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return {};
    }
    // Only the first line of ssh-keygen's output is read, at most 511 characters of it.
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    if (!read) {
        return {};
    }
    // "256 SHA256:... host (ED25519)"
    std::string text(line);
    // The second space-separated field is taken: "256 SHA256:abc host (ED25519)" gives
    // "SHA256:abc".
    const auto start = text.find(' ') + 1;
    return text.substr(start, text.find(' ', start) - start);
}

} // namespace kestrin::test
