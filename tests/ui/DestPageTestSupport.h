#pragma once
// Helpers of the destination-page and create-table tests: a QApplication for the suite, the test
// database behind the application's destination factories, and answers to modal windows.

#include "UiTestApp.h"
#include "session/DestTestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

namespace kestrin::test {

/// Answers the next message box with OK; the returned text is filled in when it came (the title
/// of the window when it was no message box, which is then closed).
inline std::shared_ptr<QString> AnswerMessage() {
    auto text = std::make_shared<QString>();
    AnswerNextModal([text](QWidget& modal) {
        if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
            *text = box->text();
            box->button(QMessageBox::Ok)->click();
        } else {
            *text = "<" + modal.windowTitle() + ">";
            modal.close();
        }
    });
    return text;
}

/// A window test against the test database with the application's destination factories set.
class TDestWindowTest : public TDestDatabaseTest {
protected:
    static void SetUpTestSuite() { App = MakeTestApplication(); }
    static void TearDownTestSuite() { App.reset(); }

    static inline std::unique_ptr<QApplication> App;
};

} // namespace kestrin::test
