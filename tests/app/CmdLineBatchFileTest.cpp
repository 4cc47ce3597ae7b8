// Batch files that run a session unattended, the logon they store in the session file, and the
// checks of the session save dialog.

#include "pgaccess/CryptUtil.h"
#include "pgaccess/PostgresDBLogonOption.h"
#include "platform/CommandLine.h"
#include "platform/IniFile.h"
#include "session/BatchOptions.h"
#include "session/SessionManager.h"
#include "support/TestSupport.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace kestrin {
namespace {

// Returns only the permission bits. A failed stat is recorded as a test failure, and the zeroed
// struct then yields 0.
unsigned FileMode(const std::string& fileName) {
    struct stat st {};
    EXPECT_EQ(::stat(fileName.c_str(), &st), 0) << fileName;
    return st.st_mode & 0777;
}

/// What /bin/sh makes of the arguments of a command line: one output line per argument.
std::string ShellArguments(const test::TTempDir& dir, const std::string& arguments) {
    // The script is printf '%s\n' followed by the arguments, so sh's own quoting and expansion
    // decide the words, and each word is printed on its own line.
    const std::string script = dir.File("args.sh");
    test::WriteFile(script, "printf '%s\\n' " + arguments + "\n");
    std::FILE* pipe = ::popen(("/bin/sh " + script).c_str(), "r");
    std::string out;
    char buffer[256];
    // If popen fails, the result is empty output rather than a crash.
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) {
        out += buffer;
    }
    if (pipe) {
        ::pclose(pipe);
    }
    return out;
}

class CmdLineBatchFileTest : public test::TPrivateHomeTest {
protected:
    // The password holds a blank, a double quote and a dollar sign, to exercise quoting and
    // encryption alike.
    TPostgresDBLogonOption Logon() const {
        TPostgresDBLogonOption option;
        option.Server = "db.example";
        option.Port = "5433";
        option.UserName = "loader";
        option.Password = "s3cret \"$x";
        option.Database = "sales";
        return option;
    }
    test::TTempDir Dir;
};

// The first empty name decides the message: in the second case both the log and the batch names
// are empty, yet only the log file is named.
TEST_F(CmdLineBatchFileTest, CheckNamesTheFirstMissingFile) {
    struct Case {
        const char* session;
        const char* log;
        const char* batch;
        const char* message;
    } cases[] = {
        {"", "l", "b", "Please enter sessoin file name."},
        {"s", "", "", "Please enter log file name."},
        {"s", "l", "", "Please enter batch file name."},
        {"s", "l", "b", ""},
    };
    for (const auto& c : cases) {
        TLogonBatchOptions options;
        options.SessionFile = c.session;
        options.LogFile = c.log;
        options.BatchFile = c.batch;
        // Check succeeds exactly when it leaves no message.
        EXPECT_EQ(options.Check(), std::string(c.message).empty()) << c.message;
        EXPECT_EQ(options.ErrorMsg, c.message);
    }

    // A logon that cannot be used blocks the batch file with its own message, before the names.
    TPostgresDBLogonOption logon = Logon();
    logon.Server.clear();
    TLogonBatchOptions options;
    // With a logon attached, its own check runs first: all three names are empty here, yet the
    // message is about the server.
    options.DestLogonOption = &logon;
    EXPECT_FALSE(options.Check());
    EXPECT_EQ(options.ErrorMsg, "Please enter Server (hostname or ip).");
}

TEST_F(CmdLineBatchFileTest, CheckRefusesTwoNamesForOneFileSoTheSessionSurvives) {
    const std::string session = Dir.File("night.ldr");
    test::WriteFile(session, "[Load]\nConvertType=TxtToTable\n");
    std::filesystem::create_directories(Dir.File("sub"));
    // The hard link and the symlink reach the session's data under other names; writing the batch
    // or log file there would overwrite the session.
    std::filesystem::create_hard_link(session, Dir.File("hard.ldr"));
    std::filesystem::create_symlink(session, Dir.File("link.ldr"));
    const std::string log = Dir.File("night.log");
    const std::string batch = Dir.File("night.sh");
    struct Case {
        std::string log;
        std::string batch;
        std::string message;
    } cases[] = {
        {log, session, "The batch file must not be the session file: \"" + session + "\"."},
        {log, Dir.File("sub/../night.ldr"),
         "The batch file must not be the session file: \"" + Dir.File("sub/../night.ldr") + "\"."},
        {log, Dir.File("hard.ldr"),
         "The batch file must not be the session file: \"" + Dir.File("hard.ldr") + "\"."},
        {Dir.File("link.ldr"), batch,
         "The log file must not be the session file: \"" + Dir.File("link.ldr") + "\"."},
        // Neither file exists yet: the names alone tell they are one.
        {log, Dir.File("./night.log"),
         "The batch file must not be the log file: \"" + Dir.File("./night.log") + "\"."},
        {log, batch, ""},
    };
    for (const auto& c : cases) {
        TPostgresDBLogonOption logon = Logon();
        TLogonBatchOptions options;
        options.DestLogonOption = &logon;
        options.SessionFile = session;
        options.LogFile = c.log;
        options.BatchFile = c.batch;
        // Names are compared as files, not as strings: "sub/../", a hard link, a symlink and "./"
        // are all caught.
        EXPECT_EQ(options.Check(), c.message.empty()) << c.batch;
        EXPECT_EQ(options.ErrorMsg, c.message);
    }
    // Check only inspects; the session file is left byte for byte as it was.
    EXPECT_EQ(test::ReadFile(session), "[Load]\nConvertType=TxtToTable\n");
}

