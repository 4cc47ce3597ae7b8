/*
 * Checks how the Postgres logon option is stored and passed on. In the user store it tests value
 * order, encrypted passwords, key-name encoding and last-used names. It also covers the ini logon
 * file with owner-only permissions, command-line parameters that must survive a POSIX shell, the
 * field check and conversion to and from connection objects. Each test runs in a private home, and
 * Store reads the raw values the option writes so tests can inspect the stored layout directly.
 */
#include "pgaccess/CryptUtil.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/PostgresDBLogonOption.h"
#include "pgaccess/SSHConnection.h"
#include "platform/UserStore.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kestrin {
namespace {

using test::ReadFile;
using test::TPrivateHomeTest;
using test::WriteFile;

// Every saved logon is a subkey under this key, and the last-used names are values on the key
// itself.
constexpr const char* ListKey = "Software\\Tarnwell\\PostgresList";

// A fully filled option with SavePassword on, used as the saved side of the round trips.
TPostgresDBLogonOption SampleOption() {
    TPostgresDBLogonOption o;
    o.UserName = "loader";
    o.Password = "s3cret!";
    o.Server = "db.example.org";
    o.Port = "5433";
    o.Database = "stock";
    o.UseUnicode = "True";
    o.SavePassword = true;
    return o;
}

// Compares every field a save and load should keep, including the tunnel settings. The
// PasswordEncrypted flags are checked separately.
void ExpectSameLogon(const TPostgresDBLogonOption& a, const TPostgresDBLogonOption& b) {
    EXPECT_EQ(a.UserName, b.UserName);
    EXPECT_EQ(a.Password, b.Password);
    EXPECT_EQ(a.Server, b.Server);
    EXPECT_EQ(a.Port, b.Port);
    EXPECT_EQ(a.Database, b.Database);
    EXPECT_EQ(a.UseUnicode, b.UseUnicode);
    EXPECT_EQ(a.SavePassword, b.SavePassword);
    EXPECT_EQ(a.UseSSH, b.UseSSH);
    EXPECT_EQ(a.SSHOption.SSHHost, b.SSHOption.SSHHost);
    EXPECT_EQ(a.SSHOption.SSHPort, b.SSHOption.SSHPort);
    EXPECT_EQ(a.SSHOption.SSHUserName, b.SSHOption.SSHUserName);
    EXPECT_EQ(a.SSHOption.SSHPassword, b.SSHOption.SSHPassword);
    EXPECT_EQ(a.SSHOption.SSHSavePassword, b.SSHOption.SSHSavePassword);
}

class LogonOptionTest : public TPrivateHomeTest {
protected:
    TUserStore Store;
};

TEST_F(LogonOptionTest, RegistryKeyAndKeyNames) {
    const TPostgresDBLogonOption o;
    EXPECT_EQ(o.GetRegistryKey(), ListKey);
    // GetKeyPath appends the encoded name, where each backslash becomes "//". So "u@h\\inst:5432"
    // is stored as "u@h//inst:5432".
    EXPECT_EQ(o.GetKeyPath("u@h\\inst:5432"), std::string(ListKey) + "\\u@h//inst:5432");
    EXPECT_EQ(TLogonOption::EncodeKeyName("a\\b\\c"), "a//b//c");
    // Decoding accepts both "//" and "_$slash$_" for a backslash.
    EXPECT_EQ(TLogonOption::DecodeKeyName("a//b_$slash$_c"), "a\\b\\c");
    EXPECT_EQ(o.GetCaption(), "PostgreSQL");
}

TEST_F(LogonOptionTest, RegistryRoundTripWithLayout) {
    auto saved = SampleOption();
    saved.UseSSH = true;
    saved.SSHOption = {"jump.example.org", 2222, "tunnel", true, false, "ssh-pw"};
    saved.SaveToRegistry("loader@db.example.org:5433:stock");

    const std::string key = std::string(ListKey) + "\\loader@db.example.org:5433:stock";
    // The exact list pins the order in which values are written, not only their presence.
    EXPECT_EQ(Store.GetValueNames(key),
              (std::vector<std::string>{"Save Password", "PasswordEncrypted", "Password", "UseUnicode",
                                        "UseSSH", "SSHHost", "SSHPort", "SSHUserName", "SSHSavePassword",
                                        "SSHPasswordEncrypted", "SSHPassword", "Server", "Port", "Username",
                                        "Database"}));
    // Stored passwords equal EncryptPassword's output, not the plain text.
    EXPECT_EQ(Store.ReadString(key, "Password"), EncryptPassword("s3cret!"));
    EXPECT_EQ(Store.ReadString(key, "SSHPassword"), EncryptPassword("ssh-pw"));
    // UseUnicode "True" is stored as "1".
    EXPECT_EQ(Store.ReadString(key, "UseUnicode"), "1");
    EXPECT_EQ(Store.ReadString(key, "Port"), "5433");

    TPostgresDBLogonOption loaded;
    loaded.LoadFromRegistry("loader@db.example.org:5433:stock");
    ExpectSameLogon(loaded, saved);
    // Loading reports the stored passwords as encrypted.
    EXPECT_TRUE(loaded.PasswordEncrypted);
    EXPECT_TRUE(loaded.SSHOption.SSHPasswordEncrypted);
}

TEST_F(LogonOptionTest, LogonsOfAnyDatabaseNameStayApart) {
    // "]" would end the key's section header, "=" and line breaks would split a line.
    const std::vector<std::string> databases = {"sales]2024", "sales", "a=b", "two\nlines", "[x]"};
    for (const auto& database : databases) {
        auto o = SampleOption();
        o.Database = database;
        o.SaveToRegistry("loader@db.example.org:5433:" + database);
    }
    std::vector<std::string> names;
    // GetNameList returns one name per saved logon, so a count of five shows no two databases
    // merged or split.
    TPostgresDBLogonOption().GetNameList(names);
    ASSERT_EQ(names.size(), databases.size());
    for (const auto& database : databases) {
        EXPECT_NE(std::find(names.begin(), names.end(), "loader@db.example.org:5433:" + database),
                  names.end());
        TPostgresDBLogonOption loaded;
        loaded.LoadFromRegistry("loader@db.example.org:5433:" + database);
        // Each odd database name loads back unchanged, together with its own password.
        EXPECT_EQ(loaded.Database, database);
        EXPECT_EQ(loaded.Password, "s3cret!");
    }
}

TEST_F(LogonOptionTest, RegistryKeepsNoPasswordWithoutSavePassword) {
    auto o = SampleOption();
    o.SavePassword = false;
    // A value other than a true word is stored as "0" and loads back as "False".
    o.UseUnicode = "nonsense";
    o.SaveToRegistry("n");
    const std::string key = std::string(ListKey) + "\\n";
    EXPECT_EQ(Store.ReadString(key, "Password"), "");
    EXPECT_EQ(Store.ReadString(key, "UseUnicode"), "0");
    // Without UseSSH no tunnel values are written at all.
    EXPECT_FALSE(Store.ValueExists(key, "SSHHost"));
    TPostgresDBLogonOption loaded;
    loaded.LoadFromRegistry("n");
    EXPECT_EQ(loaded.Password, "");
    EXPECT_EQ(loaded.UseUnicode, "False");
}

TEST_F(LogonOptionTest, RegistryReadDefaultsAndClearPasswords) {
    const std::string key = std::string(ListKey) + "\\old";
    // A bare entry with only a plain password and a server, as written before the encryption flag
    // existed.
    Store.WriteString(key, "Password", "plain-text");
    Store.WriteString(key, "Server", "h");
    TPostgresDBLogonOption o;
    o.Port = "6543";
    o.LoadFromRegistry("old");
    EXPECT_EQ(o.Port, "");               // not the port of the logon loaded before
    EXPECT_EQ(o.Password, "plain-text"); // "PasswordEncrypted" absent: taken as it is
    EXPECT_FALSE(o.SavePassword);
    // An absent UseUnicode loads as "0", whereas a stored "0" loads as "False" in the test above.
    EXPECT_EQ(o.UseUnicode, "0");
    EXPECT_FALSE(o.UseSSH);
    EXPECT_EQ(o.Server, "h");

    Store.WriteString(key, "PasswordEncrypted", "1");
    // Once the flag says encrypted, a password that is not hex makes loading throw ECryptError
    // instead of returning text.
    Store.WriteString(key, "Password", "not hex");
    try {
        o.LoadFromRegistry("old");
        FAIL() << "no error";
    } catch (const ECryptError& e) {
        EXPECT_STREQ(e.what(), "Error: not a Hex String");
    }
}

TEST_F(LogonOptionTest, NameListAndLastName) {
    TPostgresDBLogonOption o = SampleOption();
    o.SaveToRegistry("sa@host\\inst:1433");
    o.SaveToRegistry("plain");
    // A raw key spelt with "_$slash$_" is listed in its decoded form, and the "LastTime" subkey is
    // not listed as a logon.
    Store.WriteString(std::string(ListKey) + "\\x@a_$slash$_b", "Server", "a");
    Store.WriteString(std::string(ListKey) + "\\LastTime", "Server", "a");
    // The list is replaced, not appended to, so "stale" disappears.
    std::vector<std::string> names{"stale"};
    o.GetNameList(names);
    EXPECT_EQ(names, (std::vector<std::string>{"sa@host\\inst:1433", "plain", "x@a\\b"}));

    EXPECT_EQ(o.GetLastName(""), "");
    // The second argument picks the value name: "" writes LastServer and "Dest" writes
    // LastDestServer, both on the list key.
    o.SetLastName("plain", "");
    o.SetLastName("sa@host\\inst:1433", "Dest");
    EXPECT_EQ(o.GetLastName(""), "plain");
    EXPECT_EQ(o.GetLastName("Dest"), "sa@host\\inst:1433");
    EXPECT_EQ(Store.ReadString(ListKey, "LastServer"), "plain");
    EXPECT_EQ(Store.ReadString(ListKey, "LastDestServer"), "sa@host\\inst:1433");

    TPostgresDBLogonOption loaded;
    // A name from the list is the form LoadFromRegistry accepts, backslash included.
    loaded.LoadFromRegistry(names[0]);
    EXPECT_EQ(loaded.Server, "db.example.org");
}

TEST_F(LogonOptionTest, IniLayoutAndRoundTrip) {
    auto saved = SampleOption();
    saved.SavePassword = false; // a logon file keeps the password anyway
    saved.UseSSH = true;
    saved.SSHOption = {"jump", 2222, "tunnel", false, false, "ssh-pw"};
    const std::string file = Home.File("logon.ldr");
    saved.SaveToIni(file, "TargetDB");
    // The expected text fixes the key order. DBType appears only in the file layout, and both
    // passwords are stored encrypted.
    EXPECT_EQ(ReadFile(file), "[TargetDB]\n"
                              "SavePassword=0\n"
                              "PasswordEncrypted=1\n"
                              "Password=" +
                                  EncryptPassword("s3cret!") +
                                  "\n"
                                  "UseUnicode=1\n"
                                  "UseSSH=1\n"
                                  "DBType=PostgreSQL\n"
                                  "SSHHost=jump\n"
                                  "SSHPort=2222\n"
                                  "SSHUserName=tunnel\n"
                                  "SSHSavePassword=0\n"
                                  "SSHPasswordEncrypted=1\n"
                                  "SSHPassword=" +
                                  EncryptPassword("ssh-pw") +
                                  "\n"
                                  "Server=db.example.org\n"
                                  "Port=5433\n"
                                  "Username=loader\n"
                                  "Database=stock\n");
    TPostgresDBLogonOption loaded;
    loaded.LoadFromIni(file, "TargetDB");
    ExpectSameLogon(loaded, saved);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Only the owner may read or write the file, because it holds a password.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LogonOptionTest, ExistingLogonFileBecomesPrivate) {
    // Each mode gives some group or other access that saving must take away.
    for (const mode_t before : {0644, 0666, 0640, 0604}) {
        const std::string file = Home.File("shared.ldr");
        WriteFile(file, "[Other]\nKeep=1\n");
        ASSERT_EQ(::chmod(file.c_str(), before), 0);
        SampleOption().SaveToIni(file, "TargetDB");
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // std::oct prints the starting mode in octal when the check fails.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << std::oct << before;
        // Saving one section keeps the other sections of the file.
        EXPECT_NE(ReadFile(file).find("Keep=1"), std::string::npos);
    }
}

TEST_F(LogonOptionTest, IniDefaults) {
    const std::string file = Home.File("min.ldr");
    WriteFile(file, "[SourceDB]\nServer=h\nUseSSH=1\nPassword=clear\n");
    TPostgresDBLogonOption o;
    o.LoadFromIni(file, "SourceDB");
    // Missing keys fall back to port 5432 and tunnel port 22. Without PasswordEncrypted the
    // password is read as plain text.
    EXPECT_EQ(o.Port, "5432");
    EXPECT_EQ(o.SSHOption.SSHPort, 22);
    EXPECT_EQ(o.Password, "clear");
    EXPECT_EQ(o.UseUnicode, "False");
    EXPECT_FALSE(o.SavePassword);

    // An empty password loads as empty even with the encrypted flag, so no crypt error is raised.
    WriteFile(file, "[SourceDB]\nServer=h\nSSHPort=2222\nPasswordEncrypted=1\nPassword=\n");
    o.LoadFromIni(file, "SourceDB");
    EXPECT_EQ(o.Password, "");
    EXPECT_EQ(o.SSHOption.SSHPort, 22); // tunnel keys are read only with UseSSH
}

TEST_F(LogonOptionTest, CommandLineParameters) {
    TPostgresDBLogonOption o;
    // Names match regardless of letter case ("USERNAME"). Server comes out as the postgres_ value,
    // while Password comes out as the plain value because the postgres_ one is empty. "TRUE" is
    // stored lowercased.
    o.LoadFromParams({"session=a.ldr", "server= short ", "postgres_server=long", "USERNAME=u",
                      "postgres_password=", "password=p w", "postgres_port=6000", "database=d",
                      "unicode=TRUE"});
    EXPECT_EQ(o.Server, "long");
    EXPECT_EQ(o.UserName, "u");
    EXPECT_EQ(o.Password, "p w");
    EXPECT_EQ(o.Port, "6000");
    EXPECT_EQ(o.Database, "d");
    EXPECT_EQ(o.UseUnicode, "true");
    // Output starts with a space, uses only postgres_ names in a fixed order and wraps each value
    // in double quotes.
    EXPECT_EQ(o.GetCmdParams(), " postgres_username=\"u\" postgres_password=\"p w\" postgres_server=\"long\""
                                " postgres_database=\"d\" postgres_port=\"6000\" postgres_unicode=\"true\"");
    o.Password.clear();
    // An empty password is still written, as postgres_password="".
    EXPECT_NE(o.GetCmdParams().find(" postgres_password=\"\" "), std::string::npos);
}

// The words a POSIX shell makes of a parameter text, as a batch script would pass them on.
std::vector<std::string> ShellWords(const std::string& params) {
    // Writes a script whose for-loop prints each shell word of params followed by a NUL byte, runs
    // it with /bin/sh and splits the output at the NULs. GetCmdParams starts with a space, so "for
    // w in" joins cleanly; ' a="x y" b' would give "a=x y" and "b".
    const test::TTempDir dir;
    const std::string script = dir.File("words.sh");
    WriteFile(script, "for w in" + params + "; do printf '%s\\0' \"$w\"; done\n");
    FILE* pipe = ::popen(("/bin/sh " + script).c_str(), "r");
    std::string out;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        out.append(buffer, n);
    }
    ::pclose(pipe);
    std::vector<std::string> words;
    // Each NUL ends one word, and the text after the last NUL is empty and ignored.
    for (std::size_t start = 0, end; (end = out.find('\0', start)) != std::string::npos; start = end + 1) {
        words.push_back(out.substr(start, end - start));
    }
    return words;
}

