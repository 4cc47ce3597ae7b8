// The text source page driven offscreen: detection when a file is chosen, every parse change
// reaching the record preview (compared with what the record tool prints for the same options),
// loading saved options, bad input, and the folder wizard's first-file page.

#include "ui/pages/OpenTxtDlg.h"

#include "UiTestApp.h"
#include "support/TestSupport.h"
#include "tasks/ProcessRun.h"
#include "textsource/FileSourceOptions.h"
#include "textsource/LineTextParser.h"
#include "ui/pages/TxtFileChoiceView.h"
#include "ui/pages/TxtSourceController.h"
#include "ui/pages/TxtSourceUIPackage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace kestrin {
namespace {

using test::TTempDir;
using test::WriteFile;

/// Shown the way the record tool shows values.
std::string Visible(const std::string& value) {
    // Each carriage return, line feed and tab becomes a backslash and a letter, so "two\nlines"
    // prints as two\nlines on one line, as in the expected values below.
    std::string out;
    for (char c : value) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

/// The names line and the record lines as the record tool prints them.
struct TPrinted {
    // Names has the form "names: [a] [b]", and each record reads "1: [x] [y]", numbered from 1.
    std::string Names;
    std::vector<std::string> Records;
    // The defaulted equality lets EXPECT_EQ compare a whole preview with the expected value; the
    // stream operator below prints both sides when they differ.
    bool operator==(const TPrinted&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TPrinted& printed) {
    out << printed.Names;
    for (const auto& line : printed.Records)
        out << "\n" << line;
    return out;
}

/// Answers the next message box or input dialog once it shows: a message box is closed and its
/// text kept, an input dialog gets `answer`.
void AnswerNextDialog(QString* text, const QString& answer = {}) {
    // This polls the same way as the folder test's answerer, but it also handles an input dialog
    // by entering `answer` and accepting it. A null `text` closes a message box without keeping
    // its text.
    QTimer::singleShot(0, [text, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (text)
                *text = box->text();
            box->accept();
            return;
        }
        if (auto* input = qobject_cast<QInputDialog*>(modal)) {
            input->setTextValue(answer);
            input->accept();
            return;
        }
        AnswerNextDialog(text, answer);
    });
}

class OpenTxtDlgTest : public test::TPrivateHomeTest {
protected:
    // Every test starts with a "Txt" page. Bind can run again to replace the page with another
    // role.
    void SetUp() override { Bind(); }

    /// Builds the page as the wizard does: options first, then the package binding.
    void Bind(const std::string& itemType = "Txt") {
        // A new page replaces the old one, and the package binds to the new widgets.
        Page = std::make_unique<TOpenTxtDlg>();
        Page->SetRoleParams(itemType, "");
        // The set type is set before the options go to the controller.
        if (itemType == "TxtSet")
            Options.SetType = SetTypeNTo1;
        Controller.SetOptions(&Options);
        Package.BindControls(*Page);
        Controller.SetUIPackage(&Package);
        Controller.OnChange = [this](TObject*) { ++Changes; };
    }

public:
    // Find is public because the case lambdas call it through an OpenTxtDlgTest reference, and a
    // test derived from the fixture may reach protected members only through its own type.
    template <class T> T* Find(const char* name) const {
        T* found = Page->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

protected:
    void ChooseFile(const std::string& path) {
        Find<QLineEdit>("edtDataFile")->setText(QString::fromStdString(path));
    }

    /// What the record preview shows, in the record tool's format.
    TPrinted Shown() const {
        // The grid is read back into the tool's format: header texts become the names line, and
        // each row gets its 1-based number and bracketed values.
        auto* grid = Find<QTableWidget>("grdRecords");
        TPrinted printed;
        for (int c = 0; c < grid->columnCount(); ++c)
            printed.Names +=
                (c ? " [" : "names: [") + Visible(grid->horizontalHeaderItem(c)->text().toStdString()) + "]";
        for (int r = 0; r < grid->rowCount(); ++r) {
            std::string line = std::to_string(r + 1) + ":";
            for (int c = 0; c < grid->columnCount(); ++c)
                line += " [" + Visible(grid->item(r, c)->text().toStdString()) + "]";
            printed.Records.push_back(line);
        }
        return printed;
    }

    /// What the record tool prints for the options the page stands for now.
    TPrinted ToolOutput() {
        // Saving first makes Options match the controls, so the tool gets the same settings the
        // preview used.
        Controller.SaveSessionOptions();
        const TTxtParseOptions& o = Options.ParseOptions();
        // The tool program is run on the same file with each parse setting passed as a flag, and
        // at most 100 records are read.
        std::vector<std::string> argv{KESTRIN_SHOWRECORDS,
                                      o.FileName,
                                      "--delimiter=" + DelimiterToName(o.Delimiter),
                                      "--quote=" + QuoteToName(o.Quote),
                                      "--encoding=" + o.EncodingName,
                                      "--start-row=" + std::to_string(o.StartRow),
                                      "--columns=" + std::to_string(o.ColumnCount),
                                      "--limit=100"};
        if (o.HasHeader)
            argv.push_back("--header");
        if (o.MultiLine)
            argv.push_back("--multiline");
        const TProcessResult run = RunProcess(argv);
        // On a nonzero exit, the process's error output is printed with the failure.
        EXPECT_EQ(run.ExitCode, 0) << run.Errors;
        TPrinted printed;
        std::size_t at = 0;
        // The description and the counts come first; the names follow the counts.
        int afterCounts = -1;
        // The lines before the one starting with "columns: " are skipped. The line after it is the
        // names line, and every later line is a record.
        while (at < run.Output.size()) {
            std::size_t end = run.Output.find('\n', at);
            const std::string text = run.Output.substr(at, end - at);
            // A last line without a newline ends at npos and is taken to the end of the output. A
            // trailing newline moves `at` to the size, so no empty record is added.
            at = end == std::string::npos ? run.Output.size() : end + 1;
            if (afterCounts < 0) {
                // rfind with position 0 only checks whether the line starts with this prefix.
                if (text.rfind("columns: ", 0) == 0)
                    afterCounts = 0;
            } else if (afterCounts++ == 0) {
                printed.Names = text;
            } else {
                printed.Records.push_back(text);
            }
        }
        return printed;
    }

    std::unique_ptr<QApplication> App = test::MakeTestApplication();
    TTempDir Dir;
    TTxtSourceOptions Options;
    TTxtSourceUIPackage Package;
    TTxtSourceController Controller;
    // Page is the last member, so it is destroyed first, before the controller and package bound
    // to it and long before App.
    std::unique_ptr<TOpenTxtDlg> Page;
    int Changes = 0;
};

TEST_F(OpenTxtDlgTest, ChoosingAFileDetectsItsDialectAndPreviewsWhatTheImportReads) {
    const std::string file = Dir.File("orders.csv");
    // The file is 24 + 7 + 9 = 40 bytes with its CRLF endings, which is the size the label
    // reports.
    WriteFile(file, "order_id;customer_name\r\n1;Ada\r\n2;Linus\r\n");
    ChooseFile(file);

    EXPECT_EQ(Find<QComboBox>("cbbDelimiter")->currentText(), ";");
    EXPECT_TRUE(Find<QCheckBox>("chkHeader")->isChecked());
    EXPECT_EQ(Find<QSpinBox>("edtFieldCount")->value(), 2);
    EXPECT_FALSE(Find<QSpinBox>("edtFieldCount")->isEnabled());
    EXPECT_EQ(Find<QLabel>("lblFileSize")->text(), "File Size: 40 Bytes");
    // The raw view shows CRLF as plain line breaks and no trailing empty line.
    EXPECT_EQ(Find<QPlainTextEdit>("edtFileData")->toPlainText(), "order_id;customer_name\n1;Ada\n2;Linus");
    EXPECT_EQ(Shown(), (TPrinted{"names: [order_id] [customer_name]", {"1: [1] [Ada]", "2: [2] [Linus]"}}));

    // The options followed, the source is named after the file, and the change climbed up.
    EXPECT_GE(Changes, 1);
    // The source takes its name from the file name without its extension.
    EXPECT_EQ(Options.Name, "orders");
    EXPECT_EQ(Options.FileChoice().FileName, file);
    EXPECT_EQ(Options.ParseOptions().FileName, file);
    EXPECT_EQ(Options.ParseOptions().Delimiter, U';');
    EXPECT_TRUE(Options.ParseOptions().HasHeader);
    // The preview must match, value for value, what the tool reads with the saved options.
    EXPECT_EQ(Shown(), ToolOutput());
}

TEST_F(OpenTxtDlgTest, EveryParseChangeReachesThePreviewAsTheImportReadsIt) {
    struct TCase {
        const char* Name;
        std::string Content;
        std::function<void(OpenTxtDlgTest&)> Change;
        /// Empty names: only the record count is given, the values are the tool's.
        TPrinted Expected;
        std::size_t Records = 0;
    };
    // The cases cover the header switched off (the first line becomes record 1 but still names the
    // columns), a title line skipped by the start row, a comma that leaves semicolon lines whole,
    // Ansi reading each UTF-8 byte as its own character, multi-line off splitting a quoted value
    // into 3 records, and a single-quote character keeping "a,b" as one value.
    const std::vector<TCase> cases{
        {"header off: the names line becomes a record",
         "id,name\n1,alpha\n",
         [](OpenTxtDlgTest& t) { t.Find<QCheckBox>("chkHeader")->click(); },
         {"names: [id] [name]", {"1: [id] [name]", "2: [1] [alpha]"}}},
        {"start row past a title line",
         "Orders of May\nid,name\n1,alpha\n",
         [](OpenTxtDlgTest& t) { t.Find<QSpinBox>("edtStartRow")->setValue(2); },
         {"names: [id] [name]", {"1: [1] [alpha]"}}},
        {"delimiter typed over the detected one",
         "a;b\n1;2\n",
         [](OpenTxtDlgTest& t) { t.Find<QComboBox>("cbbDelimiter")->setCurrentText(","); },
         {"names: [a;b]", {"1: [a;b]", "2: [1;2]"}}},
        {"encoding Ansi shows UTF-8 bytes one by one",
         "name\ncaf\xC3\xA9\n",
         [](OpenTxtDlgTest& t) { t.Find<QComboBox>("cbbEncoding")->setCurrentText("Ansi"); },
         {"names: [name]", {"1: [caf\xC3\x83\xC2\xA9]"}}},
        {"multi-line records switched off split the quoted value",
         "id,note\n1,\"two\nlines\"\n2,x\n",
         [](OpenTxtDlgTest& t) {
             EXPECT_TRUE(t.Find<QCheckBox>("chkMultiLine")->isChecked()) << "proposed by the detection";
             t.Find<QCheckBox>("chkMultiLine")->click();
         },
         {},
         3},
        {"quote character changed",
         "id,name\n1,'a,b'\n",
         [](OpenTxtDlgTest& t) { t.Find<QComboBox>("cbbQuote")->setCurrentText("'"); },
         {"names: [id] [name]", {"1: [1] [a,b]"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets its own file, case0.txt, case1.txt and so on, numbered by its index in
        // the vector.
        const std::string file = Dir.File(std::string("case") + std::to_string(&c - cases.data()) + ".txt");
        WriteFile(file, c.Content);
        ChooseFile(file);
        // Changes are counted from after the file was chosen, so the check sees only what the
        // change itself raised.
        const int before = Changes;
        c.Change(*this);
        EXPECT_GT(Changes, before) << "the change climbs to the source";
        if (c.Expected.Names.empty())
            EXPECT_EQ(Shown().Records.size(), c.Records);
        else
            EXPECT_EQ(Shown(), c.Expected);
        EXPECT_EQ(Shown(), ToolOutput());
    }
}

TEST_F(OpenTxtDlgTest, MultiLineRecordsAreReadWholeAndTheStartRowIsSelectedInTheLines) {
    const std::string file = Dir.File("notes.csv");
    WriteFile(file, "title\nid,note\n1,\"two\nlines\"\n2,x\n");
    ChooseFile(file);
    Find<QSpinBox>("edtStartRow")->setValue(2);
    // Start row 2 selects the second line of the raw text.
    EXPECT_EQ(Find<QPlainTextEdit>("edtFileData")->textCursor().selectedText(), "id,note");
    EXPECT_TRUE(Find<QCheckBox>("chkMultiLine")->isChecked());
    EXPECT_TRUE(Find<QSpinBox>("edtFieldCount")->isEnabled());
    // The quoted value is read whole, and its line break is shown escaped.
    EXPECT_EQ(Shown(), (TPrinted{"names: [id] [note]", {"1: [1] [two\\nlines]", "2: [2] [x]"}}));
    EXPECT_EQ(Shown(), ToolOutput());
    // A start row beyond the lines shown selects the first line.
    Find<QSpinBox>("edtStartRow")->setMaximum(100);
    Find<QSpinBox>("edtStartRow")->setValue(50);
    EXPECT_EQ(Find<QPlainTextEdit>("edtFileData")->textCursor().selectedText(), "title");
}

TEST_F(OpenTxtDlgTest, CustomDelimiterIsAddedSelectedAndSplitsThePreview) {
    const std::string file = Dir.File("tilde.txt");
    WriteFile(file, "a~b\n1~2\n");
    ChooseFile(file);
    // The answer is armed before the click, since the click opens a modal input dialog for the
    // delimiter.
    AnswerNextDialog(nullptr, "~");
    Find<QPushButton>("btnDelimiterCustom")->click();
    auto* delimiter = Find<QComboBox>("cbbDelimiter");
    EXPECT_EQ(delimiter->currentText(), "~");
    // The custom delimiter is added to the list as well as selected.
    EXPECT_GE(delimiter->findText("~"), 0);
    EXPECT_EQ(Shown(), (TPrinted{"names: [a] [b]", {"1: [a] [b]", "2: [1] [2]"}}));
    EXPECT_EQ(Options.ParseOptions().Delimiter, U'~');
}

TEST_F(OpenTxtDlgTest, LoadedOptionsAreShownAsSavedWithoutRaisingAChange) {
    const std::string file = Dir.File("saved.txt");
    WriteFile(file, "skip me\nx|y|z\n1|2|3\n");
    // The file choice and parse options are filled by hand and then loaded, as a saved session
    // would be.
    Options.FileChoice().FileName = file;
    TTxtParseOptions& parse = Options.ParseOptions();
    parse.FileName = file;
    parse.EncodingName = "UTF-8";
    parse.StartRow = 2;
    parse.Delimiter = U'|';
    parse.Quote = U'"';
    parse.HasHeader = false;
    Controller.LoadSessionOptions();

    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(Find<QLineEdit>("edtDataFile")->text().toStdString(), file);
    EXPECT_EQ(Find<QComboBox>("cbbEncoding")->currentText(), "UTF-8");
    EXPECT_EQ(Find<QSpinBox>("edtStartRow")->value(), 2);
    EXPECT_EQ(Find<QComboBox>("cbbDelimiter")->currentText(), "|");
    EXPECT_FALSE(Find<QCheckBox>("chkHeader")->isChecked());
    // The saved start row 2 selects "x|y|z", skipping "skip me".
    EXPECT_EQ(Find<QPlainTextEdit>("edtFileData")->textCursor().selectedText(), "x|y|z");
    EXPECT_EQ(Shown(), (TPrinted{"names: [x] [y] [z]", {"1: [x] [y] [z]", "2: [1] [2] [3]"}}));
    EXPECT_EQ(Shown(), ToolOutput());

    // A user change afterwards re-detects only what it touched: the saved delimiter stays.
    Find<QCheckBox>("chkHeader")->click();
    EXPECT_EQ(Find<QComboBox>("cbbDelimiter")->currentText(), "|");
    EXPECT_EQ(Shown(), (TPrinted{"names: [x] [y] [z]", {"1: [1] [2] [3]"}}));
}

TEST_F(OpenTxtDlgTest, BadFilesShowTheirMessageAndLeaveTheOptionsAlone) {
    const std::string good = Dir.File("good.csv");
    WriteFile(good, "a,b\n1,2\n");
    ChooseFile(good);
    // The change count after a good file; none of the bad files below may raise it.
    const int changes = Changes;

    WriteFile(Dir.File("empty.csv"), "");
    // The explicit length of 16 keeps the embedded zero bytes, which a conversion from a plain
    // literal would stop at.
    WriteFile(Dir.File("picture.png"), std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    const std::vector<std::pair<std::string, std::string>> cases{
        {Dir.File("missing.csv"), "File " + Dir.File("missing.csv") + " not exists."},
        {Dir.File("empty.csv"), "File " + Dir.File("empty.csv") + " is empty."},
        {Dir.File("picture.png"), "File " + Dir.File("picture.png") + " is not a text file."},
    };
    for (const auto& [file, message] : cases) {
        ChooseFile(file);
        EXPECT_EQ(Find<QLabel>("lblFileSize")->text().toStdString(), message);
        EXPECT_EQ(Find<QTableWidget>("grdRecords")->rowCount(), 0);
        EXPECT_EQ(Find<QPlainTextEdit>("edtFileData")->toPlainText(), "");
        EXPECT_EQ(Options.ParseOptions().FileName, good) << "the parse options keep the readable file";
    }
    // The records message keeps the text of the last bad file chosen.
    EXPECT_EQ(Find<QLabel>("lblRecordsMessage")->text().toStdString(),
              "File " + Dir.File("picture.png") + " is not a text file.");
    EXPECT_EQ(Changes, changes);

    // Next checks the field: missing and binary files keep the page, an empty file passes.
    QString shown;
    ChooseFile(Dir.File("missing.csv"));
    AnswerNextDialog(&shown);
    EXPECT_FALSE(Controller.Validate());
    EXPECT_EQ(shown.toStdString(), "File " + Dir.File("missing.csv") + " not exists.");
    ChooseFile(Dir.File("picture.png"));
    AnswerNextDialog(&shown);
    EXPECT_FALSE(Controller.Validate());
    EXPECT_EQ(shown.toStdString(), "File " + Dir.File("picture.png") + " is not a text file.");
    // An empty field fails with its own message.
    Find<QLineEdit>("edtDataFile")->clear();
    AnswerNextDialog(&shown);
    EXPECT_FALSE(Controller.Validate());
    EXPECT_EQ(shown, "select data file");
    ChooseFile(Dir.File("empty.csv"));
    // An empty file passes Next although the page reported it.
    EXPECT_TRUE(Controller.Validate());
}

TEST_F(OpenTxtDlgTest, SizeTextByMagnitude) {
    // Sizes below 1024 stay in bytes. 2048 is 2 KB, and 3145728 = 3 × 1048576 is 3 MB padded with
    // spaces. 5 << 32 = 21474836480 bytes stays in MB as 20480.
    EXPECT_EQ(TTxtFileChoiceView::SizeText(1023), "1023 Bytes");
    EXPECT_EQ(TTxtFileChoiceView::SizeText(2048), "2.000 KB");
    EXPECT_EQ(TTxtFileChoiceView::SizeText(3145728), "   3.000 MB");
    EXPECT_EQ(TTxtFileChoiceView::SizeText(5LL << 32), "20480.000 MB");
}

TEST_F(OpenTxtDlgTest, TheFolderWizardsFirstFilePageShowsTheFileItIsGivenAndDoesNotCheckIt) {
    // With the set role, the file field is disabled and the size label is hidden.
    Bind("TxtSet");
    auto* field = Find<QLineEdit>("edtDataFile");
    EXPECT_FALSE(field->isEnabled());
    EXPECT_FALSE(Find<QLabel>("lblFileSize")->isVisibleTo(Page.get()));

    const std::string file = Dir.File("first.csv");
    WriteFile(file, "id,name\n1,alpha\n");
    // The file is given by the controller rather than typed in, and it still fills the field, the
    // preview and the parse options.
    Controller.SetSourceDataFile(file);
    EXPECT_EQ(field->text().toStdString(), file);
    EXPECT_EQ(Shown(), (TPrinted{"names: [id] [name]", {"1: [1] [alpha]"}}));
    EXPECT_EQ(Options.ParseOptions().FileName, file);

    // The field is the folder's business: Next passes with it emptied.
    field->clear();
    EXPECT_TRUE(Controller.Validate());
}

} // namespace
} // namespace kestrin
