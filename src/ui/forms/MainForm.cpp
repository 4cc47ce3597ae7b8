/*
 * Main window of a program that imports files into a target database. The left pane holds a schema
 * combo above a database object tree; the right pane holds a tab bar over an MDI area of query
 * windows, both driven by a form manager. The actions built in CreateActions are shared by the
 * menus, the toolbar, the tree's context menu and the start dialog, and SetLoggedOn enables or
 * disables them as a group. Logon connects through the facade or an injected runner, loads the
 * dictionary and fills the tree; Logoff undoes that. Wizards and session files all go through
 * RunWizard, which looks for a session factory and manager first on the window, then on the
 * application object.
 */
#include "ui/forms/MainForm.h"

#include "app/App.h"
#include "app/DBConvertApp.h"
#include "app/DebugHelper.h"
#include "app/UserFolders.h"
#include "ddl/TableCreator.h"
#include "pgaccess/DBDictionary.h"
#include "pgaccess/DBFacade.h"
#include "pgaccess/DBObjectFactory.h"
#include "platform/CommandLine.h"
#include "session/ConvertOptions.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/SessionManager.h"
#include "ui/FormManager.h"
#include "ui/MDIPager.h"
#include "ui/forms/DBObjectView.h"
#include "ui/forms/LogonBatchFileCreateDlg.h"
#include "ui/forms/OptionsDlg.h"
#include "ui/forms/SelectSourceFileTypeDlg.h"
#include "ui/forms/SqlForm.h"
#include "ui/forms/TaskListForm.h"
#include "ui/forms/TextViewDlg.h"
#include "ui/wizard/1To1Wizard.h"
#include "ui/wizard/NTo1Wizard.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>

