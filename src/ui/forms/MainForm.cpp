#include "ui/forms/MainForm.h"

#include <QLabel>

namespace kestrin {

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName("MainForm");
    setWindowTitle("Kestrin");
    resize(1024, 700);
    auto* welcome = new QLabel(tr("Load delimited text files into PostgreSQL tables."), this);
    welcome->setAlignment(Qt::AlignCenter);
    setCentralWidget(welcome); // the window takes ownership
}

} // namespace kestrin
