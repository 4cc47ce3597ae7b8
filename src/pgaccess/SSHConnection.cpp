#include "pgaccess/SSHConnection.h"

#include "app/Log.h"
#include "app/UserFolders.h"
#include "pgaccess/SSHForwarder.h"

#include <chrono>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace kestrin {

namespace {

std::mutex DefaultHandlerLock;
TSSHConnection::THostKeyHandler& DefaultHandler() {
    static TSSHConnection::THostKeyHandler handler;
    return handler;
}

TSSHConnection::THostKeyHandler CurrentDefaultHandler() {
    const std::lock_guard lock(DefaultHandlerLock);
    return DefaultHandler();
}

struct TKeyDeleter {
    void operator()(ssh_key key) const { ssh_key_free(key); }
};
using TKey = std::unique_ptr<ssh_key_struct, TKeyDeleter>;

std::uint32_t ReadUint32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Bits of the big-endian number, leading zero bytes ignored.
int NumberBits(const unsigned char* p, std::size_t size) {
    while (size > 0 && *p == 0) {
        ++p;
        --size;
    }
    if (size == 0) {
        return 0;
    }
    int top = 0;
    for (unsigned char b = *p; b; b >>= 1) {
        ++top;
    }
    return static_cast<int>((size - 1) * 8) + top;
}

std::string Base64Decode(std::string_view text) {
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : text) {
        int value = -1;
        if (c >= 'A' && c <= 'Z') {
            value = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            value = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            value = c - '0' + 52;
        } else if (c == '+') {
            value = 62;
        } else if (c == '/') {
            value = 63;
        } else {
            continue;
        }
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

// The key's length in bits: fixed for the curve types, the modulus (RSA) or prime (DSA) length
// read from the public key blob otherwise.
int KeyBits(ssh_key key) {
    switch (ssh_key_type(key)) {
    case SSH_KEYTYPE_ED25519:
    case SSH_KEYTYPE_ECDSA_P256:
        return 256;
    case SSH_KEYTYPE_ECDSA_P384:
        return 384;
    case SSH_KEYTYPE_ECDSA_P521:
        return 521;
    default:
        break;
    }
    char* base64 = nullptr;
    if (ssh_pki_export_pubkey_base64(key, &base64) != SSH_OK || !base64) {
        return 0;
    }
    const std::string blob = Base64Decode(base64);
    ssh_string_free_char(base64);
    const auto* data = reinterpret_cast<const unsigned char*>(blob.data());
    const std::size_t size = blob.size();
    // The blob is a list of length-prefixed fields: the type name, then (RSA) e and n, (DSA) p, ...
    const int field = ssh_key_type(key) == SSH_KEYTYPE_RSA ? 2 : 1;
    std::size_t pos = 0;
    for (int i = 0; i <= field && pos + 4 <= size; ++i) {
        const std::size_t len = ReadUint32(data + pos);
        pos += 4;
        if (len > size - pos) {
            break;
        }
        if (i == field) {
            return NumberBits(data + pos, len);
        }
        pos += len;
    }
    return 0;
}

// The key's MD5 fingerprint as hexadecimal bytes separated by ":".
std::string Md5Fingerprint(ssh_key key) {
    unsigned char* hash = nullptr;
    size_t length = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_MD5, &hash, &length) != SSH_OK) {
        return {};
    }
    char* hex = ssh_get_hexa(hash, length);
    std::string text = hex ? hex : "";
    ssh_string_free_char(hex);
    ssh_clean_pubkey_hash(&hash);
    return text;
}

// The key's SHA256 fingerprint as OpenSSH shows it: "SHA256:" + unpadded base64.
std::string Sha256Fingerprint(ssh_key key) {
    unsigned char* hash = nullptr;
    size_t length = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK) {
        return {};
    }
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    std::string result = text ? text : "";
    ssh_string_free_char(text);
    ssh_clean_pubkey_hash(&hash);
    return result;
}

std::string Endpoint(const TSSHConnection& c) {
    return c.Host + ":" + std::to_string(c.Port);
}

} // namespace

