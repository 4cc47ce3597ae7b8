#pragma once
// Small stand-in pages, packages and controllers registered under the names the session factory
// builds, so that the wizard framework can be driven on its own. Each records what it is asked in
// one trace. Unregister() removes them and puts the program's own registrations back.

#include "pgaccess/RttiUtil.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/FolderChoiceOptions.h"
#include "textsource/FileSourceOptions.h"
#include "ui/wizard/ConvertDlg.h"
#include "ui/wizard/DataConvertController.h"
#include "ui/wizard/SummaryDlg.h"
#include "ui/wizard/UrlSourcePage.h"
#include "ui/wizard/WizardDlg.h"
#include "ui/wizard/WizardRegistry.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <string>
#include <vector>

namespace kestrin::test {

inline std::vector<std::string>& WizardTrace() {
    static std::vector<std::string> trace;
    return trace;
}

/// A page with one edit field called `field` (none when empty) and a message label.
class TStandInPage : public TWizardDlg, public TSessionRoleParams {
public:
    // With a null field the page has no edit and Edit stays null. The label is always added and
    // named "lblMessage", because TStandInEditView::CheckInput finds it by that name. The layout
    // puts the edit in row 0, the label in row 1, and the URL page's second field in row 2.
    explicit TStandInPage(const char* name, const char* field = nullptr) {
        setObjectName(name);
        if (field != nullptr) {
            Edit = new QLineEdit(pnlWork);
            Edit->setObjectName(field);
            WorkLayout()->addWidget(Edit, 0, 0);
        }
        lblMessage = new QLabel(pnlWork);
        lblMessage->setObjectName("lblMessage");
        WorkLayout()->addWidget(lblMessage, 1, 0);
    }
    void SetRoleParams(const std::string& itemType, const std::string& option) override {
        ItemType = itemType;
        Option = option;
    }
    QLineEdit* Edit = nullptr;
    QLabel* lblMessage;
    std::string ItemType;
    std::string Option;
};

class TStandInTxtPage : public TStandInPage {
public:
    // Each page's object name equals the name it is registered under. Its field name matches the
    // package that binds it: "edtDataFile" is DataFileField.
    TStandInTxtPage() : TStandInPage("OpenTxtDlg", "edtDataFile") {}
};
class TStandInFolderPage : public TStandInPage {
public:
    TStandInFolderPage() : TStandInPage("OpenFolderDlg", "edtDataFolder") {}
};
class TStandInTablePage : public TStandInPage {
public:
    // "edtTable" is bound by no package, because TableDestUIPackage is the empty
    // TStandInPartPackage.
    TStandInTablePage() : TStandInPage("SetTableDlg", "edtTable") {}
};
class TStandInSummaryPage : public TSummaryDlg {
public:
    TStandInSummaryPage() { setObjectName("PreviewSummaryDlg"); }
};
// OutputDlg and OutputAllDlg are both registered with this one class.
class TStandInOutputPage : public TConvertDlg {
public:
    TStandInOutputPage() { setObjectName("OutputDlg"); }
};

class TStandInUrlPage : public TStandInPage, public TUrlSourcePage {
public:
    // The base creates the "edtUrl" field as Edit, so Url() and SetUrlAndFile always have it.
    TStandInUrlPage() : TStandInPage("OpenUrlDlg", "edtUrl") {
        SaveTo = new QLineEdit(pnlWork);
        SaveTo->setObjectName("edtSaveToFileName");
        WorkLayout()->addWidget(SaveTo, 2, 0);
    }
    void SetSourceType(const std::string& sourceType) override { SourceType = sourceType; }
    // Complete starts false, so until a test sets it, each call fails and leaves the retry message
    // on the page.
    bool DownloadCompleted() override {
        if (!Complete) {
            lblMessage->setText("Download not complete, please try again.");
        }
        return Complete;
    }
    std::string Url() const override { return Edit->text().toStdString(); }
    std::string SaveToFileName() const override { return SaveTo->text().toStdString(); }
    void SetUrlAndFile(const std::string& url, const std::string& fileName) override {
        Edit->setText(QString::fromStdString(url));
        SaveTo->setText(QString::fromStdString(fileName));
    }
    QLineEdit* SaveTo;
    std::string SourceType;
    bool Complete = false;
};

/// Binds the one edit field `Field` of its page.
template <const char* Field> class TStandInEditPackage : public TPartUIPackage {
public:
    void BindControls(QWidget& page) override {
        SetPage(page);
        Edit = FindControl<QLineEdit>(page, Field);
    }
    QLineEdit* Edit = nullptr;
};
inline constexpr char DataFileField[] = "edtDataFile";
inline constexpr char DataFolderField[] = "edtDataFolder";
using TStandInTxtPackage = TStandInEditPackage<DataFileField>;
using TStandInFolderPackage = TStandInEditPackage<DataFolderField>;
class TStandInPartPackage : public TPartUIPackage {};

class TStandInEditView : public TDataConvertView {
public:
    explicit TStandInEditView(QLineEdit* edit) : Edit(edit) { RegisterEvent(edit); }
    /// An empty field fails, with a message on the page.
    bool CheckInput() override {
        // Text made only of whitespace counts as empty.
        if (!Edit->text().trimmed().isEmpty()) {
            return true;
        }
        // The label is searched from the edit's top-level window, which holds one only when it is
        // a TStandInPage. The same message appears for the folder field.
        Edit->window()->findChild<QLabel*>("lblMessage")->setText("Please select a data file.");
        return false;
    }
    QLineEdit* Edit;
};

/// The text source: the data file field <-> the source file and its file choice.
class TStandInTxtController : public TDataConvertController {
public:
    void SetSourceDataFile(const std::string& fileName) override {
        // The call is recorded before the view check, so tests see it even when no page is bound
        // to this controller.
        WizardTrace().push_back("txt.SetSourceDataFile");
        if (View() == nullptr) {
            return; // no page shows the file
        }
        Edit()->setText(QString::fromStdString(fileName));
    }

protected:
    QLineEdit* Edit() const { return static_cast<TStandInEditView*>(View())->Edit; }
    void InitUI() override {
        SetView(std::make_unique<TStandInEditView>(PackageAs<TStandInTxtPackage>().Edit));
    }
    void DoSaveSessionOptions() override {
        if (View() == nullptr) {
            return;
        }
        auto& source = OptionsAs<TTxtSourceOptions>();
        source.SetSourceFile(Edit()->text().toStdString());
        // The file choice copies SourceFile only after SetSourceFile has stored the new name,
        // keeping the two equal.
        source.FileChoice().FileName = source.SourceFile;
    }
    void DoLoadSessionOptions() override {
        if (View() == nullptr) {
            return;
        }
        // Muted so that filling the field does not fire a save back into the options.
        TMutedEvents muted(*View());
        Edit()->setText(QString::fromStdString(OptionsAs<TTxtSourceOptions>().GetSourceFile()));
    }
};

/// The folder choice: the folder field <-> DataFolder.
class TStandInFolderController : public TDataConvertController {
protected:
    QLineEdit* Edit() const { return static_cast<TStandInEditView*>(View())->Edit; }
    void InitUI() override {
        SetView(std::make_unique<TStandInEditView>(PackageAs<TStandInFolderPackage>().Edit));
    }
    // Unlike the text controller, this one does not check View() before use, so it needs its page
    // bound first.
    void DoSaveSessionOptions() override {
        OptionsAs<TFolderChoiceOptions>().DataFolder = Edit()->text().toStdString();
    }
    void DoLoadSessionOptions() override {
        TMutedEvents muted(*View());
        Edit()->setText(QString::fromStdString(OptionsAs<TFolderChoiceOptions>().DataFolder));
    }
};

/// Records every wizard reaction under its name.
class TRecordingController : public TDataConvertController {
public:
    explicit TRecordingController(std::string name) : Name(std::move(name)) {}
    std::string Name;
    void SourceChanged() override { Note("SourceChanged"); }
    void DestChanged() override { Note("DestChanged"); }
    void MappingChanged() override { Note("MappingChanged"); }
    void ShowResult() override { Note("ShowResult"); }
    // The finished callback runs at once, inside Execute. The caller's continuation therefore runs
    // before Execute returns, in the same trace.
    void Execute(const std::function<void()>& finished) override {
        Note("Execute");
        finished();
    }
    void Stop() override { Note("Stop"); }

protected:
    void DoSaveSessionOptions() override { Note("Save"); }
    void DoLoadSessionOptions() override { Note("Load"); }
    void Note(const std::string& what) { WizardTrace().push_back(Name + "." + what); }
};
// The parameter must not be called Name: the base's member of that name would hide it.
template <const char* RecorderName> class TNamedRecorder : public TRecordingController {
public:
    TNamedRecorder() : TRecordingController(RecorderName) {}
};
// Named arrays serve as recorder names for the same reason as the field names. Both execute
// controllers use ExecuteName, so their entries both read "execute.…".
inline constexpr char DestName[] = "dest";
inline constexpr char FieldMapName[] = "fieldmap";
inline constexpr char PreviewName[] = "preview";
inline constexpr char RowsName[] = "rows";
inline constexpr char ExecuteName[] = "execute";
inline constexpr char MiscName[] = "misc";

/// The names the stand-ins are registered under.
inline std::vector<std::string> StandInNames() {
    return {"OpenTxtDlg",
            "OpenFolderDlg",
            "SetTableDlg",
            "PreviewSummaryDlg",
            "OutputDlg",
            "OutputAllDlg",
            "OpenUrlDlg",
            "TxtSourceUIPackage",
            "FolderChoiceUIPackage",
            "TableDestUIPackage",
            "FieldMapUIPackage",
            "GridPreviewUIPackage",
            "ConvertRowsSelectUIPackage",
            "ConvertExecuteUIPackage",
            "NItemConvertExecuteUIPackage",
            "ConvertMiscUIPackage",
            "TxtSourceController",
            "FolderChoiceController",
            "TableDestController",
            "TableFieldMapController",
            "GridPreviewController",
            "ConvertRowsSelectController",
            "ConvertSessionExecuteController",
            "NItemConvertSessionExecuteController",
            "ConvertMiscController"};
}

/// Registers the framework's classes and the stand-ins for every page group's classes.
inline void RegisterStandIns() {
    RegisterWizardClasses();
    RegisterWizardClass<TStandInTxtPage>("OpenTxtDlg");
    RegisterWizardClass<TStandInFolderPage>("OpenFolderDlg");
    RegisterWizardClass<TStandInTablePage>("SetTableDlg");
    RegisterWizardClass<TStandInSummaryPage>("PreviewSummaryDlg");
    RegisterWizardClass<TStandInOutputPage>("OutputDlg");
    RegisterWizardClass<TStandInOutputPage>("OutputAllDlg");
    RegisterWizardClass<TStandInUrlPage>("OpenUrlDlg");
    RegisterWizardClass<TStandInTxtPackage>("TxtSourceUIPackage");
    RegisterWizardClass<TStandInFolderPackage>("FolderChoiceUIPackage");
    for (const char* name :
         {"TableDestUIPackage", "FieldMapUIPackage", "GridPreviewUIPackage", "ConvertRowsSelectUIPackage",
          "ConvertExecuteUIPackage", "NItemConvertExecuteUIPackage", "ConvertMiscUIPackage"}) {
        // These seven package names get the empty package, so their pages need no named controls.
        RegisterWizardClass<TStandInPartPackage>(name);
    }
    RegisterWizardClass<TStandInTxtController>("TxtSourceController");
    RegisterWizardClass<TStandInFolderController>("FolderChoiceController");
    RegisterWizardClass<TNamedRecorder<DestName>>("TableDestController");
    RegisterWizardClass<TNamedRecorder<FieldMapName>>("TableFieldMapController");
    RegisterWizardClass<TNamedRecorder<PreviewName>>("GridPreviewController");
    RegisterWizardClass<TNamedRecorder<RowsName>>("ConvertRowsSelectController");
    RegisterWizardClass<TNamedRecorder<ExecuteName>>("ConvertSessionExecuteController");
    RegisterWizardClass<TNamedRecorder<ExecuteName>>("NItemConvertSessionExecuteController");
    RegisterWizardClass<TNamedRecorder<MiscName>>("ConvertMiscController");
    WizardTrace().clear();
}

/// Removes the stand-ins; the program's own classes (where there are any) come back.
inline void UnregisterStandIns() {
    for (const auto& name : StandInNames()) {
        // The short name is turned into the qualified name the registry keys on.
        // RegisterWizardClasses then registers the framework's classes again.
        TRttiUtil::UnregisterClass(TConvertSessionObjectFactory::QualifiedClassName(name));
    }
    RegisterWizardClasses();
}

} // namespace kestrin::test
