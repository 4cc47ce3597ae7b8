/*
 * Keeps a QTabBar and a QMdiArea in step by giving each child window a tag taken from FNextTag.
 * The tag is stored both as the window's ChildTagProperty and as its tab's data. Lookups in either
 * direction scan for the tag, so shifting tab indices do not break the link. Tab selection is
 * forwarded to the frame and frame activation to the tab. QSignalBlocker around programmatic tab
 * changes keeps the two handlers from echoing each other.
 */
#include "ui/MDIPager.h"

#include "ui/forms/TabRenameDlg.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QStyle>
#include <QTabBar>
#include <exception>

namespace kestrin {

namespace {
const char* const SupportAddress = "the Kestrin maintainers";
} // namespace

// Both menu items act on FMenuTabIndex, which ShowTabMenu sets on right-click. The tab bar stays
// hidden until the first child is added.
TMDIPager::TMDIPager(QMdiArea& frame, QTabBar& tabs)
    : FFrame(frame), FTabs(&tabs), FTabMenu(new QMenu(&tabs)) {
    FTabMenu->setObjectName("pmTab");
    auto* closeItem = FTabMenu->addAction(tr("Close"));
    closeItem->setObjectName("miTabClose");
    auto* renameItem = FTabMenu->addAction(tr("Rename"));
    renameItem->setObjectName("miTabRename");
    connect(closeItem, &QAction::triggered, this, [this] { CloseTab(FMenuTabIndex); });
    connect(renameItem, &QAction::triggered, this, [this] { RenameTab(FMenuTabIndex); });

    tabs.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&tabs, &QTabBar::customContextMenuRequested, this, &TMDIPager::ShowTabMenu);
    connect(&tabs, &QTabBar::currentChanged, this, &TMDIPager::TabActivated);
    connect(&FFrame, &QMdiArea::subWindowActivated, this, &TMDIPager::WindowActivated);
    tabs.setVisible(false);
}

TMDIPager::~TMDIPager() = default;

QWidget* TMDIPager::AddChild(const TChildCreator& create, const QString& caption) {
    QWidget* content = nullptr;
    try {
        // A std::exception from the creator is handled like a null result: the error box is shown
        // and nothing is added.
        content = create();
    } catch (const std::exception&) {
        content = nullptr;
    }
    if (content == nullptr) {
        QMessageBox::critical(FFrame.window(), tr("System Error"),
                              tr("Form create error, please send mail to %1!").arg(SupportAddress));
        return nullptr;
    }
    // Tags start at 1 and only grow, so a closed window's tag is never handed out again.
    const quintptr tag = FNextTag++;
    QMdiSubWindow* window = FFrame.addSubWindow(content); // the frame owns the window
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setProperty(ChildTagProperty, QVariant::fromValue(tag));
    window->setWindowTitle(caption);
    window->setAccessibleName(caption);
    window->setWindowIcon(content->windowIcon().isNull()
                              ? window->style()->standardIcon(QStyle::SP_FileDialogDetailedView)
                              : content->windowIcon());
    // With WA_DeleteOnClose the window is deleted however it gets closed, so this removes its tab
    // in every case.
    connect(window, &QObject::destroyed, this, [this, tag] { ChildDestroyed(tag); });

    // Blocked so that adding and selecting the tab does not run TabActivated before the window is
    // maximised and activated below.
    const QSignalBlocker block(FTabs.data());
    const int index = FTabs->addTab(caption);
    FTabs->setTabData(index, QVariant::fromValue(tag));
    FTabs->setCurrentIndex(index);
    FTabs->setVisible(true);
    window->showMaximized();
    FFrame.setActiveSubWindow(window);
    return content;
}

int TMDIPager::TabOfTag(quintptr tag) const {
    for (int i = 0; i < FTabs->count(); ++i) {
        if (FTabs->tabData(i).value<quintptr>() == tag) {
            return i;
        }
    }
    return -1;
}

QMdiSubWindow* TMDIPager::PageWindow(int index) const {
    if (!FTabs || index < 0 || index >= FTabs->count()) {
        return nullptr;
    }
    const quintptr tag = FTabs->tabData(index).value<quintptr>();
    for (QMdiSubWindow* window : FFrame.subWindowList()) {
        if (window->property(ChildTagProperty).value<quintptr>() == tag) {
            return window;
        }
    }
    return nullptr;
}

