#pragma once
// The tab strip over the child-window frame: one tab per child window, tied to it by a shared tag.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTabBar;
class QWidget;

namespace kestrin {

class TTabRenameDlg;

/// Keeps the tabs of `pgcChild` and the child windows of the frame in step: adding, closing,
/// renaming and activating either side updates the other.
class TMDIPager : public QObject {
    Q_OBJECT
public:
    /// Builds a child window's content; the pager hands it to the frame.
    using TChildCreator = std::function<QWidget*()>;

    TMDIPager(QMdiArea& frame, QTabBar& tabs);
    ~TMDIPager() override;

    /// Creates a child window with `create`, maximised, with a tab captioned `caption`; null (after
    /// the "System Error" message) when creating it fails.
    QWidget* AddChild(const TChildCreator& create, const QString& caption);
    /// Closes the window of the tab at `index`.
    void CloseTab(int index);
    /// Asks for a new caption of the tab at `index` ("Rename Tab Name"); true when it changed.
    bool RenameTab(int index);
    /// Sets the caption of the tab at `index` and of its window, unless the trimmed name is empty.
    bool SetTabName(int index, const QString& name);
    void ActivatePage(int index);
    /// Closes every child window, the last first.
    void CloseAll();
    int PageCount() const;
    /// The child window of the tab at `index` (null when there is none).
    QMdiSubWindow* PageWindow(int index) const;

    /// The tab strip's context menu ("Close", "Rename").
    QMenu* TabMenu() const { return FTabMenu; }

private:
    void ChildDestroyed(quintptr tag);
    void TabActivated(int index);
    void WindowActivated(QMdiSubWindow* window);
    void ShowTabMenu(const QPoint& pos);
    int TabOfTag(quintptr tag) const;

    QMdiArea& FFrame;
    QPointer<QTabBar> FTabs;
    QMenu* FTabMenu;
    std::unique_ptr<TTabRenameDlg> FRenameDlg;
    /// The tab last right-clicked: the one "Close" and "Rename" act on.
    int FMenuTabIndex = -1;
    quintptr FNextTag = 1;
};

/// The tag property of a child window (the same value is the tab's data).
inline constexpr const char* ChildTagProperty = "kestrinTag";

} // namespace kestrin