namespace kestrin {

namespace {

// Caption set after Logoff; the constructor sets a plain "Kestrin" title instead, even though the
// window starts logged off.
const char* const NotLoggedOnCaption = "Kestrin -- Not Logged On";

// Throws when the application has no destination factory, so the default constructor fails before
// any widget is built.
TDBObjectFactory& ApplicationTargetFactory() {
    TDBObjectFactory* factory = TDBConvertApp::DBConvertApp().DestDBObjectFactory;
    if (factory == nullptr) {
        throw std::runtime_error("The program has no target database.");
    }
    return *factory;
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

/// The program's name as the per-user folders know it.
std::string ProgramName() {
    // Falls back to a fixed name whenever TApp::Instance throws.
    try {
        return TApp::Instance().ExeName;
    } catch (const std::exception&) {
        return "kestrin";
    }
}

} // namespace

// Delegates with the application's destination factory; see ApplicationTargetFactory for what
// happens when there is none.
TMainForm::TMainForm(QWidget* parent) : TMainForm(ApplicationTargetFactory(), parent) {}

TMainForm::TMainForm(TDBObjectFactory& factory, QWidget* parent)
    : QMainWindow(parent), FFactory(factory), FDialogFactory(std::make_unique<TDialogFactory>()),
      FDBFacade(std::make_unique<TDBFacade>()) {
    setObjectName("MainForm");
    FDBFacade->DBObjectFactory = &FFactory;
    FSelectTypeDlg = new TSelectSourceFileTypeDlg(this);
    // CreateClientArea must run before the form manager is made, because the manager is given the
    // MDI area and the tab bar by dereference.
    CreateActions();
    CreateClientArea();
    FFormManager = std::make_unique<TDBConvertFormManager>(*FFrame, *pgcChild);
    // The source of this program is a file, so query windows always run on the target connection.
    FFormManager->QueryFactory = &FFactory;
    FWorkspace = std::make_unique<TWorkspace>(*FFormManager);

    // Five standard style icons handed to the object view for its tree items.
    const QList<QIcon> images = {
        style()->standardIcon(QStyle::SP_DriveNetIcon), style()->standardIcon(QStyle::SP_DirIcon),
        style()->standardIcon(QStyle::SP_DirLinkIcon), style()->standardIcon(QStyle::SP_FileIcon),
        style()->standardIcon(QStyle::SP_FileLinkIcon)};
    // The tree, schema label, combo and context menu must already exist here, which is why this
    // follows CreateClientArea.
    FDBObjectView = std::make_unique<TDBObjectView>(*tvDB, *lblSchema, *cbbSchema, images, *pmTree);
    // Double-clicks or menu requests in the view that ask for table data come back to
    // ViewTableData.
    FDBObjectView->OnViewTableData = [this] { ViewTableData(); };
    // The tree's own five items go in front of these at the first logon.
    pmTree->addAction(act1To1);
    pmTree->addAction(actNTo1);

    // The menus connect to FFrame and add the actions, so they need both CreateActions and
    // CreateClientArea done first. The toolbar must exist before SetLoggedOn can disable its
    // buttons.
    CreateMenus();
    CreateToolBar();
    statusBar()->setObjectName("StatusBar");
    // Starts with every action except Logon disabled until a connection exists.
    SetLoggedOn(false);
    setWindowTitle("Kestrin");

    // A 952 by 670 window is centred on the primary screen's available area; without a primary
    // screen it keeps its default position.
    resize(952, 670);
    if (const QScreen* screen = QApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

TMainForm::~TMainForm() {
    // Child windows go before the factory they run on may go.
    if (FFrame != nullptr) {
        for (QMdiSubWindow* window : FFrame->subWindowList()) {
            delete window;
        }
    }
}

// The action is parented to the window. An empty hint leaves both the tooltip and the status tip
// unset.
QAction* TMainForm::NewAction(const char* name, const QString& caption, const QString& hint) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    return action;
}

// Every action made here is used later by the menus, the toolbar, SetLoggedOn and StartActions, so
// this must run before any of them. Only four of the actions get icons.
void TMainForm::CreateActions() {
    actLogon = NewAction("actLogon", tr("Logon"), tr("Logon"));
    actLogoff = NewAction("actLogoff", tr("Logoff"), tr("Logoff"));
    actQuery = NewAction("actQuery", tr("Sql Query"), tr("Sql Query"));
    actOpenSql = NewAction("actOpenSql", tr("Open Sql File"), {});
    actOpen1To1Session =
        NewAction("actOpen1To1Session", tr("Load Session - Import From File"), tr("Load File Session"));
    actOpenNTo1Session =
        NewAction("actOpenNTo1Session", tr("Load Session - Import From Folder"), tr("Load Folder Session"));
    act1To1 = NewAction("act1To1", tr("Import From File"), tr("Wizard - Import From File"));
    actNTo1 = NewAction("actNTo1", tr("Import From Folder"), tr("Wizard - Import From Folder"));
    actCreateBatchFile = NewAction("actCreateBatchFile", tr("Create Batch File"), {});
    actExit = NewAction("actExit", tr("Exit"), {});

    actLogon->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    actLogoff->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    actQuery->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    actOpenSql->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));

