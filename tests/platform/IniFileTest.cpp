/*
 * Tests TIniFile, the INI reader and writer, and TMyIniFile, which reads longer values. On
 * reading, section and key names match without regard to case, blanks around keys and values are
 * dropped, and one pair of matching quotes is taken off. Only the first of two same-named sections
 * counts, and Windows-1252 files read as UTF-8. Writes change the file line by line and keep its
 * encoding, mode, owner and links, and they refuse text that would read back differently. Inside a
 * TBatch, writes are held until Commit saves them with one replace.
 */
#include "platform/IniFile.h"

#include "app/MyIniFile.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kestrin {
namespace {

using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

// Each test gets a fresh temporary folder, and Path names a file in it that does not exist until a
// test writes it.
class IniFileTest : public ::testing::Test {
protected:
    TTempDir Dir;
    std::string Path = Dir.File("session.ldr");
};

TEST_F(IniFileTest, ReadsWithProfileRules) {
    WriteFile(Path, "; comment\r\n"
                    "[Load]\r\n"
                    "  FileName  =  C:\\data\\in.csv  \r\n"
                    "Quoted=\"  padded  \"\r\n"
                    "Single='x'\r\n"
                    "Unbalanced=\"abc'\r\n"
                    "Empty=\r\n"
                    "Number=42\r\n"
                    "NotNumber=True\r\n"
                    "[load]\r\n"
                    "FileName=second section ignored\r\n");
    const TIniFile ini(Path);
    struct Case {
        const char* key;
        const char* expected;
    } cases[] = {
        {"filename", "C:\\data\\in.csv"}, // key case, blanks around key and value
        {"Quoted", "  padded  "},         // a quote pair goes, blanks inside it stay
        {"Single", "x"},
        {"Unbalanced", "\"abc'"},
        {"Empty", ""},
        {"Missing", "default"},
    };
    for (const auto& c : cases) {
        // The section is asked for as "LOAD" while the file says "[Load]", so every case also
        // checks that section names ignore case.
        EXPECT_EQ(ini.ReadString("LOAD", c.key, "default"), c.expected) << c.key;
    }
    EXPECT_EQ(ini.ReadInteger("Load", "Number", 7), 42);
    EXPECT_EQ(ini.ReadInteger("Load", "NotNumber", 7), 7);
    // ReadBool reads the value as an integer, so 42 counts as true.
    EXPECT_TRUE(ini.ReadBool("Load", "Number", false));
    EXPECT_FALSE(ini.ReadBool("Load", "NotNumber", false)); // "True" is no integer: the default
    EXPECT_TRUE(ini.ReadBool("Load", "NotNumber", true));
    // There are seven keys, FileName through NotNumber; the comment line and the second,
    // lower-case [load] section add none.
    EXPECT_EQ(ini.ReadSection("Load").size(), 7u);
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"Load"});
}

TEST_F(IniFileTest, ReadsWindowsEightBitFiles) {
    // Windows-1252 bytes: "Müller" with 0xFC, and the euro sign 0x80.
    WriteFile(Path, "[Load]\r\nName=M\xFCller \x80\r\n");
    // 0xFC becomes the two-byte ü and 0x80 the three-byte euro sign.
    EXPECT_EQ(TIniFile(Path).ReadString("Load", "Name", ""), "M\xC3\xBCller \xE2\x82\xAC");
}

TEST_F(IniFileTest, StandardReadCutsLongValuesButTheLongReaderDoesNot) {
    const std::string value5000(5000, 'c');
    const std::string value400k(400000, 'd');
    WriteFile(Path, "[Load]\nColumns=" + value5000 + "\nHuge=" + value400k +
                        "\nInt=" + std::string(3000, '1') + "\n");
    // The plain reader keeps only the first 2047 characters of the 5000.
    EXPECT_EQ(TIniFile(Path).ReadString("Load", "Columns", ""), value5000.substr(0, 2047));
    const TMyIniFile ini(Path);
    EXPECT_EQ(ini.ReadString("Load", "Columns", ""), value5000);
    // TMyIniFile keeps all 5000 characters but cuts at 307200, well below the 400000 written.
    EXPECT_EQ(ini.ReadString("Load", "Huge", ""), value400k.substr(0, 307200));
    EXPECT_EQ(ini.ReadInteger("Load", "Int", -1), -1); // too large for an integer
}

TEST_F(IniFileTest, LimitCountsCharactersNotBytes) {
    std::string umlauts;
    for (int i = 0; i < 2100; ++i) {
        umlauts += "\xC3\xA4";
    }
    WriteFile(Path, "[S]\nK=" + umlauts + "\n");
    // 2100 two-byte umlauts make 4200 bytes; the cut after 2047 characters lands at byte 4094, not
    // inside a character.
    EXPECT_EQ(TIniFile(Path).ReadString("S", "K", ""), umlauts.substr(0, 2 * 2047));
}

