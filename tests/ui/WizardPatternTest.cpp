// The page pattern on real widgets: packages find named controls, views mute their events while
// they are filled, controllers load, save, validate and pass changes upwards in their order.

#include "UiTestApp.h"
#include "session/DataConvertModel.h"
#include "support/TestSupport.h"
#include "ui/wizard/DataConvertController.h"
#include "ui/wizard/DataConvertView.h"
#include "ui/wizard/UIPackage.h"
#include "ui/wizard/WizardDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace kestrin {
namespace {

/// What happened, in order, across the objects of one test.
using TTrace = std::vector<std::string>;

// A model holding one string. File saving and loading do nothing, so tests never touch disk.
// SameAs compares only Value, with the other model taken through SameClass. Refreshes counts
// Refresh calls, so tests can check when the framework refreshes a model.
class TValueModel : public TDataConvertModel {
public:
    std::string Value;
    int Refreshes = 0;
    void SaveToFile(const std::string&, const std::string&) const override {}
    void LoadFromFile(const std::string&, const std::string&) override {}
    bool SameAs(const TDataConvertModel& other) const override {
        return SameClass<TValueModel>(other).Value == Value;
    }
    void Refresh() override { ++Refreshes; }
};

/// Two edit fields on one page: the parent's and the child's.
class TValuePackage : public TPartUIPackage {
public:
    // Both stay null until BindControls runs. FindControl looks controls up by object name, so the
    // page must hold QLineEdits named exactly "edtParent" and "edtChild", as the fixture's SetUp
    // builds them.
    QLineEdit* edtParent = nullptr;
    QLineEdit* edtChild = nullptr;
    void BindControls(QWidget& page) override {
        SetPage(page);
        edtParent = FindControl<QLineEdit>(page, "edtParent");
        edtChild = FindControl<QLineEdit>(page, "edtChild");
    }
};

class TEditView : public TDataConvertView {
public:
    // Registering the edit in the constructor is what lets the view mute and restore its change
    // event later. CheckInput reads the controller's InputOk through a reference, so a test can
    // flip the flag after the view exists and Validate sees the new value.
    TEditView(QLineEdit* edit, bool& inputOk) : Edit(edit), InputOk(inputOk) { RegisterEvent(edit); }
    bool CheckInput() override { return InputOk; }
    QLineEdit* Edit;
    bool& InputOk;
};

/// One level of controllers: edits one model through one field.
class TEditController : public TDataConvertController {
public:
    TEditController(std::string name, TTrace& trace) : Name(std::move(name)), Trace(trace) {}
    std::string Name;
    TTrace& Trace;
    bool InputOk = true;
    bool OptionsOk = true;
    bool FailLoad = false;
    // Kept only so InitUIForSubControllers can hand the package down. The base learns of the child
    // through AddSubController in Adopt.
    TDataConvertController* Child = nullptr;

    // Adopt must run before SetUIPackage so that the child is bound together with the parent.
    void Adopt(TDataConvertController& child) {
        Child = &child;
        AddSubController(child);
    }
    // The static_cast holds only after InitUI has set a TEditView as the view.
    QLineEdit* Edit() const { return static_cast<TEditView*>(View())->Edit; }

protected:
    // The name picks the field: "parent" binds edtParent, and any other name binds edtChild.
    void InitUI() override {
        auto& package = PackageAs<TValuePackage>();
        SetView(
            std::make_unique<TEditView>(Name == "parent" ? package.edtParent : package.edtChild, InputOk));
    }
    // Without this override, SetUIPackage throws for a controller that has sub-controllers, as
    // AControllerWithChildrenMustBindThem expects.
    void InitUIForSubControllers() override {
        if (Child != nullptr) {
            Child->SetUIPackage(UIPackage());
        }
    }
    void DoSaveSessionOptions() override {
        OptionsAs<TValueModel>().Value = Edit()->text().toStdString();
        Trace.push_back(Name + ".save");
    }
    // FailLoad makes the child throw "broken". The parent is then expected to report only "Can not
    // load session".
    void DoLoadSessionOptions() override {
        if (FailLoad) {
            throw std::runtime_error("broken");
        }
        // Muting keeps setText from firing the field's change handler. Without it, loading would
        // record saves and refresh the models, which the first test rules out.
        TMutedEvents muted(*View());
        Edit()->setText(QString::fromStdString(OptionsAs<TValueModel>().Value));
        Trace.push_back(Name + ".load");
    }
    bool CheckOptions() override {
        // Recording each call lets Validate's order and its early stop show up in the trace.
        Trace.push_back(Name + ".checkOptions");
        return OptionsOk;
    }
};

class WizardPatternTest : public test::TPrivateHomeTest {
protected:
    // The order matters. The edits are created and named before BindControls looks for them, Adopt
    // comes before SetUIPackage so the package reaches the child, and OnChange is set last.
    void SetUp() override {
        auto* layout = new QGridLayout(&Page);
        Page.setObjectName("TestPage");
        for (const char* name : {"edtParent", "edtChild"}) {
            auto* edit = new QLineEdit(&Page);
            edit->setObjectName(name);
            layout->addWidget(edit);
        }
        Page.show();
        Package.BindControls(Page);
        Parent.Adopt(Child);
        Parent.SetOptions(&ParentModel);
        Child.SetOptions(&ChildModel);
        Parent.SetUIPackage(&Package);
        // Records both model values at the moment the top hears of a change. "cx/p" therefore
        // proves that both saves ran before the notice.
        Parent.OnChange = [this](TObject*) {
            Trace.push_back("top.change:" + ChildModel.Value + "/" + ParentModel.Value);
        };
    }