TEST_F(CmdLineBatchFileTest, BatchFileRunsTheSessionAndTheSessionFileKeepsThePrivateLogon) {
    TPostgresDBLogonOption logon = Logon();
    TLogonBatchFileCreator creator;
    creator.DestLogonOption = &logon;
    const auto options = creator.NewBatchOptions();
    const std::string session = Dir.File("night load.ldr");
    test::WriteFile(session, "[Load]\nConvertType=TxtToTable\n");
    ::chmod(session.c_str(), 0644);
    // The log and script names come from the session name by swapping the extension; the blank
    // stays.
    PresetBatchFiles(*options, session);
    EXPECT_EQ(options->LogFile, Dir.File("night load.log"));
    EXPECT_EQ(options->BatchFile, Dir.File("night load.sh"));
    ASSERT_TRUE(options->Check()) << options->ErrorMsg;
    options->CreateBatchFile();

    const std::string script = test::ReadFile(options->BatchFile);
    // The script is a shebang line plus one command: the quoted program path, two blanks, then the
    // quoted session and logfile values. The password is absent from it.
    EXPECT_EQ(script, "#!/bin/sh\n\"" + ProgramFilePath() + "\"  session=\"" + session + "\" logfile=\"" +
                          options->LogFile + "\"\n");
    EXPECT_EQ(script.find("s3cret"), std::string::npos);
    // The owner's read, write and execute bits must all be set.
    EXPECT_EQ(FileMode(options->BatchFile) & 0700, 0700u);

    // The session keeps its keys and gains the logon, readable by its owner only.
    EXPECT_EQ(FileMode(session), 0600u);
    // Rewriting the session keeps its existing keys and adds a TargetDB section with the password
    // encrypted; no SourceDB section appears, since only a destination logon is set.
    const TIniFile ini(session);
    EXPECT_EQ(ini.ReadString("Load", "ConvertType", ""), "TxtToTable");
    EXPECT_EQ(ini.ReadString("TargetDB", "Server", ""), "db.example");
    EXPECT_EQ(ini.ReadString("TargetDB", "Database", ""), "sales");
    const std::string stored = ini.ReadString("TargetDB", "Password", "");
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    EXPECT_EQ(DecryptPassword(stored), "s3cret \"$x");
    EXPECT_FALSE(ini.SectionExists("SourceDB"));

    // Made again over an older, non-executable script: still one line, still executable.
    ::chmod(options->BatchFile.c_str(), 0644);
    options->CreateBatchFile();
    EXPECT_EQ(test::ReadFile(options->BatchFile), script);
    EXPECT_EQ(FileMode(options->BatchFile) & 0700, 0700u);
}

TEST_F(CmdLineBatchFileTest, NamesTheShellWouldReadOtherwiseArriveUnchanged) {
    TLogonBatchOptions options;
    // The name holds command substitution, backticks, quotes and a backslash; $HOME in the log
    // name tests variable expansion.
    options.SessionFile = Dir.File("a $(touch pwned) `x` \"q\" \\ b.ldr");
    options.LogFile = Dir.File("$HOME.log");
    const std::string script = options.GetBatchText();
    // The line after the shebang holds the command.
    const std::string line = script.substr(script.find('\n') + 1);
    const std::string exe = "\"" + ProgramFilePath() + "\"  ";
    ASSERT_EQ(line.rfind(exe, 0), 0u);
    // The program prefix and the trailing newline are cut off, and sh then parses the rest; each
    // argument must come out exactly as the stored file name.
    EXPECT_EQ(ShellArguments(Dir, line.substr(exe.size(), line.size() - exe.size() - 1)),
              "session=" + options.SessionFile + "\nlogfile=" + options.LogFile + "\n");
    // "pwned" is relative to the current directory; its absence shows the command substitution
    // never ran.
    EXPECT_FALSE(std::filesystem::exists("pwned"));

    options.SessionFile = Dir.File("two\nlines.ldr");
    // A newline cannot be carried inside the one-line command, so GetBatchText throws
    // invalid_argument.
    EXPECT_THROW(options.GetBatchText(), std::invalid_argument);
}

