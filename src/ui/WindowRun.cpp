#include "ui/WindowRun.h"

#include "app/ErrorReport.h"
#include "app/Ferrolt.h"
#include "app/Log.h"
#include "platform/CommandLine.h"
#include "ui/ScreenshotRun.h"
#include "ui/forms/ErrorReportForm.h"
#include "ui/forms/MainForm.h"

#include <QApplication>
#include <exception>
#include <string>
#include <vector>

namespace kestrin {

namespace {

/// Hands every exception that escapes an event handler to the application object.
class TKestrinApplication : public QApplication {
public:
    TKestrinApplication(int& argc, char** argv, TApp& app) : QApplication(argc, argv), FApp(app) {}

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            FApp.AppException(e.what());
        } catch (...) {
            FApp.AppException("Unknown exception.");
        }
        return false;
    }

private:
    TApp& FApp;
};

void RunWindow(TFerrolt& app) {
    // QApplication keeps references to argc and argv for its whole life.
    static std::vector<std::string> args;
    static std::vector<char*> argv;
    static int argc = 0;
    args = {ProgramFilePath()};
    argv.clear();
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    argc = static_cast<int>(args.size());

    TKestrinApplication qtApp(argc, argv.data(), app);
    QApplication::setApplicationName("Kestrin");
    QApplication::setApplicationDisplayName("Kestrin");
    TMainForm mainForm;
    StartScreenshotRun(mainForm);
    mainForm.show();
    QApplication::exec();
}

void ShowReportWindow(const std::string& message) {
    if (QApplication::instance() == nullptr) {
        Global().Error(message);
        return;
    }
    TErrorReportForm::ShowReport(QString::fromStdString(message));
}

} // namespace

void InstallWindowRun() {
    TFerrolt::SetGuiRunner(&RunWindow);
    SetErrorReportHandler(&ShowReportWindow);
}

} // namespace kestrin
