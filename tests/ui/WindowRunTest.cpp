#include "ui/WindowRun.h"

#include "app/Kestrin.h"
#include "platform/CommandLine.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

namespace kestrin {
namespace {

QString gSeenCaption;
bool gSeenVisible = false;

// Runs inside the QApplication constructor of the window run: once the message loop is up, look
// for the main window by its caption and close the program.
void WatchStartup() {
    QTimer::singleShot(0, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMainWindow*>(widget) && widget->windowTitle() == "Kestrin") {
                gSeenCaption = widget->windowTitle();
                gSeenVisible = widget->isVisible();
            }
        }
        QApplication::quit();
    });
}

class WindowRunTest : public test::TPrivateHomeTest {};

TEST_F(WindowRunTest, NoParameterOpensTheMainWindow) {
    InstallWindowRun();
    qAddPreRoutine(&WatchStartup);
    SetCommandLineParams("/usr/bin/kestrin", {});
    TKestrin::Instance().Run();
    EXPECT_EQ(gSeenCaption, "Kestrin");
    EXPECT_TRUE(gSeenVisible);
}

} // namespace
} // namespace kestrin
