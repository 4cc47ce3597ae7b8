/*
 * Shows the about box: the program's window icon, or a standard computer icon when none is set,
 * then the product name with the build's processor, a version line and one line on what the
 * program does. VersionText turns the dotted KESTRIN_VERSION into the shown version line.
 */
#include "ui/forms/AboutDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QSysInfo>
#include <QVBoxLayout>

#ifndef KESTRIN_VERSION
// The fallback for builds that do not define the version.
#define KESTRIN_VERSION "0.0.0"
#endif

namespace kestrin {

QString TAboutDlg::VersionText() {
    // Pads the dotted version to four parts with "0". "1.4" becomes 1, 4, 0, 0, which reads
    // "Version 1.4 (Release 0 Build 0)". Parts after the fourth are never shown.
    QStringList parts = QString(KESTRIN_VERSION).split('.');
    while (parts.size() < 4) {
        parts << "0";
    }
    return tr("Version %1.%2 (Release %3 Build %4)").arg(parts[0], parts[1], parts[2], parts[3]);
}

TAboutDlg::TAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutDlg");
    setWindowTitle(tr("About Kestrin"));
    auto* icon = new QLabel(this);
    icon->setObjectName("imgIcon");
    // An application without a window icon would otherwise show an empty 48 by 48 square here.
    const QIcon appIcon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                              : QApplication::windowIcon();
    icon->setPixmap(appIcon.pixmap(48, 48));
    icon->setAccessibleName(tr("Kestrin icon"));
    // The processor the program was built for; the product name carries it in brackets.
    auto* product = new QLabel(tr("Kestrin (%1)").arg(QSysInfo::buildCpuArchitecture()), this);
    product->setObjectName("lblProduct");
    QFont font = product->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    product->setFont(font);
    auto* version = new QLabel(VersionText(), this);
    version->setObjectName("lblVersion");
    auto* purpose = new QLabel(tr("Loads delimited text files into PostgreSQL tables."), this);
    purpose->setObjectName("lblPurpose");
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->addWidget(product);
    text->addWidget(version);
    text->addWidget(purpose);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    // Fixes the box at its natural height and at least 380 pixels wide, so the user cannot resize
    // it.
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));
}

} // namespace kestrin
