/*
 * Tests the session object factory. It covers the registrations the program makes, the class names
 * resolved for source, destination, dialog and UI roles, and the exact messages of failed lookups.
 * It also covers loading, saving and round-tripping .ldr and .ldm session files. The load tests
 * swap the Table destination for TNoDbDestOptions, registered under a test-only name for the
 * fixture's lifetime. Error cases go through ExpectMessage, which fails unless the call throws a
 * std::exception with exactly the given text.
 */
#include "platform/IniFile.h"
#include "session/ConvertOptions.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionExecutor.h"
#include "session/DestOptions.h"
#include "session/DestSetOptions.h"
#include "session/FerroltSessionObjectFactory.h"
#include "session/FolderChoiceOptions.h"
#include "session/FolderTestSupport.h"
#include "session/ItemMapOptions.h"
#include "session/Outputer.h"
#include "session/SessionClassInit.h"
#include "session/SourceSetOptions.h"
#include "session/TableDestOptions.h"
#include "support/TestSupport.h"
#include "textsource/FileSourceOptions.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace kestrin {
namespace {

/// Expects `action` to raise exactly `message`.
template <class F> void ExpectMessage(F action, const std::string& message) {
    // If action returns normally the test fails; otherwise the caught exception's what() must
    // equal message exactly.
    try {
        action();
        ADD_FAILURE() << "no error, expected: " << message;
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

std::unique_ptr<TConvertTypeOptions> Type(const std::string& convertType) {
    // Builds convert type options from a name such as "TxtToTableSet", whose source type then
    // reads Txt and whose destination type reads TableSet.
    return TConvertTypeOptions::CreateFromConvertType(convertType);
}

/// A window class as the user interface registers it: told its item type and option.
class TRecordingDlg : public TObject, public TSessionRoleParams {
public:
    std::string ItemType;
    std::string Option;
    // Keeps both values, so a test can check what NewDialog or NewSourceAreaUIPackage passed in.
    void SetRoleParams(const std::string& itemType, const std::string& option) override {
        ItemType = itemType;
        Option = option;
    }
};

class SessionFactoryTest : public ::testing::Test {
protected:
    // Registration runs before each test, so the factory's lookups find the program's classes.
    void SetUp() override { RegisterSessionClasses(); }
    TFerroltSessionObjectFactory Factory;
};

TEST_F(SessionFactoryTest, RegistrationsOfThisProgram) {
    // The extension lookup is case-sensitive: ".LDR" finds no convert type and returns an empty
    // string.
    EXPECT_EQ(Factory.GetConvertTypeByExt(".ldr"), "TxtToTable");
    EXPECT_EQ(Factory.GetConvertTypeByExt(".ldm"), "TxtSetToTable");
    EXPECT_EQ(Factory.GetConvertTypeByExt(".LDR"), "");

    const auto file = Factory.GetSessionFileSetting("TxtToTable");
    EXPECT_EQ(file.MruListName, "FileSessionList");
    EXPECT_EQ(file.FileFilter, "Load File(*.ldr)|*.ldr");
    EXPECT_EQ(file.DefaultExt, "ldr");
    EXPECT_EQ(file.SectionName, "Load");
    const auto folder = Factory.GetSessionFileSetting("TxtSetToTable");
    EXPECT_EQ(folder.MruListName, "FolderSessionList");
    EXPECT_EQ(folder.FileFilter, "Load Files(*.ldm)|*.ldm");
    EXPECT_EQ(folder.DefaultExt, "ldm");
    EXPECT_EQ(folder.SectionName, "Load");
    // A convert type with no session file setting returns empty fields.
    EXPECT_EQ(Factory.GetSessionFileSetting("TableToTxt").SectionName, "");

    // QualifiedClassName joins "U" plus the name, a dot, then "T" plus the name:
    // "TxtSourceOptions" becomes "UTxtSourceOptions.TTxtSourceOptions".
    EXPECT_EQ(TConvertSessionObjectFactory::QualifiedClassName("TxtSourceOptions"),
              "UTxtSourceOptions.TTxtSourceOptions");
    EXPECT_EQ(TConvertSessionObjectFactory::OriginName("Txt"), "Txt_Origin");
    EXPECT_EQ(TConvertSessionObjectFactory::GetItemNoun("TableSet"), "tables");
    EXPECT_EQ(TConvertSessionObjectFactory::GetItemNoun("TxtSet"), "files");
}

TEST_F(SessionFactoryTest, SessionFilesAreKnownByTheirExactExtension) {
    // Only an exact lower-case extension at the very end of the name counts. ".ldr" in a folder
    // name or before ".bak" does not, and a bare ".ldr" does.
    const std::vector<std::pair<std::string, bool>> cases{
        {"/s/a.ldr", true},      {"/s/a.ldm", true},  {"/s/a.LDR", false}, {"/s/a.Ldm", false},
        {"/s/a.ldr.bak", false}, {"/s.ldr/a", false}, {"a.txt", false},    {".ldr", true},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(Factory.IsSessionFile(name), expected) << name;
    }
}

TEST_F(SessionFactoryTest, CsvAndTsvResolveToTheTextClasses) {
    // Csv and Tsv resolve to the same text classes as Txt, and the created object really is a
    // TTxtSourceOptions.
    for (const std::string type : {"Txt", "Csv", "Tsv"}) {
        EXPECT_EQ(Factory.GetSourceTypeClass(type, "SourceOptions"), "TxtSourceOptions") << type;
        EXPECT_EQ(Factory.GetSourceTypeClass(type, "SourceSetChoiceOptions"), "FolderChoiceOptions") << type;
        EXPECT_EQ(Factory.GetSourceTypeClass(type, "SourceController"), "TxtSourceController") << type;
        EXPECT_NE(dynamic_cast<TTxtSourceOptions*>(Factory.NewSourceOptions(type).get()), nullptr) << type;
    }
    EXPECT_NE(dynamic_cast<TFolderChoiceOptions*>(Factory.NewSourceSetChoiceOptions("Csv").get()), nullptr);
    EXPECT_EQ(Factory.GetDestTypeClass("Table", "DestOptions"), "TableDestOptions");
    EXPECT_NE(dynamic_cast<TTableDestOptions*>(Factory.NewDestOptions("Table").get()), nullptr);
}

TEST_F(SessionFactoryTest, LookupErrors) {
    // A class type that Txt lacks gives the "TryGetValue False" message, while Json gives the
    // "Result Empty" message.
    ExpectMessage(
        [&] { Factory.GetSourceTypeClass("Txt", "Nothing"); },
        "TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error SourceType/ClassType: "
        "Txt/Nothing");
    ExpectMessage([&] { Factory.GetSourceTypeClass("Json", "SourceOptions"); },
                  "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: "
                  "Json/SourceOptions");
    ExpectMessage([&] { Factory.GetDestTypeClass("Table", "FileExportOptions"); },
                  "TConvertSessionObjectFactory.GetDestTypeClass TryGetValue False Error DestType/ClassType: "
                  "Table/FileExportOptions");
    // Registering an empty class name makes an entry that is found but empty, giving the "Result
    // Empty" error.
    Factory.RegisterDestClass("Table", "DestOptions", "");
    ExpectMessage([&] { Factory.GetDestTypeClass("Table", "DestOptions"); },
                  "TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error DestType/ClassType: "
                  "Table/DestOptions");

    // A registered class of the wrong kind is refused.
    Factory.RegisterSourceClass("Txt", "SourceOptions", "FolderChoiceOptions");
    // TFolderChoiceOptions is now registered as SourceOptions. The object is created, but the cast
    // to TSourceOptions fails with a message naming the real type.
    ExpectMessage([&] { Factory.NewSourceOptions("Txt"); },
                  "Cast Error: TObject to TSourceOptions, Real type: TFolderChoiceOptions");
}

TEST_F(SessionFactoryTest, SetGroupsByKind) {
    auto single = Type("TxtToTable");
    auto folder = Type("TxtSetToTable");
    // A single-file type gets a 1-to-1 item map and a one-item source set. A folder type gets an
    // N-to-1 map and a source set with folder choice options.
    EXPECT_NE(dynamic_cast<T1To1ItemMapOptions*>(Factory.NewItemMapOptions(*single).get()), nullptr);
    EXPECT_NE(dynamic_cast<TNTo1ItemMapOptions*>(Factory.NewItemMapOptions(*folder).get()), nullptr);

    auto singleSources = Factory.NewSourceSetOptions(*single);
    ASSERT_NE(dynamic_cast<T1ItemSourceSetOptions*>(singleSources.get()), nullptr);
    EXPECT_EQ(singleSources->SourceType, "Txt");
    EXPECT_EQ(singleSources->ItemCount(), 1);
    EXPECT_EQ(singleSources->SourceOptions().SetType, SetType1To1);

    auto folderSources = Factory.NewSourceSetOptions(*folder);
    auto* nItems = dynamic_cast<TNItemSourceSetOptions*>(folderSources.get());
    ASSERT_NE(nItems, nullptr);
    EXPECT_EQ(nItems->SourceType, "Txt");
    EXPECT_EQ(nItems->SetType, SetTypeNTo1);
    EXPECT_EQ(nItems->SourceOptions().SetType, SetTypeNTo1);
    EXPECT_NE(dynamic_cast<TFolderChoiceOptions*>(&nItems->ChoiceOptions()), nullptr);
    // No folder has been chosen, so the folder set holds no items yet.
    EXPECT_EQ(nItems->ItemCount(), 0);
}

TEST_F(SessionFactoryTest, UnsupportedKindNamesTheOperationAndTheTypes) {
    // TxtToTableSet is a case the factory methods reject. Each message names the operation, then
    // the convert, source and destination types, with an empty source store type.
    auto destSetOnly = Type("TxtToTableSet");
    const std::string types = " Error ConvertTypeOptions: ConvertType: TxtToTableSet, SourceType: Txt, "
                              "DestType: TableSet, SourceStoreType: ";
    ExpectMessage([&] { Factory.NewItemMapOptions(*destSetOnly); },
                  "TConvertSessionObjectFactory.NewItemMapOptions" + types);
    ExpectMessage([&] { Factory.NewSourceSetOptions(*destSetOnly); },
                  "TConvertSessionObjectFactory.NewSourceSetOptions" + types);
    ExpectMessage([&] { Factory.NewDestSetOptions(*destSetOnly); },
                  "TConvertSessionObjectFactory.NewDestSetOptions" + types);
    ExpectMessage([&] { Factory.NewExcuteController(*destSetOnly); },
                  "TConvertSessionObjectFactory.NewExcuteController" + types);
    // NewItemMapController returns null for this case instead of throwing.
    EXPECT_EQ(Factory.NewItemMapController(*destSetOnly), nullptr);

    auto json = Type("TxtToJson");
    ExpectMessage([&] { Factory.NewFieldMapController(*json); },
                  "TConvertSessionObjectFactory.NewFieldMapController Error ConvertTypeOptions: ConvertType: "
                  "TxtToJson, SourceType: Txt, DestType: Json, SourceStoreType: ");
}

TEST_F(SessionFactoryTest, DialogsAndRolesAreBuiltByTheNamesTheWindowRegisters) {
    // Each case pairs an item type and a dialog role with the class name and file mask the factory
    // returns; only the folder source-set dialog has a mask.
    const std::vector<std::tuple<std::string, std::string, std::string, std::string>> cases{
        {"Txt", "Source", "OpenTxtDlg", ""},
        {"TxtSet", "SourceFirst", "OpenTxtDlg", ""},
        {"TxtSet", "SourceSet", "OpenFolderDlg", "*.txt;*.csv;*.tsv;*.dat;*.*"},
        {"Table", "Dest", "SetTableDlg", ""},
        {"Table", "Summary", "PreviewSummaryDlg", ""},
        {"TxtSet", "Summary", "SimpleSummaryDlg", ""},
        {"TxtSet", "Convert", "OutputAllDlg", ""},
        {"Txt", "Convert", "OutputDlg", ""},
    };
    for (const auto& [itemType, dlgType, className, mask] : cases) {
        const auto dialog = Factory.GetDialogClass(itemType, dlgType);
        EXPECT_EQ(dialog.ClassName, className) << itemType << "/" << dlgType;
        EXPECT_EQ(dialog.FileMask, mask) << itemType << "/" << dlgType;
    }
    // Txt has no Dest dialog, so the lookup throws with both names.
    ExpectMessage([&] { Factory.GetDialogClass("Txt", "Dest"); }, "Error ItemType/DlgType: Txt/Dest");

    {
        // The window's classes, as the window would register them.
        test::TScopedClass<TRecordingDlg> folderDlg("UOpenFolderDlg.TOpenFolderDlg");
        // These scoped registrations stand in for the window's classes and are removed when the
        // block ends.
        test::TScopedClass<TRecordingDlg> areaPackage("UNItemSourceSetUIPackage.TNItemSourceSetUIPackage");
        // NewDialog creates the class by its qualified name and hands it the item type and the
        // mask through SetRoleParams.
        auto dialog = Factory.NewDialog("TxtSet", "SourceSet");
        auto* folderDialog = dynamic_cast<TRecordingDlg*>(dialog.get());
        ASSERT_NE(folderDialog, nullptr);
        EXPECT_EQ(folderDialog->ItemType, "TxtSet");
        EXPECT_EQ(folderDialog->Option, "*.txt;*.csv;*.tsv;*.dat;*.*");

        auto area = Factory.NewSourceAreaUIPackage(*Type("TxtSetToTable"));
        auto* package = dynamic_cast<TRecordingDlg*>(area.get());
        ASSERT_NE(package, nullptr);
        // The source area package of TxtSetToTable gets the item type Txt, with the N-to-1 set
        // type as its option.
        EXPECT_EQ(package->ItemType, "Txt");
        EXPECT_EQ(package->Option, SetTypeNTo1);
    }
    // After the block the class is unregistered, so NewDialog fails with the qualified name it
    // looked for.
    ExpectMessage([&] { Factory.NewDialog("TxtSet", "SourceSet"); },
                  "Can not find class type: UOpenFolderDlg.TOpenFolderDlg");

    // No source UI package is registered here, so NewSourceUIPackage("Csv") fails, and the message
    // names the Txt package because Csv resolves to Txt.
    ExpectMessage([&] { Factory.NewSourceUIPackage("Csv"); },
                  "Can not find class type: UTxtSourceUIPackage.TTxtSourceUIPackage");
}

/// A table destination that needs no database.
class TNoDbDestOptions : public TDestOptions {
public:
    // The only setting, saved and loaded under the TableName key.
    std::string Table;
    void SaveToFile(const std::string& fileName, const std::string& section) const override {
        TIniFile(fileName).WriteString(section, "TableName", Table);
    }
    void LoadFromFile(const std::string& fileName, const std::string& section) override {
        Table = TIniFile(fileName).ReadString(section, "TableName", "");
    }
    bool SameAs(const TDataConvertModel& other) const override {
        // Two such options are the same when their table names match; other is treated as a
        // TNoDbDestOptions.
        return Table == SameClass<TNoDbDestOptions>(other).Table;
    }
    // The body is empty, so preparing the writer touches no database.
    void PrepareWriter() override {}
    std::string GetDestDescription() const override { return Table; }
    std::string GetDestName() const override { return Table; }
};

class SessionLoadTest : public test::TPrivateHomeTest {
protected:
    void SetUp() override {
        RegisterSessionClasses();
        // Runs after RegisterSessionClasses, so the Table destination entry is replaced by the
        // test class and loaded sessions need no database.
        Factory.RegisterDestClass("Table", "DestOptions", "NoDbDestOptions");
    }
    // Registers the test class when the fixture is built and removes it when the fixture is
    // destroyed.
    test::TScopedClass<TNoDbDestOptions> NoDbDest{"UNoDbDestOptions.TNoDbDestOptions"};
    TFerroltSessionObjectFactory Factory;
    test::TTempDir Dir;
};

TEST_F(SessionLoadTest, FolderSessionWithoutSectionHeaderLoadsByItsExtension) {
    // The file has no [Load] header, only a key, so the .ldm extension alone decides the convert
    // type.
    test::WriteFile(Dir.File("bare.ldm"), "DataFolder=/nowhere\n");
    auto session = Factory.LoadConvertSession(Dir.File("bare.ldm"));
    EXPECT_EQ(session->ConvertTypeOptions().ConvertType, "TxtSetToTable");
    EXPECT_EQ(session->ConvertTypeOptions().SourceType, "TxtSet");
    EXPECT_EQ(session->ConvertTypeOptions().DestType, "Table");
    EXPECT_NE(dynamic_cast<TNItemSourceSetOptions*>(&session->SourceSetOptions()), nullptr);
    EXPECT_NE(dynamic_cast<TNTo1ItemMapOptions*>(&session->ItemMapOptions()), nullptr);
    EXPECT_EQ(session->FileFilter, "Load Files(*.ldm)|*.ldm");
    // /nowhere does not exist, so the folder yields no items.
    EXPECT_EQ(session->ItemCount(), 0);
}

TEST_F(SessionLoadTest, SectionDecidesOverExtensionAndSessionsRoundTrip) {
    std::filesystem::create_directories(Dir.File("in"));
    for (const char* name : {"a.csv", "b.csv", "c.csv"}) {
        test::WriteFile(Dir.File("in/") + name, "id,v\n1,2\n");
    }
    // A folder session saved under the single-file extension is still a folder session.
    const auto file = Dir.File("folder.ldr");
    // The section names TxtSetToTable although the file ends in .ldr, and the section wins.
    test::WriteFile(file,
                    "[Load]\nConvertType=TxtSetToTable\nSourceType=TxtSet\nDestType=Table\nDataFolder=" +
                        Dir.File("in") + "\nFilter=*.csv\nSourceHeader=-1\nSourceDelimiter=,\nTableName=t\n");
    std::unique_ptr<TTaskSession> loaded = Factory.LoadSession(file);
    auto& session = dynamic_cast<TConvertSession&>(*loaded);
    // The three csv files are scanned on load, and MruListName follows the folder session's
    // setting.
    EXPECT_EQ(session.ItemCount(), 3);
    EXPECT_EQ(session.MruListName, "FolderSessionList");
    // The column names are taken from the header line of the files, "id,v".
    EXPECT_EQ(session.SourceSetOptions().SourceOptions().OriginColumnNames,
              (std::vector<std::string>{"id", "v"}));

    // Saving under .ldm and loading again must give a session that is SameAs the loaded one.
    session.SaveToFile(Dir.File("copy.ldm"));
    auto copy = Factory.LoadSession(Dir.File("copy.ldm"));
    EXPECT_TRUE(copy->SameAs(session));
}

TEST_F(SessionLoadTest, AValueWithALineBreakIsRefusedBeforeTheFileIsTouched) {
    test::WriteFile(Dir.File("a.csv"), "id,v\n1,2\n");
    const auto file = Dir.File("one.ldr");
    const std::string text =
        "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" +
        Dir.File("a.csv") + "\r\nSourceDelimiter=,\r\nSourceHeader=-1\r\nTableName=t\r\n";
    test::WriteFile(file, text);
    std::unique_ptr<TTaskSession> loaded = Factory.LoadSession(file);
    auto& session = dynamic_cast<TConvertSession&>(*loaded);
    auto& source = dynamic_cast<TTxtSourceOptions&>(session.SourceSetOptions().SourceOptions());
    // The new source file name carries CRLF and a section line, which, written as it is, would
    // start a new section in the saved file.
    source.SetSourceFile(Dir.File("a.csv") + "\r\n[TargetDB]\r\nServer=elsewhere");
    try {
        // SaveToFile must throw with a message that mentions a line break.
        session.SaveToFile(file);
        ADD_FAILURE() << "saved";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("line break"), std::string::npos) << e.what();
    }
    // The refused save leaves the file exactly as written and creates no .bak copy.
    EXPECT_EQ(test::ReadFile(file), text);
    EXPECT_FALSE(std::filesystem::exists(file + ".bak"));
}

TEST_F(SessionLoadTest, ExecutorAndCommandLineOutputer) {
    // NewExecutor returns a TConvertSessionExecutor, and NewOutputer returns the log outputer with
    // its FileName set to the given log path.
    EXPECT_NE(dynamic_cast<TConvertSessionExecutor*>(Factory.NewExecutor().get()), nullptr);
    auto outputer = Factory.NewOutputer(Dir.File("s.ldr"), Dir.File("run.log"));
    ASSERT_NE(dynamic_cast<TLogConvertOutputer*>(outputer.get()), nullptr);
    EXPECT_EQ(outputer->FileName, Dir.File("run.log"));
}

} // namespace
} // namespace kestrin