    connect(actLogon, &QAction::triggered, this, &TMainForm::Logon);
    connect(actLogoff, &QAction::triggered, this, &TMainForm::Logoff);
    // The lambda reads FFormManager only when triggered, so it may be connected before the manager
    // exists.
    connect(actQuery, &QAction::triggered, this, [this] { FFormManager->OpenQuery(); });
    connect(actOpenSql, &QAction::triggered, this, &TMainForm::OpenSql);
    // Both session loaders share OpenSessionFile; the flag picks folder sessions (.ldm) or file
    // sessions (.ldr).
    connect(actOpen1To1Session, &QAction::triggered, this, [this] { OpenSessionFile(false); });
    connect(actOpenNTo1Session, &QAction::triggered, this, [this] { OpenSessionFile(true); });
    connect(act1To1, &QAction::triggered, this, &TMainForm::Start1To1Wizard);
    connect(actNTo1, &QAction::triggered, this, &TMainForm::StartNTo1Wizard);
    connect(actCreateBatchFile, &QAction::triggered, this, &TMainForm::CreateBatchFile);
    connect(actExit, &QAction::triggered, this, &QWidget::close);
}

// Builds the central splitter. The left pane, pnlBg, holds a schema row above the tree; the right
// pane holds the tab bar above the MDI area, and these two are the pair the form manager is later
// built on.
void TMainForm::CreateClientArea() {
    pnlBg = new QWidget(this);
    pnlBg->setObjectName("pnlBg");
    pnlSchema = new QWidget(pnlBg);
    pnlSchema->setObjectName("pnlSchema");
    lblSchema = new QLabel(tr("Schema"), pnlSchema);
    lblSchema->setObjectName("lblSchema");
    cbbSchema = new QComboBox(pnlSchema);
    cbbSchema->setObjectName("cbbSchema");
    cbbSchema->setEnabled(false);
    cbbSchema->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lblSchema->setBuddy(cbbSchema);
    cbbSchema->setAccessibleName(tr("Schema"));
    auto* schemaRow = new QHBoxLayout(pnlSchema);
    schemaRow->setContentsMargins(4, 4, 4, 4);
    schemaRow->addWidget(lblSchema);
    schemaRow->addWidget(cbbSchema, 1);

    tvDB = new QTreeWidget(pnlBg);
    tvDB->setObjectName("tvDB");
    tvDB->setAccessibleName(tr("Database"));
    // Keep the selection visible when the tree loses focus.
    QPalette palette = tvDB->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    tvDB->setPalette(palette);
    // The tree's context menu is parented to the tree; the constructor later adds the two wizard
    // actions to it.
    pmTree = new QMenu(tvDB);
    pmTree->setObjectName("pmTree");
    auto* left = new QVBoxLayout(pnlBg);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    left->addWidget(pnlSchema);
    left->addWidget(tvDB, 1);

    auto* right = new QWidget(this);
    right->setObjectName("pnlChild");
    pgcChild = new QTabBar(right);
    pgcChild->setObjectName("pgcChild");
    pgcChild->setAccessibleName(tr("Windows"));
    pgcChild->setExpanding(false);
    pgcChild->setDocumentMode(true);
    pgcChild->setMinimumHeight(25);
    pgcChild->setElideMode(Qt::ElideRight);
    pgcChild->setUsesScrollButtons(true);
    FFrame = new QMdiArea(right);
    FFrame->setObjectName("mdiFrame");
    FFrame->setAccessibleName(tr("Query windows"));
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    rightLayout->addWidget(pgcChild);
    rightLayout->addWidget(FFrame, 1);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName("Splitter");
    splitter->addWidget(pnlBg);
    splitter->addWidget(right);
    // Only the right pane grows when the window widens.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // The left pane starts 233 px wide and the right pane takes the rest of the 952 px width the
    // constructor gives the window.
    splitter->setSizes({233, 952 - 233});
    // Neither pane can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    setCentralWidget(splitter);
}

void TMainForm::CreateMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(tr("File"));
    file->setObjectName("mnuFile");
    file->addAction(actQuery);
    file->addAction(actOpenSql);
    QMenu* session = file->addMenu(tr("Load Session"));
    session->setObjectName("mnuLoadSession");
    session->menuAction()->setStatusTip(tr("Load  Session"));
    session->menuAction()->setToolTip(tr("Load  Session"));
    session->addAction(actOpen1To1Session);
    session->addAction(actOpenNTo1Session);
    file->addAction(actExit);

    QMenu* wizard = bar->addMenu(tr("Wizard"));
    wizard->setObjectName("mnuWizard");
    wizard->addAction(act1To1);
    wizard->addAction(actNTo1);

    QMenu* database = bar->addMenu(tr("Database"));
    database->setObjectName("mnuDatabase");
    database->addAction(actLogon);
    database->addAction(actLogoff);
    // Items added straight to a menu are not in SetLoggedOn's list, so they stay enabled while
    // logged off.
    database->addAction(tr("Database Information"), this, &TMainForm::ShowDatabaseInformation)
        ->setObjectName("miDatabaseInformation");

    QMenu* tools = bar->addMenu(tr("Tools"));
    tools->setObjectName("mnuTools");
    tools->addAction(actCreateBatchFile);
    tools->addAction(tr("Scheduled Tasks"), this, [this] { TTaskListForm::ShowTaskList(this); })
        ->setObjectName("miScheduledTasks");