TEST_F(LogonOptionTest, CommandLineParametersSurviveTheShell) {
    auto o = SampleOption();
    // Quotes, $, backquotes, backslashes, a trailing backslash and UTF-8 bytes would each be
    // changed by the shell if written unescaped.
    const std::string passwords[] = {"say \"hi\"",    "$HOME$(id)",    "`id`",
                                     "back\\slash\\", "'single' \\$x", "\xC3\xA4 \\\"$`"};
    for (const auto& password : passwords) {
        o.Password = password;
        o.Database = "d$b";
        const auto words = ShellWords(o.GetCmdParams());
        // Six words for six parameters show that no value split or merged in the shell.
        ASSERT_EQ(words.size(), 6u) << password;
        EXPECT_EQ(words[1], "postgres_password=" + password);
        // The "$" in the database name reaches the program literally, not expanded.
        EXPECT_EQ(words[3], "postgres_database=d$b");
    }
    o.Password = "a\"b$c`d\\e";
    EXPECT_NE(o.GetCmdParams().find(" postgres_password=\"a\\\"b\\$c\\`d\\\\e\" "), std::string::npos);

    // A line break cannot be quoted onto one batch line, so GetCmdParams throws invalid_argument
    // naming the field instead.
    for (const char* broken : {"line\nbreak", "line\rbreak"}) {
        o.Password = broken;
        try {
            static_cast<void>(o.GetCmdParams());
            FAIL() << "a line break was written";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("postgres_password"), std::string::npos) << e.what();
        }
    }
}

