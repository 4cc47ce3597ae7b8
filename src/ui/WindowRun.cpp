#include "ui/WindowRun.h"

#include "app/ErrorReport.h"
#include "app/Ferrolt.h"
#include "app/Log.h"
#include "platform/CommandLine.h"
#include "ui/ScreenshotRun.h"
#include "ui/forms/ErrorReportForm.h"
#include "ui/forms/MainForm.h"
#include "ui/forms/PostgresLogonForm.h"
#include "ui/wizard/WizardRegistry.h"

#include <QApplication>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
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

bool HasEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

/// Whether Qt can be expected to find a display: an X or Wayland display is named, or the Qt
/// platform chosen by QT_QPA_PLATFORM needs none (offscreen, vnc, ...).
bool DisplayAvailable() {
    if (HasEnv("DISPLAY") || HasEnv("WAYLAND_DISPLAY")) {
        return true;
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || *platform == '\0') {
        return false;
    }
    const std::string name = std::string(platform).substr(0, std::string(platform).find(':'));
    return name != "xcb" && name.rfind("wayland", 0) != 0;
}

constexpr const char* NoDisplayMessage =
    "No display to open the window on: give parameters (session=... logfile=...) to run without a window.";

QtMessageHandler PreviousMessageHandler = nullptr;

/// While the window system is being reached, a fatal Qt message (no usable display) ends the
/// program with one line and exit code 1 instead of an abort with a core dump.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (PreviousMessageHandler != nullptr) {
            PreviousMessageHandler(type, context, message);
        }
        return;
    }
    std::fprintf(stderr, "%s\n", NoDisplayMessage);
    std::fflush(stderr);
    try {
        Global().Error(std::string(NoDisplayMessage) + " " + message.toStdString());
    } catch (...) {
        // Standard error has the message.
    }
    std::_Exit(1);
}

void RunWindow(TFerrolt& app) {
    if (!DisplayAvailable()) {
        throw std::runtime_error(NoDisplayMessage);
    }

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

    PreviousMessageHandler = qInstallMessageHandler(&StartupMessageHandler);
    TKestrinApplication qtApp(argc, argv.data(), app);
    qInstallMessageHandler(PreviousMessageHandler);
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
    // An import runs on a worker thread and may report from there: the window opens on its own
    // thread.
    if (QThread::currentThread() != QApplication::instance()->thread()) {
        QMetaObject::invokeMethod(
            QApplication::instance(),
            [text = QString::fromStdString(message)] { TErrorReportForm::ShowReport(text); },
            Qt::QueuedConnection);
        return;
    }
    TErrorReportForm::ShowReport(QString::fromStdString(message));
}

} // namespace

void InstallWindowRun() {
    TFerrolt::SetGuiRunner(&RunWindow);
    SetErrorReportHandler(&ShowReportWindow);
    TPostgresLogonForm::Register();
    RegisterWizardClasses();
}

} // namespace kestrin
