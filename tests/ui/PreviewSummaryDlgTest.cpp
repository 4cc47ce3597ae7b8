// The summary page: the row selection, the errors to allow and the dated log file, and the preview
// of the source rows under their target columns.

#include "ui/pages/PreviewSummaryDlg.h"

#include "app/UserFolders.h"
#include "session/ConvertOptions.h"
#include "session/DestSetOptions.h"
#include "session/SourceSetOptions.h"
#include "ui/RunPageTestSupport.h"
#include "ui/pages/ConvertMiscController.h"
#include "ui/pages/ConvertMiscUIPackage.h"
#include "ui/pages/ConvertRowsSelectController.h"
#include "ui/pages/ConvertRowsSelectUIPackage.h"
#include "ui/pages/GridPreviewController.h"
#include "ui/pages/GridPreviewUIPackage.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

namespace kestrin {
namespace {

using namespace kestrin::test;

// The fixture inherits RunPageTest, whose suite set-up makes the QApplication the widgets need and
// whose SetUp registers the run pages. The two structs below each bind one controller to a page by
// hand.
class PreviewSummaryDlgTest : public RunPageTest {
protected:
    /// The rows-select controller of `page` on the session's options, as a wizard binds it.
    struct TRowsSelect {
        // Package is declared before Controller, so it is built first and destroyed last. The
        // controller, which is given a pointer to it, never outlives it.
        TConvertRowsSelectUIPackage Package;
        TConvertRowsSelectController Controller;
        // Counts OnChange calls. The first test expects one per user edit, and none while saved
        // options are loaded back into the widgets.
        int Changes = 0;
        // Controls are bound before the package is handed to the controller, so the controller
        // finds real widgets. OnChange is attached last, so the counter only sees what happens
        // after binding.
        TRowsSelect(TPreviewSummaryDlg& page, TConvertSession& session) {
            Package.BindControls(page);
            Controller.SetOptions(&session.RowsSelectOptions());
            Controller.SetUIPackage(&Package);
            Controller.OnChange = [this](TObject*) { ++Changes; };
        }
    };
    // Binds the controller for the log file and the number of errors to allow. It has no change
    // counter, because no test here checks changes on this part.
    struct TMisc {
        TConvertMiscUIPackage Package;
        TConvertMiscController Controller;
        TMisc(TPreviewSummaryDlg& page, TConvertSession& session) {
            Package.BindControls(page);
            Controller.SetOptions(&session.MiscOptions());
            Controller.SetUIPackage(&Package);
        }
    };
};

// Choosing "Part" shows the row-count and skip fields and their label, and each of the three edits
// raises one change. "All" hides the fields and clears the count. A session saved while on "Part"
// reopens on a fresh page without raising any change.
TEST_F(PreviewSummaryDlgTest, PartShowsItsFieldsAndIsSavedAndLoadedAgain) {
    WriteFile(Dir.File("a.csv"), Csv(1, 3));
    auto session = Load(SingleSession(Dir.File("a.csv")));
    TPreviewSummaryDlg page;
    // isVisible() is true only once the widget and all its ancestors are shown. Without show()
    // even "Part" would report hidden fields.
    page.show();
    TRowsSelect rows(page, *session);
    auto& package = rows.Package;
    // Checks all three "Part" widgets at once, since the count, the skip field and its label are
    // shown together.
    const auto partShown = [&] {
        return package.edtConvertRows->isVisible() && package.edtSkipRows->isVisible() &&
               package.lblSkipRows->isVisible();
    };
    // A new session starts on "All" with every "Part" widget hidden.
    EXPECT_EQ(package.cbbConvertRows->currentText(), "All");
    EXPECT_FALSE(package.edtConvertRows->isVisible() || package.edtSkipRows->isVisible() ||
                 package.lblSkipRows->isVisible());

    package.cbbConvertRows->setCurrentText("Part");
    EXPECT_TRUE(partShown());
    package.edtConvertRows->setValue(100);
    package.edtSkipRows->setValue(5);
    EXPECT_EQ(session->RowsSelectOptions().LoadRowsType, "Part");
    EXPECT_EQ(session->RowsSelectOptions().LoadRows, 100);
    EXPECT_EQ(session->RowsSelectOptions().SkipRows, 5);
    // The three changes are the switch to "Part", the count of 100 and the skip of 5, one each.
    EXPECT_EQ(rows.Changes, 3);
    // Saved before switching back to "All", so the file keeps LoadRows 100 even though the live
    // session is then reset to 0.
    session->SaveToFile(Dir.File("part.ldr"));

    // "All" hides the fields and keeps no row count.
    package.cbbConvertRows->setCurrentText("All");
    EXPECT_FALSE(package.edtConvertRows->isVisible());
    EXPECT_EQ(session->RowsSelectOptions().LoadRows, 0);

    // The saved session reopens on a new page with "Part" and both numbers, and loading it is no
    // change of the user's.
    auto reloaded = Load(Dir.File("part.ldr"));
    // A second page and controller, so the restored values can only come from the reloaded file
    // and not from the first page's widgets.
    TPreviewSummaryDlg again;
    again.show();
    TRowsSelect loaded(again, *reloaded);
    // LoadSessionOptions copies the options into the widgets. Changes staying at 0 shows this path
    // does not fire OnChange.
    loaded.Controller.LoadSessionOptions();
    EXPECT_EQ(loaded.Package.cbbConvertRows->currentText(), "Part");
    EXPECT_TRUE(loaded.Package.edtConvertRows->isVisible() && loaded.Package.lblSkipRows->isVisible());
    EXPECT_EQ(loaded.Package.edtConvertRows->value(), 100);
    EXPECT_EQ(loaded.Package.edtSkipRows->value(), 5);
    EXPECT_EQ(loaded.Changes, 0);
}

// The expected name is the user data folder, then today's date as eight digits (year, month, day),
// then ".log". Two wizards on one day therefore share one file.
TEST_F(PreviewSummaryDlgTest, LogFileIsDatedAndKeepsItsContent) {
    WriteFile(Dir.File("a.csv"), Csv(1, 3));
    auto session = Load(SingleSession(Dir.File("a.csv")));
    const std::string expected =
        GetUserDataFolder("Kestrin") + QDate::currentDate().toString("yyyyMMdd").toStdString() + ".log";
    TPreviewSummaryDlg page;
    // The page is never shown here, because only the field's text and read-only state are checked,
    // and neither depends on visibility.
    TMisc misc(page, *session);
    EXPECT_EQ(misc.Package.edtLogFile->text().toStdString(), expected);
    EXPECT_TRUE(misc.Package.edtLogFile->isReadOnly());
    // Right after binding, the dated file is expected to read back empty.
    EXPECT_EQ(ReadFile(expected), "");
    misc.Package.edtErrorsToAllow->setValue(7);
    // Copies the widgets into the session's MiscOptions. The errors-to-allow value reaches the
    // session only through this call.
    misc.Controller.SaveSessionOptions();
    EXPECT_EQ(session->MiscOptions().LogFile, expected);
    EXPECT_EQ(session->MiscOptions().ErrorsToAllow, 7);

    // A second wizard on the same day names the same file and leaves what it holds.
    WriteFile(expected, "earlier run\n");
    TPreviewSummaryDlg second;
    TMisc secondMisc(second, *session);
    EXPECT_EQ(secondMisc.Package.edtLogFile->text().toStdString(), expected);
    EXPECT_EQ(ReadFile(expected), "earlier run\n");

    // A log file that cannot be made is refused with its reason and the field is emptied.
    session->MiscOptions().LogFile = Dir.File("no such folder/run.log");
    // Armed before the call that raises the modal box. The returned pointer is filled in only when
    // the box actually appears.
    const auto message = AnswerMessage();
    secondMisc.Controller.LoadSessionOptions();
    EXPECT_EQ(*message,
              QString::fromStdString("Can not create log file \"" + Dir.File("no such folder/run.log") +
                                     "\": No such file or directory, please select another file."));
    // After the refusal the field is left empty rather than keeping the bad path.
    EXPECT_TRUE(secondMisc.Package.edtLogFile->text().isEmpty());
}

// The file has three source columns, and the session reads two of them into the fields id and
// label. The grid still holds every source column. Headers show the target field for each read
// column, and columns that are not read have an empty header and are hidden.
TEST_F(PreviewSummaryDlgTest, PreviewShowsTargetColumnsAndHidesTheOthers) {
    Exec("CREATE TABLE " + Table("t2") + " (id integer, label text)");
    // A 300-character value makes its column wider than MaxColumnWidth, so the cap can be checked.
    const std::string longName(300, 'w');
    WriteFile(Dir.File("a.csv"), "id,name,extra\n1,short,x\n2," + longName + ",y\n");
    const std::string path = Dir.File("preview.ldr");
    // The session is written by hand in its INI-like form with CRLF line ends.
    // SelectedColumnNames=id|name and DestFields=id###|label### pair the first two CSV columns
    // with id and label, in that order.
    WriteFile(path, "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" +
                        Dir.File("a.csv") +
                        "\r\nSourceDelimiter=,\r\nSourceQuotedBy=\"\r\nSourceHeader=-1\r\nColumns=1|2\r\n"
                        "SelectedColumnNames=id|name\r\nDestSchema=" +
                        Schema + "\r\nDestTable=t2\r\nLoadType=0\r\nDestFields=id###|label###\r\n");
    auto session = Load(path);
    TSourceOptions& source = session->SourceSetOptions().SourceOptions();
    TDestOptions& dest = session->DestSetOptions().DestOptions();
    // OriginColumnNames lists every header of the file, including "extra", which is not read.
    ASSERT_EQ(source.OriginColumnNames, (std::vector<std::string>{"id", "name", "extra"}));

    TPreviewSummaryDlg page;
    TGridPreviewUIPackage package;
    package.BindControls(page);
    TGridPreviewController preview;
    preview.SetSourceDestOptions(&source, &dest);
    preview.SetUIPackage(&package);
    preview.LoadSessionOptions();

    QTableWidget& grid = *package.grdPreview;
    const auto headers = [&] {
        QStringList texts;
        for (int c = 0; c < grid.columnCount(); ++c) {
            texts << (grid.horizontalHeaderItem(c) ? grid.horizontalHeaderItem(c)->text() : "<none>");
        }
        return texts;
    };
    // Two data rows. The CSV header line is not a grid row.
    ASSERT_EQ(grid.rowCount(), 2);
    // Column 0 pairs with id and column 1 with label. "extra" is not selected, so its header is
    // empty.
    EXPECT_EQ(headers(), (QStringList{"id", "label", ""}));
    // Row headers count from 1: the second row (index 1) shows "2".
    EXPECT_EQ(grid.verticalHeaderItem(1)->text(), "2");
    EXPECT_EQ(grid.item(1, 1)->text().toStdString(), longName);
    // An unmapped column still holds its values; it is only hidden.
    EXPECT_EQ(grid.item(0, 2)->text(), "x");
    EXPECT_FALSE(grid.isColumnHidden(0) || grid.isColumnHidden(1));
    EXPECT_TRUE(grid.isColumnHidden(2));
    // The 300-character cell is capped at MaxColumnWidth, while the short id column stays narrower
    // than the cap.
    EXPECT_EQ(grid.columnWidth(1), TGridPreviewController::MaxColumnWidth);
    EXPECT_LT(grid.columnWidth(0), TGridPreviewController::MaxColumnWidth);

    // A new mapping: the third source column goes to "label" and the second is no longer read.
    source.SelectedColumnIndexes = {0, 2};
    // Re-applies the new selection to the existing grid. Afterwards the header and the hidden
    // state follow the third column instead of the second.
    preview.MappingChanged();
    EXPECT_EQ(headers(), (QStringList{"id", "", "label"}));
    EXPECT_TRUE(grid.isColumnHidden(1));
    EXPECT_FALSE(grid.isColumnHidden(2));
}

} // namespace
} // namespace kestrin