TEST_F(LogonOptionTest, CheckStopsAtFirstMissingField) {
    struct TCase {
        const char* Clear;
        const char* Message;
    };
    // The order of cases is the order of checks: user, then password, server and port.
    const TCase cases[] = {
        {"user", "Please enter Username."},
        {"password", "Please enter Password."},
        {"server", "Please enter Server (hostname or ip)."},
        {"port", "Please enter Port."},
    };
    for (const auto& c : cases) {
        auto o = SampleOption();
        const std::string field = c.Clear;
        (field == "user"       ? o.UserName
         : field == "password" ? o.Password
         : field == "server"   ? o.Server
                               : o.Port)
            .clear();
        if (field == "port") {
            // With Database also empty, the port message is still the one reported.
            o.Database.clear();
        }
        EXPECT_FALSE(o.Check()) << field;
        EXPECT_EQ(o.ErrorMsg, c.Message);
    }
    auto o = SampleOption();
    // Database is the one field Check lets stay empty.
    o.Database.clear(); // an empty database is allowed
    EXPECT_TRUE(o.Check());
    TPostgresDBLogonOption empty;
    EXPECT_FALSE(empty.Check());
    // An option with every field empty fails on the first check, Username.
    EXPECT_EQ(empty.ErrorMsg, "Please enter Username.");
}