TSSHConnection::TSession::TSession() : FHandle(ssh_new()) {
    if (!FHandle) {
        throw ESSHError("Can not create an SSH session.");
    }
}

TSSHConnection::TSession::~TSession() {
    if (ssh_is_connected(FHandle)) {
        ssh_disconnect(FHandle);
    }
    ssh_free(FHandle);
}

TSSHConnection::TSSHConnection() = default;

TSSHConnection::~TSSHConnection() {
    Disconnect();
}

void TSSHConnection::SetDefaultHostKeyHandler(THostKeyHandler handler) {
    const std::lock_guard lock(DefaultHandlerLock);
    DefaultHandler() = std::move(handler);
}

std::string TSSHConnection::HostKeyStoreFile() const {
    return KnownHostsFile.empty() ? GetUserDataFolder("Kestrin") + "known_hosts" : KnownHostsFile;
}

// The session belongs to the forwarder thread while it runs, so the state is the thread's.
bool TSSHConnection::Connected() const {
    return FSession && FForwarder && FForwarder->Running();
}

void TSSHConnection::Disconnect() {
    FForwarder.reset();
    FSession.reset();
}

namespace {

// The refusal of an unknown key where no one can be asked: how to accept it without a window.
std::string UnknownKeyMessage(const TSSHConnection& c, const std::string& fingerprint) {
    const std::string store = c.HostKeyStoreFile();
    const std::string port = c.Port == 22 ? std::string() : "-p " + std::to_string(c.Port) + " ";
    return "The host key of SSH server " + Endpoint(c) +
           " is not known and no one can be asked to confirm it here (MD5 fingerprint " + fingerprint +
           "). To accept it, fetch the server's keys with \"ssh-keyscan " + port + c.Host +
           " > keys.txt\", check their fingerprints (\"ssh-keygen -l -E md5 -f keys.txt\") against the "
           "ones the server's administrator reads on the server, then append the file to " +
           store + " (see \"SSH server keys\" in the README).";
}

// Checks the server's key against the store; asks the handler about an unknown key and stores
// it when accepted. Throws ESSHError when the key is not accepted.
void VerifyHostKey(ssh_session session, const TSSHConnection& c,
                   const TSSHConnection::THostKeyHandler& handler) {
    const ssh_known_hosts_e state = ssh_session_is_known_server(session);
    switch (state) {
    case SSH_KNOWN_HOSTS_OK:
        return;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
        throw ESSHError("The host key of SSH server " + Endpoint(c) +
                        " differs from the key stored for it. The connection was refused; if the server's "
                        "key was changed on purpose, remove its entry from " +
                        c.HostKeyStoreFile() + ".");
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND:
        break;
    default:
        throw ESSHError("Can not check the host key of SSH server " + Endpoint(c) + ": " +
                        ssh_get_error(session));
    }
    ssh_key raw = nullptr;
    if (ssh_get_server_publickey(session, &raw) != SSH_OK) {
        throw ESSHError("Can not read the host key of SSH server " + Endpoint(c) + ": " +
                        ssh_get_error(session));
    }
    const TKey key(raw);
    const std::string question =
        "The authenticity of server can not be verified.\nFingerprint for the key received "
        "from server: " +
        Md5Fingerprint(key.get()) + ".\nSHA256 fingerprint: " + Sha256Fingerprint(key.get()) +
        ".\nKey length: " + std::to_string(KeyBits(key.get())) +
        " bits.\nAre you sure you want to continue connecting?";
    if (!handler) {
        throw ESSHError(UnknownKeyMessage(c, Md5Fingerprint(key.get()) + ", " + Sha256Fingerprint(key.get())));
    }
    if (!handler(question)) {
        throw ESSHError("The host key of SSH server " + Endpoint(c) + " was not accepted.");
    }
    if (ssh_session_update_known_hosts(session) != SSH_OK) {
        throw ESSHError("Can not store the host key of SSH server " + Endpoint(c) + ": " +
                        ssh_get_error(session));
    }
    Global().Info("SSH host key of " + Endpoint(c) + " accepted and stored.");
}

using TClock = std::chrono::steady_clock;

// Waits a moment for the server during a non-blocking step of the log-in; throws when the
// attempt was given up or its time is over.
void AwaitServer(ssh_session session, const TSSHConnection& c, TClock::time_point deadline,
                 const char* step) {
    if (c.AbortConnect && c.AbortConnect->load()) {
        throw ESSHError("The connection to SSH server " + Endpoint(c) + " was cancelled.");
    }
    if (TClock::now() >= deadline) {
        throw ESSHError(std::string(step) + " SSH server " + Endpoint(c) + ": no answer in " +
                        std::to_string(c.ConnectTimeout) + " seconds.");
    }
    // Short slices: the step is tried again after each, whatever the socket waits for.
    const int fd = ssh_get_fd(session);
    if (fd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return;
    }
    pollfd socket{fd, POLLIN, 0};
    ::poll(&socket, 1, 50);
}

} // namespace