    QMenu* options = bar->addMenu(tr("Options"));
    options->setObjectName("mnuOptions");
    options->addAction(tr("Settings"), this, &TMainForm::ShowSettings)->setObjectName("miSettings");

    FWindowMenu = bar->addMenu(tr("Window"));
    FWindowMenu->setObjectName("mnuWindow");
    // The window list is rebuilt each time the menu opens and on every sub-window activation. The
    // call below gives the menu its items before it is first shown.
    connect(FWindowMenu, &QMenu::aboutToShow, this, &TMainForm::FillWindowMenu);
    connect(FFrame, &QMdiArea::subWindowActivated, this, &TMainForm::FillWindowMenu);
    FillWindowMenu();

    QMenu* help = bar->addMenu(tr("Help"));
    help->setObjectName("mnuHelp");
    help->addAction(tr("Content"), this, &TMainForm::OpenHelp)->setObjectName("miContent");
    help->addSeparator();
    help->addAction(tr("Show Log"), this, &TMainForm::ShowLog)->setObjectName("miShowLog");
    help->addAction(tr("Open Exception File"), this, &TMainForm::OpenExceptionFile)
        ->setObjectName("miOpenExceptionFile");
    help->addSeparator();
    // Homepage and Support Email only report that the feature is not available.
    help->addAction(tr("Homepage"), this, [this] { NotAvailable(tr("A homepage")); })
        ->setObjectName("miHomepage");
    help->addAction(tr("Support Email"), this, [this] { NotAvailable(tr("A support mail address")); })
        ->setObjectName("miSupportEmail");
    help->addSeparator();
    help->addAction(tr("Check Update"), this, [this] { FDialogFactory->CheckUpdate(this); })
        ->setObjectName("miCheckUpdate");
    // The item is created as "About" and then renamed; FAbout keeps the pointer.
    FAbout = help->addAction(tr("About"), this, [this] { FDialogFactory->ShowAbout(this); });
    FAbout->setObjectName("miAbout");
    FAbout->setText(tr("About Kestrin"));
}

void TMainForm::CreateToolBar() {
    QToolBar* bar = addToolBar(tr("Tool Bar"));
    bar->setObjectName("ToolBar");
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The button that shows the tools a narrow window has no room for carries no text of its own.
    if (auto* more = bar->findChild<QToolButton*>("qt_toolbar_ext_button")) {
        more->setAccessibleName(tr("More Tools"));
    }
    bar->addAction(actLogon);
    bar->addAction(actLogoff);
    bar->addSeparator();

    // Builds a text-and-icon button whose menu opens on any click (InstantPopup) and holds the
    // given shared actions. The button is returned so that SetLoggedOn can enable and disable it.
    const auto dropDown = [this, bar](const char* name, const QString& caption, const QString& hint,
                                      QStyle::StandardPixmap icon, QList<QAction*> items) {
        auto* button = new QToolButton(bar);
        button->setObjectName(name);
        button->setText(caption);
        button->setToolTip(hint);
        button->setStatusTip(hint);
        button->setAccessibleName(caption);
        button->setIcon(style()->standardIcon(icon));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        auto* menu = new QMenu(button);
        menu->addActions(items);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        bar->addWidget(button);
        return button;
    };
    btnSession = dropDown("btnSession", tr("Open Session"), tr("Open Session File"),
                          QStyle::SP_DialogOpenButton, {actOpen1To1Session, actOpenNTo1Session});
    btnImport = dropDown("btnImport", tr("Import Data"), tr("Import Data"), QStyle::SP_ArrowRight,
                         {act1To1, actNTo1});

    btnQuery = new QToolButton(bar);
    btnQuery->setObjectName("btnQuery");
    // With actQuery as its default action, the button follows that action's text, icon and enabled
    // state, so it needs no entry in SetLoggedOn's button list.
    btnQuery->setDefaultAction(actQuery);
    btnQuery->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addWidget(btnQuery);

    btnTaskList = new QToolButton(bar);
    btnTaskList->setObjectName("btnTaskList");
    btnTaskList->setText(tr("Select Task"));
    btnTaskList->setToolTip(tr("Select Task"));
    btnTaskList->setStatusTip(tr("Select Task"));
    btnTaskList->setAccessibleName(tr("Select Task"));
    btnTaskList->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    btnTaskList->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(btnTaskList, &QToolButton::clicked, this,
            [this] { FDialogFactory->ShowStartDialog(StartActions(), this); });
    bar->addWidget(btnTaskList);
}

