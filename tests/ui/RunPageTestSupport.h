#pragma once
// The summary and conversion pages driven without a wizard: sessions written as files and loaded
// through the engine (see ExecutorTestSupport.h), the page's packages and controllers bound by
// hand, and the answers to the message boxes the pages show.

#include "UiTestApp.h"
#include "session/ExecutorTestSupport.h"
#include "ui/wizard/WizardRegistry.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

namespace kestrin::test {

/// Answers the next message box with OK; the returned text is filled in when it came.
inline std::shared_ptr<QString> AnswerMessage() {
    auto text = std::make_shared<QString>();
    AnswerNextModal([text](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        if (box == nullptr) {
            *text = "<not a message box: " + modal.windowTitle() + ">";
            modal.close();
            return;
        }
        *text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    return text;
}

/// A session database test with the window's application object and the run pages registered.
class RunPageTest : public ExecutorTest {
protected:
    static void SetUpTestSuite() { App = test::MakeTestApplication(); }
    static void TearDownTestSuite() { App.reset(); }
    static inline std::unique_ptr<QApplication> App;

    void SetUp() override {
        ExecutorTest::SetUp();
        RegisterRunPages();
    }
};

} // namespace kestrin::test
