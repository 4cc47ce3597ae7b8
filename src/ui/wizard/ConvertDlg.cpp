/*
 * Builds the conversion page's bottom bar: Next and Cancel are hidden, and Stop, Close, Save
 * Session and View are added, none of them auto-default. Each click runs its wizard event through
 * RunHandler. BeginConvert and EndConvert switch which buttons are enabled around a run.
 */
#include "ui/wizard/ConvertDlg.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace kestrin {

TConvertDlg::TConvertDlg(QWidget* parent) : TWizardDlg(parent) {
    setObjectName("ConvertDlg");
    btnNext->hide();
    btnCancel->hide();
    btnNext->setDefault(false);

    btnStop = new QPushButton(tr("Stop"), pnlBottom);
    btnStop->setObjectName("btnStop");
    // Stop is enabled only by BeginConvert; View starts disabled until EndConvert enables it.
    btnStop->setEnabled(false);
    btnClose = new QPushButton(tr("Close"), pnlBottom);
    btnClose->setObjectName("btnClose");
    btnClose->setToolTip(tr("Close wizard and see import results"));
    btnSaveConfig = new QPushButton(tr("Save Session"), pnlBottom);
    btnSaveConfig->setObjectName("btnSaveConfig");
    btnView = new QPushButton(tr("View"), pnlBottom);
    btnView->setObjectName("btnView");
    btnView->setEnabled(false);
    for (QPushButton* button : {btnStop, btnClose, btnSaveConfig, btnView}) {
        button->setAutoDefault(false);
        BottomLayout()->addWidget(button);
    }

    connect(btnStop, &QPushButton::clicked, this, [this] {
        RunHandler([this] {
            if (OnStopConvert) {
                OnStopConvert(this);
            }
            // StopRequested runs after the handler inside the same RunHandler call, so Close comes
            // back even while the run winds down.
            StopRequested();
        });
    });
    connect(btnSaveConfig, &QPushButton::clicked, this, [this] {
        if (OnSaveSession) {
            RunHandler([this] { OnSaveSession(this); });
        }
    });
    connect(btnView, &QPushButton::clicked, this, [this] {
        if (OnViewResult) {
            RunHandler([this] { OnViewResult(this); });
        }
    });
    connect(btnClose, &QPushButton::clicked, this, [this] {
        // With no OnCanClose handler the page closes; a handler keeps it open by setting canClose
        // to false.
        bool canClose = true;
        if (OnCanClose) {
            RunHandler([this, &canClose] { OnCanClose(this, canClose); });
        }
        if (canClose) {
            close();
        }
    });
}

void TConvertDlg::BeginConvert() {
    for (QPushButton* button : {btnBack, btnClose, btnSaveConfig, btnView}) {
        button->setEnabled(false);
    }
    btnStop->setEnabled(true);
}

void TConvertDlg::EndConvert() {
    for (QPushButton* button : {btnBack, btnClose, btnSaveConfig, btnView}) {
        button->setEnabled(true);
    }
    btnStop->setEnabled(false);
}

void TConvertDlg::StopRequested() {
    btnClose->setEnabled(true);
}

} // namespace kestrin