// The start dialog's four entries: both wizards and both session loaders. All four are disabled
// while logged off.
TDialogFactory::TStartActions TMainForm::StartActions() const {
    return {act1To1, actNTo1, actOpen1To1Session, actOpenNTo1Session};
}

// Logon is enabled exactly when all the other listed actions and buttons are disabled.
void TMainForm::SetLoggedOn(bool loggedOn) {
    actLogon->setEnabled(!loggedOn);
    for (QAction* action : {actLogoff, actQuery, actOpen1To1Session, actOpenNTo1Session, actOpenSql, act1To1,
                            actNTo1, actCreateBatchFile}) {
        action->setEnabled(loggedOn);
    }
    for (QToolButton* button : {btnSession, btnImport, btnTaskList}) {
        // The null check lets this run even before CreateToolBar has made the buttons.
        if (button != nullptr) {
            button->setEnabled(loggedOn);
        }
    }
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first show does anything, so restoring or re-showing the window does not start a
    // new logon.
    if (FFirstShown) {
        return;
    }
    FFirstShown = true;
    // Once the window is on the screen: log on, then offer the first steps.
    QTimer::singleShot(0, this, [this] {
        if (!FDBFacade->IsConnected()) {
            actLogon->trigger();
        } else {
            FDialogFactory->ShowStartDialogOnce(StartActions(), this);
        }
    });
}

// With FLogonRunner set, the facade is logged off first and the runner decides the result;
// otherwise the facade's Relogon does. An exception shows a warning and counts as failure, and on
// failure the window state is left unchanged.
void TMainForm::Logon() {
    bool connected = false;
    try {
        if (FLogonRunner) {
            FDBFacade->Logoff();
            connected = FLogonRunner();
        } else {
            connected = FDBFacade->Relogon();
        }
    } catch (const std::exception& e) {
        QMessageBox::warning(this, tr("Logon"), Q(e.what()));
        connected = false;
    }
    if (!connected) {
        return;
    }
    SetLoggedOn(true);
    // The dictionary comes from the factory after connecting; ViewTableData needs it, and Logoff
    // clears it.
    FDBDictionary = FFactory.GetDBDictionary();
    FDBObjectView->LoggedOn(FFactory);
    setWindowTitle("Kestrin");
    // Shown at most once, so later logons do not offer the start dialog again.
    FDialogFactory->ShowStartDialogOnce(StartActions(), this);
}

void TMainForm::Logoff() {
    // When the facade's Logoff returns false, the window stays in its logged-on state.
    if (!FDBFacade->Logoff()) {
        return;
    }
    SetLoggedOn(false);
    FDBObjectView->LoggedOff();
    FDBDictionary = nullptr;
    // Closing a maximised child window puts back the caption it found, so close them first.
    FFormManager->CloseAll();
    setWindowTitle(NotLoggedOnCaption);
}

// Builds a select-all query for the selected tree object in the current schema and shows its data
// through the form manager. Having no selection, or no dictionary because the window is logged
// off, gives a hint instead.
void TMainForm::ViewTableData() {
    const std::string object = FDBObjectView->SelectedObject();
    if (object.empty() || FDBDictionary == nullptr) {
        QMessageBox::information(this, QApplication::applicationDisplayName(),
                                 tr("Please select a table or view."));
        return;
    }
    FFormManager->ShowTableData(FDBDictionary->GetSelectAllSql(FDBObjectView->CurrentSchema(), object));
}

void TMainForm::OpenSql() {
    QFileDialog dialog(this, tr("Open Sql File"), {}, tr("Sql File (*.sql)"));
    dialog.setObjectName("dlgOpenSql");
    dialog.setDefaultSuffix("sql");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only an existing file can be chosen. Cancelling, or a selection that is empty, does nothing;
    // otherwise only the first selected file is opened.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    FFormManager->OpenSqlFile(dialog.selectedFiles().first());
}

