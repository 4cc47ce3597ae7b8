/*
 * Runs the error limit and log file fields of a run and copies them to and from the session's misc
 * options. InitUI connects the log field's text changes to CheckLogFile before filling in the
 * default. From then on every text change, whether from setup, loading options or clearing after a
 * failure, checks that the file can be opened for appending.
 */
#include "ui/pages/ConvertMiscController.h"

#include "app/UserFolders.h"
#include "session/ConvertOptions.h"
#include "ui/pages/ConvertMiscUIPackage.h"

#include <QDate>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kestrin {

TConvertMiscController::~TConvertMiscController() {
    // Drops the connection so the lambda, which captures this, can't run after the controller is
    // gone.
    QObject::disconnect(FLogFileChanged);
}

TConvertMiscUIPackage& TConvertMiscController::Package() const {
    return PackageAs<TConvertMiscUIPackage>();
}

QString TConvertMiscController::DefaultLogFile() {
    // The date is eight digits, year then month then day, so each day gets its own log file name.
    return QString::fromStdString(GetUserDataFolder("Kestrin")) + QDate::currentDate().toString("yyyyMMdd") +
           ".log";
}

void TConvertMiscController::InitUI() {
    QLineEdit* logFile = Package().edtLogFile;
    logFile->setReadOnly(true);
    // Any earlier connection is dropped first, so calling InitUI again doesn't run the check twice
    // per change.
    QObject::disconnect(FLogFileChanged);
    FLogFileChanged = QObject::connect(logFile, &QLineEdit::textChanged, logFile, [this] { CheckLogFile(); });
    // Set after connecting, so the default file is checked, and created if missing, as soon as the
    // page is set up.
    logFile->setText(DefaultLogFile());
}

void TConvertMiscController::CheckLogFile() {
    QLineEdit* field = Package().edtLogFile;
    const std::string name = field->text().toStdString();
    // Clearing the field after a failure changes the text again and lands here; the early return
    // stops that second check.
    if (name.empty()) {
        return;
    }
    // Opened for appending: a missing file is created, an existing one keeps its lines.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    const std::string message =
        "Can not create log file \"" + name + "\": " + std::strerror(errno) + ", please select another file.";
    field->clear();
    QMessageBox::warning(field->window(), field->window()->windowTitle(), QString::fromStdString(message));
}

void TConvertMiscController::DoSaveSessionOptions() {
    auto& options = OptionsAs<TConvertMiscOptions>();
    options.ErrorsToAllow = Package().edtErrorsToAllow->value();
    options.LogFile = Package().edtLogFile->text().toStdString();
}

void TConvertMiscController::DoLoadSessionOptions() {
    const auto& options = OptionsAs<TConvertMiscOptions>();
    Package().edtErrorsToAllow->setValue(options.ErrorsToAllow);
    // This text change also runs CheckLogFile, so a loaded log file is checked as well.
    Package().edtLogFile->setText(QString::fromStdString(options.LogFile));
}

} // namespace kestrin
