#pragma once

#include "ui/DialogFactory.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QMdiArea;
class QMenu;
class QTabBar;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace kestrin {

class TDBConvertFormManager;
class TDBDictionary;
class TDBFacade;
class TDBObjectFactory;
class TDBObjectView;
class TConvertSessionObjectFactory;
class TConvertWizard;
class TSelectSourceFileTypeDlg;
class TSessionManager;

/// Holds the form manager; the program offers no workspace commands of its own.
class TWorkspace {
public:
    explicit TWorkspace(TDBConvertFormManager& manager) : FormManager(manager) {}
    TDBConvertFormManager& FormManager;
};

/// The program's main window: logon and logoff, the database tree at the left, query windows in
/// the frame at the right, and the menus that reach the wizards and the support dialogs.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    /// Replaces the logon dialog step of `actLogon`: logs on and answers whether connected.
    using TLogonRunner = std::function<bool()>;

    /// Works on the application's target (PostgreSQL) object factory.
    explicit TMainForm(QWidget* parent = nullptr);
    /// Works on `factory` (borrowed).
    explicit TMainForm(TDBObjectFactory& factory, QWidget* parent = nullptr);
    ~TMainForm() override;

    /// The logon then runs `runner` after dropping the old connection, instead of the dialog.
    void SetLogonRunner(TLogonRunner runner) { FLogonRunner = std::move(runner); }

    TDBObjectFactory& Factory() const { return FFactory; }
    TDBConvertFormManager& FormManager() const { return *FFormManager; }
    TDBObjectView& DBObjectView() const { return *FDBObjectView; }
    TDialogFactory& DialogFactory() const { return *FDialogFactory; }
    /// The wizards then work with these (borrowed) instead of the application's.
    void SetSessionServices(TConvertSessionObjectFactory* factory, TSessionManager* manager) {
        FSessionFactory = factory;
        FSessionManager = manager;
    }
    /// The "Select Convert Type" dialog of "Import From File".
    TSelectSourceFileTypeDlg& SelectSourceFileTypeDlg() const { return *FSelectTypeDlg; }
    /// Loads a session file (.ldr or .ldm) into the matching wizard and shows it; returns when
    /// the wizard is closed.
    void LoadSessionInWizard(const std::string& fileName);

    /// The actions of the logon, logoff and import commands, by the names the menus use.
    QAction* actLogon;
    QAction* actLogoff;
    QAction* actQuery;
    QAction* actOpenSql;
    QAction* actOpen1To1Session;
    QAction* actOpenNTo1Session;
    QAction* act1To1;
    QAction* actNTo1;
    QAction* actCreateBatchFile;
    QAction* actExit;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateClientArea();
    void SetLoggedOn(bool loggedOn);

    void Logon();
    void Logoff();
    void ViewTableData();
    void OpenSql();
    void NotAvailable(const QString& what);
    /// The window's session services, else the application's; null when neither is there.
    TSessionManager* SessionManager() const;
    void CreateBatchFile();
    void Start1To1Wizard();
    void StartNTo1Wizard();
    void OpenSessionFile(bool folder);
    /// Builds a wizard with `make`, runs `show` on it, then comes to the front again; a wizard
    /// that cannot be built (a page missing from this build, a bad session file) is reported.
    void RunWizard(const std::function<std::unique_ptr<TConvertWizard>(TConvertSessionObjectFactory&,
                                                                       TSessionManager&)>& make,
                   const std::function<void(TConvertWizard&)>& show);
    void ShowDatabaseInformation();
    void ShowSettings();
    void ShowLog();
    void OpenExceptionFile();
    void OpenHelp();
    void FillWindowMenu();
    void TileChildren(Qt::Orientation orientation);
    QAction* NewAction(const char* name, const QString& caption, const QString& hint);
    TDialogFactory::TStartActions StartActions() const;

    TDBObjectFactory& FFactory;
    std::unique_ptr<TDialogFactory> FDialogFactory;
    std::unique_ptr<TDBFacade> FDBFacade;
    std::unique_ptr<TDBConvertFormManager> FFormManager;
    std::unique_ptr<TWorkspace> FWorkspace;
    std::unique_ptr<TDBObjectView> FDBObjectView;
    TDBDictionary* FDBDictionary = nullptr;
    TLogonRunner FLogonRunner;
    bool FFirstShown = false;
    TConvertSessionObjectFactory* FSessionFactory = nullptr;
    TSessionManager* FSessionManager = nullptr;
    TSelectSourceFileTypeDlg* FSelectTypeDlg = nullptr;

    QWidget* pnlBg = nullptr;
    QWidget* pnlSchema = nullptr;
    QLabel* lblSchema = nullptr;
    QComboBox* cbbSchema = nullptr;
    QTreeWidget* tvDB = nullptr;
    QTabBar* pgcChild = nullptr;
    QMdiArea* FFrame = nullptr;
    QMenu* pmTree = nullptr;
    QMenu* FWindowMenu = nullptr;
    QToolButton* btnSession = nullptr;
    QToolButton* btnImport = nullptr;
    QToolButton* btnQuery = nullptr;
    QToolButton* btnTaskList = nullptr;
    QAction* FAbout = nullptr;
};

} // namespace kestrin