void TMainForm::NotAvailable(const QString& what) {
    QMessageBox::information(this, QApplication::applicationDisplayName(),
                             tr("%1 is not available in this version of Kestrin.").arg(what));
}

// Prefers a manager set on the window. Otherwise it returns the application's manager, or null
// when DBConvertApp throws.
TSessionManager* TMainForm::SessionManager() const {
    if (FSessionManager != nullptr) {
        return FSessionManager;
    }
    try {
        return TDBConvertApp::DBConvertApp().SessionManager.get();
    } catch (const std::exception&) {
        return nullptr; // no application object: a window built on its own
    }
}

void TMainForm::CreateBatchFile() {
    TSessionManager* manager = SessionManager();
    if (manager == nullptr) {
        NotAvailable(tr("Creating a batch file"));
        return;
    }
    // Built directly rather than through ShowFor, so no session file is preset.
    TLogonBatchFileCreateDlg dialog(manager->BatchFileCreator(), this);
    dialog.exec();
}

// make builds the wizard and show runs it. Both receive the factory and manager, taken from the
// window's fields only when both fields are set.
void TMainForm::RunWizard(const std::function<std::unique_ptr<TConvertWizard>(TConvertSessionObjectFactory&,
                                                                              TSessionManager&)>& make,
                          const std::function<void(TConvertWizard&)>& show) {
    TConvertSessionObjectFactory* factory = FSessionFactory;
    TSessionManager* manager = FSessionManager;
    // If either field is missing, both are replaced with the application's values. The factory
    // counts only if the application's session object factory is a TConvertSessionObjectFactory;
    // otherwise the cast gives null and the warning below appears.
    if (factory == nullptr || manager == nullptr) {
        try {
            const TDBConvertApp& app = TDBConvertApp::DBConvertApp();
            factory = dynamic_cast<TConvertSessionObjectFactory*>(app.SessionObjectFactory.get());
            manager = app.SessionManager.get();
        } catch (const std::exception&) {
            // No application object: a window built on its own.
        }
    }
    if (factory == nullptr || manager == nullptr) {
        QMessageBox::warning(this, QApplication::applicationDisplayName(),
                             tr("The program has no session factory: the wizards cannot start."));
        return;
    }
    std::unique_ptr<TConvertWizard> wizard;
    try {
        // An exception from either building or running the wizard becomes a warning.
        wizard = make(*factory, *manager);
        show(*wizard);
    } catch (const std::exception& e) {
        QMessageBox::warning(this, QApplication::applicationDisplayName(), Q(e.what()));
    }
    // The wizard is destroyed whether or not it succeeded, and the main window is then raised and
    // activated again.
    wizard.reset();
    raise();
    activateWindow();
}

void TMainForm::Start1To1Wizard() {
    // The source file type is asked for first; cancelling that dialog starts nothing.
    if (!FSelectTypeDlg->Execute()) {
        return;
    }
    auto options = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
    options->SourceStoreType = FSelectTypeDlg->SourceStoreType();
    // The lambda captures options by reference, which holds because RunWizard calls it
    // synchronously while options is still alive.
    RunWizard([&](auto& factory,
                  auto& manager) { return std::make_unique<T1To1Wizard>(*options, factory, manager); },
              [](TConvertWizard& wizard) { wizard.ShowWizard(); });
}

void TMainForm::StartNTo1Wizard() {
    // The folder wizard asks for no source type.
    auto options = TConvertTypeOptions::CreateFromConvertType("TxtSetToTable");
    RunWizard([&](auto& factory,
                  auto& manager) { return std::make_unique<TNTo1Wizard>(*options, factory, manager); },
              [](TConvertWizard& wizard) { wizard.ShowWizard(); });
}