TEST_F(IniFileTest, WritesReplaceInPlaceAndLeaveOtherLinesAlone) {
    WriteFile(Path, "; keep me\r\n[A]\r\nx = 1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
    TIniFile ini(Path);
    ini.WriteString("a", "X", "10");   // replaced in place
    ini.WriteString("A", "new", "n");  // appended after the section's last line
    ini.WriteInteger("C", "count", 5); // new section at the end
    ini.WriteBool("B", "flag", true);
    // X=10 takes the place of "x = 1", with the key's new spelling and no blanks; new=n goes
    // before the blank line that ends section A; and the new section C goes at the end of the
    // file.
    EXPECT_EQ(ReadFile(Path), "; keep me\r\n[A]\r\nX=10\r\ny=2\r\nnew=n\r\n\r\n[B]\r\nz=3\r\nflag=1\r\n"
                              "[C]\r\ncount=5\r\n");
    ini.DeleteKey("A", "y");
    ini.EraseSection("b");
    // DeleteKey removes only its own line, while EraseSection removes the header with all its
    // lines, again ignoring name case.
    EXPECT_EQ(ReadFile(Path), "; keep me\r\n[A]\r\nX=10\r\nnew=n\r\n\r\n[C]\r\ncount=5\r\n");
}

// A batch: the writes of several objects on one file land with one replace at Commit, reads see
// them before, a batch that is not committed writes nothing, and a writer on another thread waits
// for the batch and keeps its own key.
TEST_F(IniFileTest, BatchSavesEveryWriteOnceAndKeepsConcurrentWriters) {
    WriteFile(Path, "; keep me\r\n[Load]\r\nold=1\r\n[TargetDB]\r\nServer=db\r\n");
    const auto inode = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(Path.c_str(), &st), 0);
        return st.st_ino;
    };
    // The inode shows whether the file was replaced, so it must stay the same until Commit.
    const ino_t before = inode();
    std::thread other;
    {
        TIniFile::TBatch batch(Path);
        TIniFile first(Path);
        first.WriteString("Load", "a", "1");
        first.DeleteKey("Load", "old");
        {
            // A nested batch on the same file (named differently) joins the outer one.
            TIniFile::TBatch inner(Dir.Path() + "/./session.ldr");
            TIniFile(Path).WriteInteger("Load", "b", 2);
            inner.Commit();
        }
        TIniFile(Path).WriteString("New", "c", "3");
        // This write waits for the batch to end, and so it lands after the batch's keys, as the
        // final file shows.
        other = std::thread([&] { TIniFile(Path).WriteString("Load", "other", "x"); });
        EXPECT_EQ(TIniFile(Path).ReadString("Load", "b", ""), "2");
        EXPECT_FALSE(TIniFile(Path).ValueExists("Load", "old"));
        // Reads through new objects already see the batch, yet the file on disk is still
        // untouched.
        EXPECT_EQ(ReadFile(Path), "; keep me\r\n[Load]\r\nold=1\r\n[TargetDB]\r\nServer=db\r\n");
        EXPECT_EQ(inode(), before);
        batch.Commit();
    }
    other.join();
    // The deleted old=1 is gone, a and b follow in the order written, then other=x, and New is
    // appended at the end.
    EXPECT_EQ(ReadFile(Path), "; keep me\r\n[Load]\r\na=1\r\nb=2\r\nother=x\r\n[TargetDB]\r\nServer=db\r\n"
                              "[New]\r\nc=3\r\n");

    const std::string saved = ReadFile(Path);
    try {
        TIniFile::TBatch batch(Path);
        TIniFile(Path).WriteString("Load", "a", "changed");
        // The line break is refused, either at the write or at Commit; in both cases the earlier
        // change of a is dropped too.
        TIniFile(Path).WriteString("Load", "bad", "line\nbreak");
        batch.Commit();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ReadFile(Path), saved);
    // After the batch, writes go to the file one by one again.
    TIniFile(Path).WriteString("Load", "a", "after");
    EXPECT_EQ(TIniFile(Path).ReadString("Load", "a", ""), "after");
}

TEST_F(IniFileTest, WritesKeepTheFileEncoding) {
    WriteFile(Path, "[Load]\r\nName=M\xFCller\r\n");
    TIniFile ini(Path);
    ini.WriteString("Load", "City", "K\xC3\xB6ln");
    // The file holds an 8-bit ü, so ö is written as the single byte 0xF6, while the read still
    // gives UTF-8 back.
    EXPECT_EQ(ReadFile(Path), "[Load]\r\nName=M\xFCller\r\nCity=K\xF6ln\r\n");
    EXPECT_EQ(ini.ReadString("Load", "City", ""), "K\xC3\xB6ln");
}

