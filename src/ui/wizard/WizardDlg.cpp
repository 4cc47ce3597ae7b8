/*
 * Builds the common page window: a horizontal splitter with the step list on the left. On the
 * right, a vertical splitter holds the work grid above a fixed-height Back/Next/Cancel bar. The
 * buttons only call the page's event callbacks, each through RunHandler, so a thrown
 * std::exception becomes an error box. Escape and Cancel both end in close(), and closeEvent sets
 * the result to Rejected and raises OnPageClose. The window is centred on the primary screen the
 * first time it is shown.
 */
#include "ui/wizard/WizardDlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>
#include <exception>

namespace kestrin {

namespace {
// This is the default window size that resize applies at the end of the constructor.
constexpr int ClientWidth = 624;
constexpr int ClientHeight = 442;
constexpr int StepListWidth = 137;
} // namespace

TWizardStepList::TWizardStepList(QWidget* parent) : QFrame(parent), FLayout(new QVBoxLayout(this)) {
    setObjectName("wimg1");
    setAccessibleName(tr("Steps"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setFocusPolicy(Qt::NoFocus);
    FLayout->setContentsMargins(8, 12, 8, 12);
    FLayout->setSpacing(10);
    FLayout->addStretch(1);
}

void TWizardStepList::SetSteps(const std::vector<std::pair<QString, QString>>& steps, int selected) {
    FSteps = steps;
    FSelected = selected;
    // The entries' labels belong to this frame, their layouts to FLayout: both go.
    qDeleteAll(findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly));
    while (FLayout->count() > 0) {
        // This removes every layout item, including the constructor's stretch and the old entry
        // layouts; deleting an entry layout does not touch its labels, which are already gone.
        delete FLayout->takeAt(0);
    }
    for (int i = 0; i < static_cast<int>(steps.size()); ++i) {
        // A selected index outside the list, such as -1, leaves every entry unhighlighted.
        const bool own = i == selected;
        auto* caption = new QLabel(steps[i].first, this);
        caption->setObjectName(QString("lblStep%1").arg(i));
        caption->setWordWrap(true);
        QFont font = caption->font();
        font.setBold(own);
        caption->setFont(font);
        caption->setForegroundRole(own ? QPalette::Text : QPalette::PlaceholderText);
        auto* comment = new QLabel(steps[i].second, this);
        comment->setObjectName(QString("lblStepComment%1").arg(i));
        comment->setWordWrap(true);
        comment->setIndent(10);
        QFont small = comment->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        small.setBold(own);
        comment->setFont(small);
        comment->setForegroundRole(own ? QPalette::Text : QPalette::PlaceholderText);
        auto* entry = new QVBoxLayout;
        entry->setSpacing(2);
        entry->addWidget(caption);
        entry->addWidget(comment);
        FLayout->addLayout(entry);
    }
    // Only a trailing stretch is added back, so the entries sit at the top of the frame.
    FLayout->addStretch(1);
}

TWizardDlg::TWizardDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("WizardDlg");
    setSizeGripEnabled(true);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName("splLeft");
    split->setChildrenCollapsible(false);
    outer->addWidget(split);

    wimg1 = new TWizardStepList(split);
    // Narrower, the step captions would be cut; a wide page makes the window wider instead.
    wimg1->setMinimumWidth(StepListWidth);
    split->addWidget(wimg1);

    auto* right = new QSplitter(Qt::Vertical, split);
    right->setObjectName("splBottom");
    right->setChildrenCollapsible(false);
    split->addWidget(right);

    pnlWork = new QWidget(right);
    pnlWork->setObjectName("pnlWork");
    FWorkLayout = new QGridLayout(pnlWork);
    FWorkLayout->setContentsMargins(12, 12, 12, 8);
    right->addWidget(pnlWork);

    pnlBottom = new QWidget(right);
    pnlBottom->setObjectName("pnlBottom");
    FBottomLayout = new QHBoxLayout(pnlBottom);
    FBottomLayout->setContentsMargins(12, 6, 12, 8);
    btnBack = new QPushButton(tr("Back"), pnlBottom);
    btnBack->setObjectName("btnBack");
    // Next is the only default button, so Enter on the page triggers Next, not Back or Cancel.
    btnBack->setAutoDefault(false);
    btnNext = new QPushButton(tr("Next"), pnlBottom);
    btnNext->setObjectName("btnNext");
    btnNext->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), pnlBottom);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setAutoDefault(false);
    FBottomLayout->addWidget(btnBack);
    FBottomLayout->addStretch(1);
    FBottomLayout->addWidget(btnNext);
    FBottomLayout->addWidget(btnCancel);
    // The bar is fixed at its natural height so the vertical splitter cannot resize it; only the
    // work area grows.
    pnlBottom->setFixedHeight(pnlBottom->sizeHint().height());
    right->addWidget(pnlBottom);
    right->setStretchFactor(0, 1);
    right->setStretchFactor(1, 0);

    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // The initial split gives 137 pixels to the steps and the remaining 487 of the 624 to the
    // page.
    split->setSizes({StepListWidth, ClientWidth - StepListWidth});

    connect(btnBack, &QPushButton::clicked, this, [this] {
        // With no handler the button does nothing. A handler that throws leaves the page open and
        // shows an error box.
        if (OnPageBack) {
            RunHandler([this] { OnPageBack(this); });
        }
    });
    connect(btnNext, &QPushButton::clicked, this, [this] {
        if (OnPageNext) {
            RunHandler([this] { OnPageNext(this); });
        }
    });
    // Cancel closes rather than rejects, so it takes the same path through closeEvent as the close
    // box.
    connect(btnCancel, &QPushButton::clicked, this, [this] { close(); });
    resize(ClientWidth, ClientHeight);
}

TWizardDlg::~TWizardDlg() = default;

void TWizardDlg::RunHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        // Only std::exception is caught here, and its what() text becomes the message of the box.
        QMessageBox::critical(this, tr("Error"), QString::fromStdString(e.what()));
    }
}

void TWizardDlg::reject() {
    // Escape goes through close() and so through closeEvent, the same as every other way of
    // closing.
    close();
}

void TWizardDlg::closeEvent(QCloseEvent* event) {
    // QDialog's own handling would reject(), which closes again; the page just goes.
    event->accept();
    // Every close reports Rejected, whatever closed the window.
    setResult(QDialog::Rejected);
    if (OnPageClose) {
        RunHandler([this] { OnPageClose(this); });
    }
}

void TWizardDlg::showEvent(QShowEvent* event) {
    // The window is centred only on its first show, so a page the user has moved keeps its place
    // when it is shown again.
    if (!FCentred) {
        FCentred = true;
        // Without a primary screen the window keeps its current position.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QDialog::showEvent(event);
}

} // namespace kestrin