void TMainForm::OpenSessionFile(bool folder) {
    // The folder flag picks the caption, the filter and the default suffix: .ldm for folder
    // sessions and .ldr for file sessions.
    QFileDialog dialog(this, folder ? tr("Load Folder Session") : tr("Load File Session"), {},
                       folder ? tr("Load Folder Session(*.ldm)") : tr("Load File Session(*.ldr)"));
    dialog.setObjectName("dlgOpenSession");
    dialog.setDefaultSuffix(folder ? "ldm" : "ldr");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    LoadSessionInWizard(dialog.selectedFiles().first().toStdString());
}

void TMainForm::LoadSessionInWizard(const std::string& fileName) {
    // The wizard is chosen by the file's extension, not by the menu that was used. For example,
    // "a.LDM" lowercases to "ldm" and gets the folder wizard, while "a.ldr" or any other extension
    // gets the file wizard.
    const bool folder = QFileInfo(QString::fromStdString(fileName)).suffix().toLower() == "ldm";
    RunWizard(
        [&](TConvertSessionObjectFactory& factory,
            TSessionManager& manager) -> std::unique_ptr<TConvertWizard> {
            if (folder) {
                auto options = TConvertTypeOptions::CreateFromConvertType("TxtSetToTable");
                return std::make_unique<TNTo1Wizard>(*options, factory, manager);
            }
            auto options = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
            // For a file session, the source store type is read from the session file itself
            // instead of being asked for.
            options->SourceStoreType = TConvertTypeOptions::ReadSourceStoreType(fileName);
            return std::make_unique<T1To1Wizard>(*options, factory, manager);
        },
        [&](TConvertWizard& wizard) { wizard.LoadSessionFile(fileName); });
}

void TMainForm::ShowDatabaseInformation() {
    std::string source;
    std::string target;
    // Both texts normally come from the application. If DBConvertApp throws, only the target is
    // filled, from this window's factory and only while it is connected.
    try {
        const TDBConvertApp& app = TDBConvertApp::DBConvertApp();
        app.GetSourceDBInfo(source);
        app.GetDestDBInfo(target);
    } catch (const std::exception&) {
        // Without the application object (a window built on its own) only this window's database.
        if (FFactory.Connected()) {
            target = "DB Type: " + FFactory.GetDBType() + "\r\nVersion: " + FFactory.ServerVersion();
        }
    }
    std::string text;
    // An empty source leaves out its section, but the [Target DB] heading is always written. For
    // example, with no source and no connection the text is just "[Target DB]\r\n".
    if (!source.empty()) {
        text += "[Source DB]\r\n" + source + "\r\n\r\n";
    }
    text += "[Target DB]\r\n";
    if (!target.empty()) {
        text += target + "\r\n\r\n";
    }
    TTextViewDlg dialog(tr("Database Information"), "DBInfoDlg", "memInfo", Q(text), true, this);
    dialog.exec();
}

void TMainForm::ShowSettings() {
    // The table creator for the connected database type supplies the data types and default type
    // the settings dialog offers.
    std::unique_ptr<TTableCreator> creator = TDBObjectFactory::CreateTableCreator(FFactory.GetDBType());
    TOptionsDlg dialog(creator->DataTypes(), creator->DefaultType(), this);
    dialog.exec();
}

void TMainForm::ShowLog() {
    // The log is read once when the dialog opens, so the dialog does not follow later entries.
    TTextViewDlg dialog(tr("Log"), "LogDlg", "memLog", Q(TDebugHelper::GetDebugLog()), false, this);
    dialog.resize(760, 480);
    dialog.exec();
}

void TMainForm::OpenExceptionFile() {
    // The file is looked for in the per-user data folder under the program's name.
    const QString path = Q(GetUserDataFolder(ProgramName()) + "exception.log");
    if (!QFileInfo::exists(path)) {
        QMessageBox::information(this, QApplication::applicationDisplayName(),
                                 tr("No error has been recorded: %1 does not exist.").arg(path));
        return;
    }
    // openUrl returns false when no program is set up to open the file, and that case is reported
    // to the user.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        QMessageBox::warning(this, QApplication::applicationDisplayName(),
                             tr("No program is set up to open %1.").arg(path));
    }
}