void TMDIPager::CloseTab(int index) {
    QMdiSubWindow* window = PageWindow(index);
    if (window == nullptr) {
        return;
    }
    const quintptr tag = window->property(ChildTagProperty).value<quintptr>();
    // The window itself goes later (deferred delete); its tab goes as soon as it agreed to close.
    if (window->close()) {
        // A window that refuses to close keeps its tab. When the deferred delete later emits
        // destroyed, ChildDestroyed finds no tab for the tag and returns early.
        ChildDestroyed(tag);
    }
}

void TMDIPager::ChildDestroyed(quintptr tag) {
    if (!FTabs) {
        return;
    }
    const int index = TabOfTag(tag);
    if (index < 0) {
        return;
    }
    {
        const QSignalBlocker block(FTabs.data());
        // Removed under a signal block so currentChanged does not activate some neighbour. The
        // choice is made below: closing tab 0 of three leaves two tabs and activates index 1.
        FTabs->removeTab(index);
    }
    if (FTabs->count() == 0) {
        FTabs->setVisible(false);
        return;
    }
    // The tab before the closed one, or the last tab when the first was closed.
    ActivatePage(index > 0 ? index - 1 : FTabs->count() - 1);
}

void TMDIPager::ActivatePage(int index) {
    if (!FTabs || index < 0 || index >= FTabs->count()) {
        return;
    }
    // setCurrentIndex emits currentChanged only when the index changes, so the equal case calls
    // TabActivated directly.
    if (FTabs->currentIndex() != index) {
        FTabs->setCurrentIndex(index); // brings its window up through TabActivated
    } else {
        TabActivated(index);
    }
}

void TMDIPager::TabActivated(int index) {
    if (QMdiSubWindow* window = PageWindow(index)) {
        FFrame.setActiveSubWindow(window);
        window->raise();
    }
}

void TMDIPager::WindowActivated(QMdiSubWindow* window) {
    if (window == nullptr || !FTabs) {
        return;
    }
    const int index = TabOfTag(window->property(ChildTagProperty).value<quintptr>());
    // Blocked because this window is already active, so TabActivated has nothing to do.
    if (index >= 0 && FTabs->currentIndex() != index) {
        const QSignalBlocker block(FTabs.data());
        FTabs->setCurrentIndex(index);
    }
}

void TMDIPager::ShowTabMenu(const QPoint& pos) {
    const int index = FTabs->tabAt(pos);
    if (index < 0) {
        return;
    }
    // Stored before the menu pops up, because its actions run later, after the click.
    FMenuTabIndex = index;
    ActivatePage(index);
    FTabMenu->popup(FTabs->mapToGlobal(pos));
}

bool TMDIPager::RenameTab(int index) {
    if (!FTabs || index < 0 || index >= FTabs->count()) {
        return false;
    }
    if (!FRenameDlg) {
        FRenameDlg = std::make_unique<TTabRenameDlg>(FFrame.window());
    }
    FRenameDlg->SetCurrentName(FTabs->tabText(index));
    if (FRenameDlg->exec() != QDialog::Accepted) {
        return false;
    }
    return SetTabName(index, FRenameDlg->NewName());
}

bool TMDIPager::SetTabName(int index, const QString& name) {
    if (name.trimmed().isEmpty()) {
        return false;
    }
    // The index is not range-checked here, so callers must pass one below the tab count.
    FTabs->setTabText(index, name);
    if (QMdiSubWindow* window = PageWindow(index)) {
        window->setWindowTitle(name);
        window->setAccessibleName(name);
    }
    return true;
}

void TMDIPager::CloseAll() {
    // Walks from the last tab down because each successful close removes its tab and shifts the
    // indices above it.
    for (int i = PageCount() - 1; i >= 0; --i) {
        CloseTab(i);
    }
}

int TMDIPager::PageCount() const {
    // Zero once the tab bar has been deleted, which the QPointer detects.
    return FTabs ? FTabs->count() : 0;
}

} // namespace kestrin