TEST_F(CmdLineBatchFileTest, PresetLogAndScriptNamesChangeOnlyTheExtension) {
    TLogonBatchOptions options;
    // Only the file's last extension changes; the ".ldr" inside the folder name "x.ldr.d" is
    // untouched.
    PresetBatchFiles(options, "/data/x.ldr.d/s.ldr");
    EXPECT_EQ(options.LogFile, "/data/x.ldr.d/s.log");
    EXPECT_EQ(options.BatchFile, "/data/x.ldr.d/s.sh");
    PresetBatchFiles(options, "/data/plain");
    // A name with no extension gets ".log" appended.
    EXPECT_EQ(options.LogFile, "/data/plain.log");
}

TEST_F(CmdLineBatchFileTest, MaskPasswordShowsSixAsterisks) {
    struct Case {
        std::string text;
        std::string masked;
    } cases[] = {
        {" postgres_username=\"u\" postgres_password=\"a much longer secret\" postgres_server=\"h\"",
         " postgres_username=\"u\" postgres_password=\"******\" postgres_server=\"h\""},
        {" password=\"\" server=\"h\"", " password=\"******\" server=\"h\""},
        {" password=\"a\\\"b\" server=\"h\"", " password=\"******\" server=\"h\""},
        {" server=\"h\" password=unquoted", " server=\"h\" password=unquoted"},
        {"", ""},
    };
    // Any quoted password value, whether long, empty or holding an escaped quote, and whether or
    // not its key carries "postgres_", becomes six asterisks. An unquoted value and empty text
    // pass through unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(MaskPassword(c.text), c.masked) << c.text;
    }

    TPostgresDBLogonOption logon = Logon();
    TLogonBatchFileCreator creator;
    // With no logon attached, the parameter label is empty.
    EXPECT_EQ(creator.DestParamsLabel(), "");
    EXPECT_EQ(creator.SessionLabel(), "Session File");
    creator.DestLogonOption = &logon;
    EXPECT_EQ(creator.DestTypeLabel(), "PostgreSQL (Target DB)");
    const std::string label = creator.DestParamsLabel();
    EXPECT_EQ(label.find("s3cret"), std::string::npos);
    EXPECT_NE(label.find(" postgres_password=\"******\" postgres_server=\"db.example\""), std::string::npos)
        << label;
}

TEST_F(CmdLineBatchFileTest, SaveDialogFileNameChecks) {
    std::string fileName;
    std::string error;
    // A name of blanks alone is refused.
    EXPECT_FALSE(TSessionManager::CheckSessionFileName("  ", "ldr", fileName, error));
    EXPECT_EQ(error, "Please choose/enter Sessoin file.");

    // A bare name goes to the documents folder, blanks as "_", with the kind's extension, and is
    // created as a probe holding one empty line.
    ASSERT_TRUE(TSessionManager::CheckSessionFileName("night load", "ldm", fileName, error)) << error;
    EXPECT_EQ(fileName, Home.Path() + "/Documents/Kestrin/night_load.ldm");
    EXPECT_EQ(test::ReadFile(fileName), "\n");

    // A name with a folder keeps its blanks; one with an extension keeps it; an existing file passes.
    const std::string named = Dir.File("my session");
    ASSERT_TRUE(TSessionManager::CheckSessionFileName(named, "ldr", fileName, error));
    EXPECT_EQ(fileName, named + ".ldr");
    test::WriteFile(Dir.File("kept.txt"), "[Load]\n");
    ASSERT_TRUE(TSessionManager::CheckSessionFileName(Dir.File("kept.txt"), "ldr", fileName, error));
    EXPECT_EQ(test::ReadFile(Dir.File("kept.txt")), "[Load]\n");

    // A missing folder is reported with the system's error text.
    const std::string bad = Dir.File("no/such/folder/s.ldr");
    EXPECT_FALSE(TSessionManager::CheckSessionFileName(bad, "ldr", fileName, error));
    EXPECT_EQ(error, "Can not create Session file \"" + bad +
                         "\": No such file or directory, please select another file.");

    // The probe only ever creates: a link to a file elsewhere is refused, not followed.
    const std::string link = Dir.File("link.ldr");
    // The link dangles; the probe's create-only open fails with "File exists" and does not create
    // the link's target.
    std::filesystem::create_symlink(Dir.File("elsewhere.ldr"), link);
    EXPECT_FALSE(TSessionManager::CheckSessionFileName(link, "ldr", fileName, error));
    EXPECT_EQ(error,
              "Can not create Session file \"" + link + "\": File exists, please select another file.");
    EXPECT_FALSE(std::filesystem::exists(Dir.File("elsewhere.ldr")));

    // A documents folder that cannot be made is told like any other failure.
    std::filesystem::remove_all(Home.File("Documents"));
    test::WriteFile(Home.File("Documents"), "a file, not a folder");
    EXPECT_FALSE(TSessionManager::CheckSessionFileName("other", "ldr", fileName, error));
    // The message names the path without the ".ldr" extension the kind would add.
    EXPECT_EQ(error, "Can not create Session file \"" + Home.File("Documents/Kestrin/other") +
                         "\": its folder cannot be created, please select another file.");
}

} // namespace
} // namespace kestrin
