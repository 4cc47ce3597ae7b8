/*
 * Shows a small dialog for choosing whether the import source is a file or a URL. A six-button
 * format group is built but kept hidden. Execute and OpenDialog both clear Confirmed and hide that
 * group before showing the dialog. Only the OK button's handler sets Confirmed before accepting,
 * so any other way of closing leaves it false. The radio buttons keep their checked state between
 * showings, and SourceStoreType reads that state.
 */
#include "ui/forms/SelectSourceFileTypeDlg.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kestrin {

TSelectSourceFileTypeDlg::TSelectSourceFileTypeDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("SelectSourceFileTypeDlg");
    setWindowTitle(tr("Select Convert Type"));

    auto* frame = new QFrame(this);
    frame->setObjectName("pnlSourceType");
    frame->setFrameShape(QFrame::StyledPanel);
    auto* title = new QLabel(tr("Source Type"), frame);
    title->setObjectName("lblSourceType");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    rgFrom = new QGroupBox(tr("From"), frame);
    rgFrom->setObjectName("rgFrom");
    rbFile = new QRadioButton(tr("File"), rgFrom);
    rbFile->setObjectName("rbFile");
    rbFile->setChecked(true);
    rbUrl = new QRadioButton(tr("Url"), rgFrom);
    rbUrl->setObjectName("rbUrl");
    auto* from = new QGridLayout(rgFrom);
    from->addWidget(rbFile, 0, 0);
    from->addWidget(rbUrl, 0, 1);

    rgFormat = new QGroupBox(tr("Format"), frame);
    rgFormat->setObjectName("rgFormat");
    auto* format = new QGridLayout(rgFormat);
    int i = 0;
    // Each format button goes to row i / 3, column i % 3, so "Excel" (i = 3) lands at row 1,
    // column 0. Only the first button, "TXT", starts checked.
    for (const char* item : {"TXT", "CSV", "TSV", "Excel", "XML", "JSON"}) {
        auto* button = new QRadioButton(tr(item), rgFormat);
        button->setObjectName(QString("rbFormat") + item);
        button->setChecked(i == 0);
        format->addWidget(button, i / 3, i % 3);
        ++i;
    }
    rgFormat->hide();

    auto* inner = new QVBoxLayout(frame);
    inner->addWidget(title);
    inner->addWidget(rgFrom);
    inner->addWidget(rgFormat);

    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    // Confirmed is set before accept() so that Execute reads true once exec() returns. Escape or
    // the close box skip this handler and leave it false.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        Confirmed = true;
        accept();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    layout->addLayout(buttons);
    resize(320, sizeHint().height());
}

void TSelectSourceFileTypeDlg::OpenDialog() {
    Confirmed = false;
    rgFormat->hide();
    // The format group was just hidden, so the dialog is resized to fit what is still visible.
    adjustSize();
    open();
}

bool TSelectSourceFileTypeDlg::Execute() {
    Confirmed = false;
    rgFormat->hide();
    adjustSize();
    exec();
    return Confirmed;
}

std::string TSelectSourceFileTypeDlg::SourceStoreType() const {
    // Whenever rbUrl is not checked, the result is "File".
    return rbUrl->isChecked() ? "Url" : "File";
}

} // namespace kestrin