TEST_F(LogonOptionTest, ConnectionsAndNames) {
    auto o = SampleOption();
    o.Port = "54x";
    TDBConnection connection;
    TSSHConnection ssh;
    o.SSHOption = {"jump", 2222, "tunnel", false, false, "pw"};
    o.SaveToConnections(connection, ssh);
    // Port "54x" is not a number, so the connection gets 5432.
    EXPECT_EQ(connection.Port, 5432); // not a number
    EXPECT_EQ(connection.Server, "db.example.org");
    // UseUnicode travels as a specific option of the connection.
    EXPECT_EQ(connection.SpecificOptions["UseUnicode"], "True");
    EXPECT_EQ(ssh.Host, "jump");
    EXPECT_EQ(ssh.Port, 2222);
    EXPECT_EQ(ssh.Password, "pw");
    EXPECT_EQ(o.GetConnectionName(connection), "loader@db.example.org:5432:stock");
    connection.Database.clear();
    // Without a database the ":stock" part is dropped. With port 0 and no user, only the server
    // remains.
    EXPECT_EQ(o.GetConnectionName(connection), "loader@db.example.org:5432");
    connection.Port = 0;
    connection.Username.clear();
    EXPECT_EQ(o.GetConnectionName(connection), "db.example.org");

    TPostgresDBLogonOption back;
    back.LoadFromConnections(connection, ssh);
    EXPECT_FALSE(back.UseSSH); // the tunnel is not open
    EXPECT_EQ(back.SSHOption.SSHHost, "jump");
    // Port 0 on the connection comes back as the text "0".
    EXPECT_EQ(back.Port, "0");
    EXPECT_EQ(back.UseUnicode, "True");

    o.UseSSH = true;
    // UseSSH is shown as -1 when on and 0 when off.
    EXPECT_EQ(o.GetDescription(), "DBType: PostgreSQL, UseSSH: -1, UseUnicode: True");
    o.UseSSH = false;
    EXPECT_EQ(o.GetDescription(), "DBType: PostgreSQL, UseSSH: 0, UseUnicode: True");
}

} // namespace
} // namespace kestrin
