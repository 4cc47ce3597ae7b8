// The window tests' application object, and answers to the modal windows their widgets open.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>
#include <memory>

namespace kestrin::test {

/// A QApplication for widgets under test, or nothing when one runs already. The caller owns it and
/// must drop it before the program ends (a fixture member declared before its widgets, or a suite
/// member reset in TearDownTestSuite): a static one would die after Qt's own globals.
inline std::unique_ptr<QApplication> MakeTestApplication() {
    if (QApplication::instance() != nullptr) {
        return nullptr;
    }
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

/// Answers the next modal window from the event loop: hands it to `answer` once it is up.
inline void AnswerNextModal(std::function<void(QWidget&)> answer) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            answer(*modal);
        }
    });
    timer->start();
}

} // namespace kestrin::test