void TSSHConnection::Connect() {
    Disconnect();
    auto session = std::make_unique<TSession>();
    ssh_session s = session->Handle();
    const std::string store = HostKeyStoreFile();
    const long timeout = ConnectTimeout > 0 ? ConnectTimeout : 0;
    const int noConfig = 0;
    const int port = Port;
    // The user's and the system's OpenSSH settings and key lists do not apply: the program keeps
    // its own store, so what is accepted does not depend on files outside it.
    if (ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &noConfig) != SSH_OK ||
        ssh_options_set(s, SSH_OPTIONS_HOST, Host.c_str()) != SSH_OK ||
        ssh_options_set(s, SSH_OPTIONS_PORT, &port) != SSH_OK ||
        (!UserName.empty() && ssh_options_set(s, SSH_OPTIONS_USER, UserName.c_str()) != SSH_OK) ||
        ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, store.c_str()) != SSH_OK ||
        ssh_options_set(s, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, store.c_str()) != SSH_OK ||
        (timeout > 0 && ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &timeout) != SSH_OK)) {
        throw ESSHError("Can not set up the SSH session for " + Endpoint(*this) + ": " + ssh_get_error(s));
    }
    Global().Debug("SSH connect to " + Endpoint(*this) + " as " + UserName + ".");
    // The handshake and the log-in run without blocking, so that a cancel is seen between waits.
    const TClock::time_point deadline =
        ConnectTimeout > 0 ? TClock::now() + std::chrono::seconds(ConnectTimeout) : TClock::time_point::max();
    ssh_set_blocking(s, 0);
    int connected = SSH_AGAIN;
    while ((connected = ssh_connect(s)) == SSH_AGAIN) {
        AwaitServer(s, *this, deadline, "Can not connect to");
    }
    if (connected != SSH_OK) {
        throw ESSHError("Can not connect to SSH server " + Endpoint(*this) + ": " + ssh_get_error(s));
    }
    VerifyHostKey(s, *this, OnUnknownHostKey ? OnUnknownHostKey : CurrentDefaultHandler());

    int auth = SSH_AUTH_AGAIN;
    while ((auth = AuthKind == "Password"
                       ? ssh_userauth_password(s, nullptr, Password.c_str())
                       : ssh_userauth_publickey_auto(s, nullptr, nullptr)) == SSH_AUTH_AGAIN) {
        AwaitServer(s, *this, deadline, "Can not log in at");
    }
    ssh_set_blocking(s, 1);
    if (auth != SSH_AUTH_SUCCESS) {
        throw ESSHError("SSH authentication of user \"" + UserName + "\" at " + Endpoint(*this) +
                        " failed: " + ssh_get_error(s));
    }

    TFd listener = OpenLocalListener(LocalPort);
    FForwarder = std::make_unique<TForwarder>(s, std::move(listener), Host, RemotePort, LocalPort);
    FSession = std::move(session);
    Global().Debug("SSH tunnel 127.0.0.1:" + std::to_string(LocalPort) + " -> " + Host + ":" +
                   std::to_string(RemotePort) + " via " + Endpoint(*this) + ".");
}

} // namespace kestrin