    // Members are destroyed in reverse order, so the application, declared first, outlives every
    // widget below it. Trace is declared before the controllers that hold a reference to it.
    const std::unique_ptr<QApplication> App = test::MakeTestApplication(); // before the widgets
    TTrace Trace;
    QWidget Page;
    TValuePackage Package;
    TValueModel ParentModel;
    TValueModel ChildModel;
    TEditController Parent{"parent", Trace};
    TEditController Child{"child", Trace};
};

TEST_F(WizardPatternTest, FillingFromOptionsRaisesNoChangeAndAUserChangeClimbsAfterEverySave) {
    ParentModel.Value = "p";
    ChildModel.Value = "c";
    // Expected order: the parent loads its own field, then the child loads. No model is refreshed,
    // because both loads are muted.
    Parent.LoadSessionOptions();
    EXPECT_EQ(Trace, (TTrace{"parent.load", "child.load"})) << "own options first, then the children";
    EXPECT_EQ(Package.edtChild->text(), "c");
    EXPECT_EQ(ParentModel.Refreshes + ChildModel.Refreshes, 0);

    // The user types into the child's field: the child saves, the parent saves, then the top hears.
    Trace.clear();
    // The key appends "x" to the loaded "c". The child saves "cx", the parent saves its unchanged
    // "p", and the top then records "cx/p". Each model is refreshed once.
    QTest::keyClick(Package.edtChild, Qt::Key_X);
    EXPECT_EQ(Trace, (TTrace{"child.save", "parent.save", "top.change:cx/p"}));
    EXPECT_EQ(ChildModel.Refreshes, 1);
    EXPECT_EQ(ParentModel.Refreshes, 1);

    // Saving runs the children first; ApplyChanges passes on a change without a sender.
    Trace.clear();
    Parent.ApplyChanges();
    EXPECT_EQ(Trace, (TTrace{"child.save", "parent.save", "top.change:cx/p"}));
}

TEST_F(WizardPatternTest, DisabledEventsAreParkedUnderTheirKeys) {
    auto* view = Child.View();
    // The key is formed from the edit's object name plus the event name.
    EXPECT_EQ(view->EventKeys(), std::vector<std::string>{"edtChild.OnChange"});
    view->DisableEvents();
    // A second DisableEvents must not overwrite the parked handler with the already-empty one.
    // Otherwise EnableEvents would restore nothing and "loud" would go unheard.
    view->DisableEvents(); // twice keeps the parked handlers
    Package.edtChild->setText("quiet");
    EXPECT_TRUE(Trace.empty());
    view->EnableEvents();
    Package.edtChild->setText("loud");
    // "loud/" is empty after the slash because nothing was loaded, so the parent saved its empty
    // field.
    EXPECT_EQ(Trace, (TTrace{"child.save", "parent.save", "top.change:loud/"}));

    // A mute that is already on stays on after a nested scope.
    Trace.clear();
    view->DisableEvents();
    { TMutedEvents inner(*view); }
    Package.edtChild->setText("still quiet");
    EXPECT_TRUE(Trace.empty());
    view->EnableEvents();
}

TEST_F(WizardPatternTest, ValidateStopsAtTheFirstFailingCheck) {
    struct TCase {
        bool ParentInput, ParentOptions, ChildInput, ChildOptions, Result;
        TTrace Checks;
    };
    // Field order per case: parent input, parent options, child input, child options, expected
    // result, expected checks. The rows show the order parent view, parent options, child view,
    // child options. For example, a failing child input still follows "parent.checkOptions" but
    // stops before "child.checkOptions".
    const std::vector<TCase> cases{
        {true, true, true, true, true, {"parent.checkOptions", "child.checkOptions"}},
        {false, true, true, true, false, {}}, // the view's check fails: nothing else is asked
        {true, false, true, true, false, {"parent.checkOptions"}},
        {true, true, false, true, false, {"parent.checkOptions"}},
        {true, true, true, false, false, {"parent.checkOptions", "child.checkOptions"}},
    };
    for (const auto& c : cases) {
        Trace.clear();
        Parent.InputOk = c.ParentInput;
        Parent.OptionsOk = c.ParentOptions;
        Child.InputOk = c.ChildInput;
        Child.OptionsOk = c.ChildOptions;
        EXPECT_EQ(Parent.Validate(), c.Result);
        EXPECT_EQ(Trace, c.Checks);
    }
}

TEST_F(WizardPatternTest, ErrorsOfLoadingAreLoggedAndReportedAsOne) {
    Child.FailLoad = true;
    try {
        Parent.LoadSessionOptions();
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Can not load session");
    }
}

// Two failure modes of FindControl. A control with the right name but the wrong class gives a cast
// error naming the real class. With no control of that name, the error names the page by its
// object name, "OpenTxtDlg".
TEST(WizardPackageTest, ControlsAreFoundByNameAndKind) {
    const auto app = test::MakeTestApplication();
    QWidget page;
    page.setObjectName("OpenTxtDlg");
    auto* combo = new QComboBox(&page);
    combo->setObjectName("edtParent");
    TValuePackage package;
    try {
        package.BindControls(page);
        FAIL() << "bound";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Cast Error: QWidget to QLineEdit, Real type: QComboBox");
    }
    combo->setObjectName("cbbOther");
    try {
        package.BindControls(page);
        FAIL() << "bound";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Can not find 'edtParent' in 'OpenTxtDlg'");
    }
}

TEST(WizardPackageTest, AControllerWithChildrenMustBindThem) {
    const auto app = test::MakeTestApplication();
    // It adds a child but does not override InitUIForSubControllers. The error is expected to name
    // the class.
    class TLazyParent : public TDataConvertController {
    public:
        explicit TLazyParent(TDataConvertController& child) { AddSubController(child); }
    };
    TDataConvertController child;
    TLazyParent parent(child);
    TPartUIPackage package;
    try {
        parent.SetUIPackage(&package);
        FAIL() << "bound";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Should inherited InitUIForSubControllers for TLazyParent");
    }
}

TEST(WizardDlgTest, PageLayoutAndEvents) {
    const auto app = test::MakeTestApplication();
    TWizardDlg page;
    EXPECT_EQ(page.size(), QSize(624, 442));
    EXPECT_TRUE(page.btnNext->isDefault());
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(page.wimg1->width(), 137);

    std::vector<std::string> events;
    page.OnPageBack = [&](TWizardDlg* sender) { events.push_back(sender == &page ? "back" : "?"); };
    page.OnPageNext = [&](TWizardDlg*) { events.push_back("next"); };
    page.OnPageClose = [&](TWizardDlg*) { events.push_back("close"); };
    // Back, Next and Cancel each fire their own handler. Cancel also hides the page, and Escape
    // and close() each fire OnPageClose again, giving three "close" entries.
    QTest::mouseClick(page.btnBack, Qt::LeftButton);
    QTest::mouseClick(page.btnNext, Qt::LeftButton);
    QTest::mouseClick(page.btnCancel, Qt::LeftButton);
    EXPECT_FALSE(page.isVisible());
    page.show();
    QTest::keyClick(&page, Qt::Key_Escape);
    page.show();
    page.close();
    EXPECT_EQ(events, (std::vector<std::string>{"back", "next", "close", "close", "close"}));

    // An error inside a handler ends the handler and is shown; the page stays.
    page.show();
    page.OnPageNext = [](TWizardDlg*) { throw std::runtime_error("Please select a file."); };
    QString shown;
    // The timer is queued before the click. It fires inside the modal loop of the message box the
    // failing handler opens, reads the box's text and accepts it, so the click returns.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    QTest::mouseClick(page.btnNext, Qt::LeftButton);
    EXPECT_EQ(shown, "Please select a file.");
    EXPECT_TRUE(page.isVisible());
}

} // namespace
} // namespace kestrin