TEST_F(IniFileTest, FirstWriteCreatesTheFileAndSeesLaterChanges) {
    TIniFile ini(Path);
    EXPECT_FALSE(ini.SectionExists("Load"));
    ini.WriteString("Load", "k", "v");
    // A file that did not exist is created with LF line ends and no byte order mark.
    EXPECT_EQ(ReadFile(Path), "[Load]\nk=v\n");
    WriteFile(Path, "[Load]\nk=changed on disk\n");
    // The object caches nothing: a change made on disk after the write is what the next read sees.
    EXPECT_EQ(ini.ReadString("Load", "k", ""), "changed on disk");
}

TEST_F(IniFileTest, RefusesWhatTheFileCouldNotGiveBack) {
    const std::string before = "[Load]\r\nSourceFile=a.csv\r\n";
    WriteFile(Path, before);
    TIniFile ini(Path);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"Load", "SourceFile", "a.csv\r\n[TargetDB]\r\nServer=evil"}, // would inject a section
        {"Load", "SourceFile", "a\nb"},
        {"Load", "SourceFile", "a\rb"},
        {"Load", "Source\nFile", "x"},
        {"Lo\nad", "SourceFile", "x"},
        {"Load]x", "SourceFile", "x"},
        {"Load", "Source=File", "x"},
        {"Load", ";SourceFile", "x"},
    };
    for (const auto& c : cases) {
        try {
            // Each case holds a line break, or a character that would end a section name, start a
            // comment or split key from value.
            ini.WriteString(c.section, c.key, c.value);
            ADD_FAILURE() << "written: " << c.key << "=" << c.value;
        } catch (const std::runtime_error& e) {
            // The error message must name the file's path.
            EXPECT_NE(std::string(e.what()).find(Path), std::string::npos) << e.what();
        }
    }
    // No case wrote anything, not even part of its text.
    EXPECT_EQ(ReadFile(Path), before);
}

TEST_F(IniFileTest, TextWindows1252CannotHoldTurnsTheFileIntoUtf8) {
    WriteFile(Path, "[Load]\r\nName=M\xFCller\r\n");
    TIniFile ini(Path);
    ini.WriteString("Load", "SourceFile",
                    "/data/\xC5\x81\xC3\xB3"
                    "d\xC5\xBA/"); // /data/Łódź/
    // Ł and ź have no byte in Windows-1252, so the whole file is rewritten as UTF-8 with a byte
    // order mark, the old ü included.
    EXPECT_EQ(ReadFile(Path), "\xEF\xBB\xBF[Load]\r\nName=M\xC3\xBCller\r\nSourceFile=/data/\xC5\x81\xC3\xB3"
                              "d\xC5\xBA/\r\n");
    EXPECT_EQ(TIniFile(Path).ReadString("Load", "SourceFile", ""), "/data/\xC5\x81\xC3\xB3"
                                                                   "d\xC5\xBA/");
    EXPECT_EQ(TIniFile(Path).ReadString("Load", "Name", ""), "M\xC3\xBCller");
}

TEST_F(IniFileTest, WritesReachTheFileBehindLinksAndKeepItsModeAndOwner) {
    const std::string target = Dir.File("real.ldr");
    WriteFile(target, "[Load]\nk=old\n");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        // Only root can hand the file to uid and gid 65534, so the owner checks run only as root.
        ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    }
    std::filesystem::create_directory(Dir.File("links"));
    std::filesystem::create_symlink("../real.ldr", Dir.File("links/sym.ldr")); // a relative link
    std::filesystem::create_hard_link(target, Dir.File("hard.ldr"));

    // The relative link must be resolved from its own folder, links/, to reach real.ldr, and the
    // link itself must stay a link.
    TIniFile(Dir.File("links/sym.ldr")).WriteString("Load", "k", "via symlink");
    EXPECT_TRUE(std::filesystem::is_symlink(Dir.File("links/sym.ldr")));
    EXPECT_EQ(TIniFile(target).ReadString("Load", "k", ""), "via symlink");
    EXPECT_EQ(TIniFile(Dir.File("hard.ldr")).ReadString("Load", "k", ""), "via symlink");

    TIniFile(Dir.File("hard.ldr")).WriteString("Load", "k", "via hard link");
    EXPECT_EQ(TIniFile(target).ReadString("Load", "k", ""), "via hard link");
    // The link count is still 2, so the write through the hard link went into the same inode
    // rather than a new file.
    EXPECT_EQ(std::filesystem::hard_link_count(target), 2u);

    // Once the hard link is gone the file is replaced whole; mode and owner stay all along.
    std::filesystem::remove(Dir.File("hard.ldr"));
    TIniFile(target).WriteString("Load", "k", "alone");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(ReadFile(target), "[Load]\nk=alone\n");
    // No temporary file is left beside it; the lock files are.
    for (const auto& entry : std::filesystem::directory_iterator(Dir.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "real.ldr" || name == "links" || name.ends_with(".ldr.lock")) << name;
    }
}

} // namespace
} // namespace kestrin