void TMainForm::OpenHelp() {
    // The help is the README that comes with the program: beside it, in the shared documentation
    // folder of an installation, or at the top of the source tree for a build there.
    const QDir dir = QFileInfo(Q(ProgramFilePath())).absoluteDir();
    const QStringList candidates = {dir.filePath("README.md"), dir.filePath("../share/doc/kestrin/README.md"),
                                    dir.filePath("../../README.md")};
    // The first candidate that exists wins. canonicalFilePath resolves the ".." parts, so a
    // program in /opt/x/bin opens /opt/x/share/doc/kestrin/README.md when that is the first file
    // found.
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate)) {
            const QString path = QFileInfo(candidate).canonicalFilePath();
            if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
                QMessageBox::warning(this, QApplication::applicationDisplayName(),
                                     tr("No program is set up to open %1.").arg(path));
            }
            return;
        }
    }
    QMessageBox::information(this, QApplication::applicationDisplayName(),
                             tr("The help file README.md was not found beside the program."));
}

void TMainForm::FillWindowMenu() {
    // The menu is cleared and rebuilt each time. The window commands are disabled when there are
    // no sub-windows, and then no window list follows them.
    FWindowMenu->clear();
    const QList<QMdiSubWindow*> windows = FFrame->subWindowList();
    const bool any = !windows.isEmpty();
    const auto command = [this, any](const QString& caption, const char* name, auto handler) {
        QAction* action = FWindowMenu->addAction(caption, this, handler);
        action->setObjectName(name);
        action->setEnabled(any);
    };
    command(tr("&Arrange"), "miArrange", [this] { FFrame->tileSubWindows(); });
    command(tr("&Cascade"), "miCascade", [this] { FFrame->cascadeSubWindows(); });
    // Close acts on the current tab through the pager, not on the active MDI window.
    command(tr("C&lose"), "miClose", [this] { FFormManager->Pager().CloseTab(pgcChild->currentIndex()); });
    command(tr("&Minimize All"), "miMinimizeAll", [this] {
        for (QMdiSubWindow* window : FFrame->subWindowList()) {
            window->showMinimized();
        }
    });
    // The names cross on purpose: Tile Horizontally passes Qt::Vertical, matching the orientation
    // meaning given in TileChildren.
    command(tr("Tile &Horizontally"), "miTileHorizontally", [this] { TileChildren(Qt::Vertical); });
    command(tr("&Tile Vertically"), "miTileVertically", [this] { TileChildren(Qt::Horizontal); });
    if (!any) {
        return;
    }
    FWindowMenu->addSeparator();
    // One checkable item per tab, using the tab's trimmed text, with the current tab checked;
    // choosing an item activates that page.
    for (int i = 0; i < pgcChild->count(); ++i) {
        QAction* item = FWindowMenu->addAction(pgcChild->tabText(i).trimmed(), this,
                                               [this, i] { FFormManager->ActivatePage(i); });
        item->setCheckable(true);
        item->setChecked(i == pgcChild->currentIndex());
    }
}

void TMainForm::TileChildren(Qt::Orientation orientation) {
    // Horizontal tiling stacks the windows one below the other; vertical tiling sets them side by side.
    const QList<QMdiSubWindow*> windows = FFrame->subWindowList();
    if (windows.isEmpty()) {
        return;
    }
    // Each window gets an equal share of the viewport, and integer division leaves any remainder
    // empty. For example, a 900 by 601 viewport with 4 windows in the Vertical case gives heights
    // of 150 at y = 0, 150, 300 and 450, leaving the bottom pixel empty.
    const QRect area = FFrame->viewport()->rect();
    const int count = static_cast<int>(windows.size());
    for (int i = 0; i < count; ++i) {
        QRect part;
        if (orientation == Qt::Vertical) {
            const int height = area.height() / count;
            part = QRect(0, i * height, area.width(), height);
        } else {
            const int width = area.width() / count;
            part = QRect(i * width, 0, width, area.height());
        }
        // Restoring a window first brings minimised or maximised windows back to normal so that
        // they take the given geometry.
        windows[i]->showNormal();
        windows[i]->setGeometry(part);
    }
}

} // namespace kestrin
