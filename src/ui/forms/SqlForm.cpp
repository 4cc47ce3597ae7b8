/*
 * Implements a query window: an SQL editor above, with either a result grid or a message panel
 * below, a vertical toolbar and a status bar. RunSql takes the selection or the whole text, fills
 * in macros (asking the user for values) and hands the script to StartRun. StartRun picks query or
 * script mode and starts a worker thread, which opens the connection if needed and runs the
 * statements through FRunner. The worker never touches widgets. Each event is posted with a queued
 * invokeMethod to the GUI thread, where the grid model is filled and OnStatementDone,
 * OnStatementFailed and OnRunEnded update the view. FRunning blocks a second run until OnRunEnded
 * has joined the thread.
 */
#include "ui/forms/SqlForm.h"

#include "app/Log.h"
#include "pgaccess/DBConnection.h"
#include "pgaccess/DBObjectFactory.h"
#include "pgaccess/SqlScriptSplitter.h"
#include "ui/SqlMruList.h"
#include "ui/forms/PanDBGrid.h"
#include "ui/forms/SqlEditor.h"
#include "ui/forms/TextViewerForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

namespace kestrin {
namespace {

// Seconds in general number format: up to 15 significant digits, no trailing zeros, the user's
// decimal separator.
QString SecondsOf(double milliseconds) {
    // Converts to seconds with up to 15 significant digits: 1234 ms prints as "1.234" and 500 ms
    // as "0.5", using the locale's decimal separator.
    return QLocale().toString(milliseconds / 1000.0, 'g', 15);
}

// Maximum width in pixels for a column after the automatic sizing in OnRunEnded.
constexpr int MaxColumnWidth = 200;

} // namespace

// FRunner holds a reference to *FRunConnection, so FRunConnection must be constructed first;
// members are initialised in their declaration order.
TSqlForm::TSqlForm(QWidget* parent)
    : QWidget(parent), FMruList(std::make_unique<TSqlMruList>()),
      FRunConnection(std::make_unique<TPgConnection>()),
      FRunner(std::make_unique<TPgStatementRunner>(*FRunConnection)) {
    setObjectName("SqlForm");
    setWindowTitle("Query");
    CreateActions();
    CreateLayout();
    FTextViewer = new TTextViewerForm(this);
    connect(SqlGrid, &TPanDBGrid::ViewCellText, FTextViewer, &TTextViewerForm::ShowText);

    // Rows reach the grid through the event loop, chunk by chunk.
    FRunner->OnResultStart = [this](std::vector<TPgResultColumn> columns) {
        // This callback runs on the worker thread. The queued call moves the columns into a lambda
        // that runs on the GUI thread, and calls queued from one thread arrive in order, so the
        // model is reset before that result's rows are appended.
        QMetaObject::invokeMethod(
            this,
            [this, columns = std::move(columns)]() mutable {
                SqlGrid->ResultModel().Reset(std::move(columns));
                // In script mode the grid is not shown here; OnRunEnded shows it only if the last
                // statement returned rows.
                if (FQueryMode)
                    ShowGrid();
            },
            Qt::QueuedConnection);
    };
    FRunner->OnRows = [this](std::vector<TPgRow> rows) {
        QMetaObject::invokeMethod(
            this,
            [this, rows = std::move(rows)]() mutable { SqlGrid->ResultModel().AppendRows(std::move(rows)); },
            Qt::QueuedConnection);
    };
    UpdateActions();
}

TSqlForm::~TSqlForm() {
    // Stops the worker and waits for it, so the thread never outlives the form whose members it
    // uses.
    if (FWorker.joinable()) {
        FRunner->Cancel();
        FWorker.join();
    }
}

void TSqlForm::CreateActions() {
    QStyle* st = style();
    actLoad = new QAction(st->standardIcon(QStyle::SP_DialogOpenButton), "Open", this);
    actLoad->setToolTip("Open Sql File");
    actSave = new QAction(st->standardIcon(QStyle::SP_DialogSaveButton), "Save", this);
    actSave->setToolTip("Save Sql");
    actClear = new QAction(st->standardIcon(QStyle::SP_DialogResetButton), "Clear", this);
    actClear->setObjectName("actClear");
    actClear->setToolTip("Clear Text");
    actRunSql = new QAction(st->standardIcon(QStyle::SP_MediaPlay), "Run", this);
    actRunSql->setObjectName("actRunSql");
    actRunSql->setToolTip("Execute");
    actRunSql->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
    // These shortcuts fire only while focus is inside this form, so several query windows do not
    // compete for F5, F8 or Ctrl+Period.
    actRunSql->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    actStopSql = new QAction(st->standardIcon(QStyle::SP_MediaStop), "Stop", this);
    actStopSql->setObjectName("actStopSql");
    actStopSql->setToolTip("Stop Execution");
    actStopSql->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
    actStopSql->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    actWrap = new QAction(st->standardIcon(QStyle::SP_ArrowRight), "Word Wrap", this);
    actWrap->setToolTip("Word Wrap");
    actWrap->setCheckable(true);
    actCopyGrid = new QAction("Copy", this);
    actCopyGrid->setObjectName("actCopyGrid");
    actCopyGrid->setToolTip("Copy From Grid");
    actPasteGrid = new QAction("Paste", this);
    actPasteGrid->setObjectName("actPasteGrid");
    actPasteGrid->setToolTip("Paste To Grid");
    // The result rows are read-only here: there is nothing to paste into.
    actPasteGrid->setEnabled(false);
    // The actions are added to the form itself so that their widget-scoped shortcuts take effect.
    for (QAction* action : {actLoad, actSave, actClear, actRunSql, actStopSql, actWrap})
        addAction(action);

    connect(actLoad, &QAction::triggered, this, &TSqlForm::LoadClicked);
    connect(actSave, &QAction::triggered, this, &TSqlForm::SaveClicked);
    connect(actClear, &QAction::triggered, this, [this] { edtSql->clear(); });
    connect(actRunSql, &QAction::triggered, this, &TSqlForm::RunSql);
    connect(actStopSql, &QAction::triggered, this, &TSqlForm::StopSql);
    connect(actWrap, &QAction::toggled, this,
            [this](bool on) { edtSql->setWrapMode(on ? QsciScintilla::WrapWord : QsciScintilla::WrapNone); });
    connect(actCopyGrid, &QAction::triggered, this, [this] {
        // The copy runs synchronously, so the wait cursor covers its whole length.
        SqlGrid->setCursor(Qt::WaitCursor);
        SqlGrid->CopySelection();
        SqlGrid->unsetCursor();
    });
}

void TSqlForm::CreateLayout() {
    FToolBar = new QToolBar(this);
    FToolBar->setObjectName("ToolBar");
    FToolBar->setOrientation(Qt::Vertical);
    FToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const std::pair<QAction*, const char*> buttons[] = {{actLoad, "tbLoad"},    {actSave, "tbSave"},
                                                        {actClear, "tbClear"},  {actRunSql, "tbRun"},
                                                        {actStopSql, "tbStop"}, {actWrap, "btnWrap"}};
    for (const auto& [action, name] : buttons) {
        FToolBar->addAction(action);
        // widgetForAction returns the tool button that addAction just created; it is named and
        // labelled so it can be found by name and by screen readers.
        QWidget* button = FToolBar->widgetForAction(action);
        button->setObjectName(name);
        button->setAccessibleName(action->text());
        button->setAccessibleDescription(action->toolTip());
    }

    edtSql = CreateSqlEditor(this);
    edtSql->setAccessibleName("Sql");
    edtSql->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* pmEdit = new QMenu(this);
    pmEdit->setObjectName("pmEdit");
    pmEdit->addAction("Cu&t", QKeySequence::Cut, edtSql, &QsciScintilla::cut);
    pmEdit->addAction("&Copy", QKeySequence::Copy, edtSql, &QsciScintilla::copy);
    pmEdit->addAction("&Paste", QKeySequence::Paste, edtSql, &QsciScintilla::paste);
    pmEdit->addAction("&Undo", QKeySequence::Undo, edtSql, &QsciScintilla::undo);
    pmEdit->addAction("Select &All", QKeySequence::SelectAll, edtSql, [this] { edtSql->selectAll(); });
    connect(edtSql, &QWidget::customContextMenuRequested, this,
            [this, pmEdit](const QPoint& pos) { pmEdit->popup(edtSql->mapToGlobal(pos)); });

    pnlGrid = new QWidget(this);
    pnlGrid->setObjectName("pnlGrid");
    auto* gridLayout = new QVBoxLayout(pnlGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    auto* dbnvgr1 = new QToolBar(pnlGrid);
    dbnvgr1->setObjectName("dbnvgr1");
    dbnvgr1->setIconSize(QSize(16, 16));
    SqlGrid = new TPanDBGrid(pnlGrid);
    // which: 0 first, 1 prior, 2 next, 3 last; the column is kept. With 10 rows and the current
    // row at 9, "next" gives min(9, 10) = 9 and the cursor stays put. With no current index, row 0
    // is assumed, so "prior" gives 0. With no rows, nothing happens.
    const auto moveTo = [this](int which) {
        const int rows = SqlGrid->ResultModel().rowCount();
        if (rows == 0)
            return;
        const QModelIndex current = SqlGrid->currentIndex();
        const int row = current.isValid() ? current.row() : 0;
        const int column = current.isValid() ? current.column() : 0;
        const int target = which == 0   ? 0
                           : which == 1 ? std::max(0, row - 1)
                           : which == 2 ? std::min(rows - 1, row + 1)
                                        : rows - 1;
        SqlGrid->setCurrentIndex(SqlGrid->ResultModel().index(target, column));
    };
    const std::pair<QStyle::StandardPixmap, const char*> moves[] = {{QStyle::SP_MediaSkipBackward, "First"},
                                                                    {QStyle::SP_MediaSeekBackward, "Prior"},
                                                                    {QStyle::SP_MediaSeekForward, "Next"},
                                                                    {QStyle::SP_MediaSkipForward, "Last"}};
    // The loop index i is also the which value passed to moveTo, so the order of moves must match
    // moveTo's cases.
    for (int i = 0; i < 4; ++i) {
        QAction* move = dbnvgr1->addAction(style()->standardIcon(moves[i].first), moves[i].second, this,
                                           [moveTo, i] { moveTo(i); });
        dbnvgr1->widgetForAction(move)->setAccessibleName(moves[i].second);
    }
    gridLayout->addWidget(dbnvgr1);
    gridLayout->addWidget(SqlGrid, 1);

    SqlGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* pmGrid = new QMenu(this);
    pmGrid->setObjectName("pmGrid");
    pmGrid->addAction("Font", this, [this] {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, SqlGrid->font(), this);
        if (ok)
            SqlGrid->setFont(font);
    });
    pmGrid->addAction(actCopyGrid);
    pmGrid->addAction(actPasteGrid);
    connect(SqlGrid, &QWidget::customContextMenuRequested, this,
            [this, pmGrid](const QPoint& pos) { pmGrid->popup(SqlGrid->viewport()->mapToGlobal(pos)); });

    pnlInfo = new QWidget(this);
    pnlInfo->setObjectName("pnlInfo");
    auto* infoLayout = new QVBoxLayout(pnlInfo);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    memInfo = new QPlainTextEdit(pnlInfo);
    memInfo->setObjectName("memInfo");
    memInfo->setAccessibleName("Messages");
    memInfo->setReadOnly(true);
    // Server messages point at the statement with a caret under the faulty spot.
    memInfo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    infoLayout->addWidget(memInfo);

    auto* lower = new QWidget(this);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(pnlGrid);
    lowerLayout->addWidget(pnlInfo);

    FSplitter = new QSplitter(Qt::Vertical, this);
    FSplitter->addWidget(edtSql);
    FSplitter->addWidget(lower);
    // The lower part (grid or messages) takes all extra height.
    FSplitter->setStretchFactor(1, 1);
    FSplitter->setSizes({150, 400});
    // Neither pane can be dragged down to nothing.
    FSplitter->setChildrenCollapsible(false);

    SqlStatusBar = new QStatusBar(this);
    SqlStatusBar->setObjectName("SqlStatusBar");
    SqlStatusBar->setSizeGripEnabled(false);
    FStatusPanel = new QLabel(SqlStatusBar);
    FStatusPanel->setAccessibleName("Status");
    SqlStatusBar->addWidget(FStatusPanel, 1);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(FToolBar);
    body->addWidget(FSplitter, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(body, 1);
    layout->addWidget(SqlStatusBar);
    // The form starts with the message panel showing and the grid hidden.
    ShowInfo();
}

void TSqlForm::BindFactory(TDBObjectFactory& factory) {
    FFactory = &factory;
}

void TSqlForm::SetSqlText(const QString& text) {
    edtSql->setText(text);
}

void TSqlForm::LoadSqlFile(const QString& fileName) {
    QFile file(fileName);
    // A failed open is reported in red in the message panel, and the editor text is left
    // unchanged.
    if (!file.open(QIODevice::ReadOnly)) {
        memInfo->setPlainText(QString("Cannot open \"%1\": %2").arg(fileName, file.errorString()));
        SetInfoColor(true);
        ShowInfo();
        return;
    }
    edtSql->setText(QString::fromUtf8(file.readAll()));
}

bool TSqlForm::SaveSqlFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = edtSql->text().toUtf8();
    // The file is truncated on open. The result is true only when every byte was written, and a
    // short write returns false.
    return file.write(bytes) == bytes.size();
}

void TSqlForm::LoadClicked() {
    QFileDialog dialog(this, "Open", QString(), "Sql file (*.sql)");
    dialog.setObjectName("SqlOpenDialog");
    dialog.setDefaultSuffix("sql");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = dialog.selectedFiles().first();
    LoadSqlFile(fileName);
    FMruList->Add(fileName.toStdString());
}

void TSqlForm::SaveClicked() {
    // With an empty editor there is nothing to save, so no dialog opens.
    if (edtSql->text().isEmpty())
        return;
    QFileDialog dialog(this, "Save", QString(), "Sql file (*.sql)");
    dialog.setObjectName("SqlSaveDialog");
    dialog.setDefaultSuffix("sql");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = dialog.selectedFiles().first();
    if (!SaveSqlFile(fileName)) {
        QMessageBox::warning(this, "Kestrin", QString("Cannot write \"%1\"").arg(fileName));
        return;
    }
    // The file joins the recent list only after a complete write.
    FMruList->Add(fileName.toStdString());
    QMessageBox::information(this, "Kestrin", "Sql File \"" + fileName + "\" Saved");
}

void TSqlForm::ShowGrid() {
    pnlInfo->hide();
    pnlGrid->show();
}

void TSqlForm::ShowInfo() {
    pnlGrid->hide();
    pnlInfo->show();
}

void TSqlForm::SetInfoColor(bool error) {
    QPalette palette = memInfo->palette();
    palette.setColor(QPalette::Text, error ? Qt::red : Qt::black);
    memInfo->setPalette(palette);
}

void TSqlForm::AddInfoLine(const QString& line) {
    memInfo->appendPlainText(line);
}

QString TSqlForm::StatusText() const {
    return FStatusPanel->text();
}

QString TSqlForm::SecondsText() const {
    return SecondsOf(static_cast<double>(FClock.elapsed()));
}

QString TSqlForm::AskMacroValue(const QString& name) {
    bool ok = false;
    const QString value = QInputDialog::getText(this, "Set Value", "Enter value for \"" + name + "\"",
                                                QLineEdit::Normal, QString(), &ok);
    // Cancelling gives an empty string, the same as entering nothing.
    return ok ? value : QString();
}

// While a run is active, Run, Open and Clear are disabled and Stop is enabled; Save stays
// available.
void TSqlForm::UpdateActions() {
    actRunSql->setEnabled(!FRunning);
    actStopSql->setEnabled(FRunning);
    actLoad->setEnabled(!FRunning);
    actClear->setEnabled(!FRunning);
}

void TSqlForm::RunSql() {
    // Stops a second run from starting while the worker thread is still alive.
    if (FRunning)
        return;
    FElapsed = 0;
    FTotal = 0;
    FClock.start();
    FStatusPanel->clear();
    // This placeholder becomes the first message line and is removed again in OnRunEnded.
    memInfo->setPlainText("Executing...");
    SetInfoColor(false);

    // When text is selected, only the selection runs.
    const QString text = edtSql->hasSelectedText() ? edtSql->selectedText() : edtSql->text();
    Global().Debug(text.toStdString());
    edtSql->viewport()->setCursor(Qt::BusyCursor);
    ShowInfo();
    // Substitute runs synchronously on the GUI thread, so the prompts for macro values appear
    // before any worker starts.
    FParser.AskMacroValue = [this](const std::string& name) {
        return AskMacroValue(QString::fromStdString(name)).toStdString();
    };
    StartRun(QString::fromStdString(FParser.Substitute(text.toStdString())));
}

void TSqlForm::StartRun(const QString& script) {
    // A text starting with SELECT runs as it stands (several selects included: the last one's
    // rows are shown); anything else is split into statements that run one by one.
    const QString lead = script.trimmed().toLower();
    // The leading word is compared after trimming, ignoring case: "  Select 1" runs in query mode,
    // while "insert ...; select ..." is split as a script.
    FQueryMode = lead.startsWith("select") || lead.startsWith("pragma");
    const std::string text = script.toStdString();
    std::vector<std::string> statements = FQueryMode ? std::vector<std::string>{text} : SplitSqlScript(text);
    // Old rows are cleared before the run so that a failing run shows no stale results.
    SqlGrid->ResultModel().Clear();
    if (statements.empty()) {
        // Nothing to run: the run ends at once, without a thread, through the same path as a
        // normal ending.
        OnRunEnded({});
        return;
    }
    if (!FFactory || !FFactory->GetConnection()) {
        OnStatementFailed("Not logged on");
        OnRunEnded({});
        return;
    }
    const TDBConnection& logon = *FFactory->GetConnection();
    TPgConnectParams params;
    params.Host = logon.Server;
    // A port of zero or less leaves Port empty instead of passing "0".
    params.Port = logon.Port > 0 ? std::to_string(logon.Port) : std::string();
    params.User = logon.Username;
    params.Password = logon.Password;
    params.Database = logon.Database;
    params.ConnectTimeout = logon.ConnectTimeout;
    params.ApplicationName = "Kestrin Query";

    // Clears a Stop request left over from the previous run.
    FRunner->ResetCancel();
    FRunner->RowLimit = FRowLimit;
    FRunning = true;
    UpdateActions();
    // The mode is copied so the thread uses its own value.
    const bool queryMode = FQueryMode;
    // A std::thread that is still joinable must not be assigned over. OnRunEnded joins the old
    // thread before clearing FRunning, and RunSql refuses to start while FRunning is set.
    FWorker = std::thread([this, params, statements = std::move(statements), queryMode] {
        const auto post = [this](auto call) {
            QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
        };
        TRunResult result;
        try {
            // The window keeps its connection between runs; one lost meanwhile is opened again.
            if (!FRunner->ConnectionUsable()) {
                FRunConnection->Connect(params);
                FRunner->ConnectionOpened();
            }
        } catch (const EPgError& e) {
            // A failed connect posts the error and the ending in a single call, and no statement
            // runs.
            post([this, message = QString::fromStdString(e.Message())] {
                OnStatementFailed(message);
                OnRunEnded({});
            });
            return;
        }
        for (std::size_t i = 0; i < statements.size(); ++i) {
            // Stop is only checked between statements; a statement already running is cancelled
            // only through FRunner.
            if (FRunner->CancelRequested()) {
                post([this] { OnStatementFailed("Stopped"); });
                break;
            }
            try {
                // The flag is true in query mode and for the last statement of a script, the only
                // one whose rows are shown; with three statements it is true only for i = 2.
                const auto outcome = FRunner->Run(statements[i], queryMode || i + 1 == statements.size());
                // result always describes the last statement that ran.
                result.LastHadResult = outcome.HasResult;
                result.LimitReached = outcome.LimitReached;
                post([this, outcome] { OnStatementDone(outcome.Affected, outcome.HasResult); });
            } catch (const EPgError& e) {
                // Clearing these makes OnRunEnded show the messages and not the grid.
                result.LastHadResult = false;
                result.LimitReached = false;
                post([this, message = QString::fromStdString(e.Message())] { OnStatementFailed(message); });
                break;
            }
        }
        // Posted on every path that reaches the loop, including after a break, so OnRunEnded
        // always follows the statement messages.
        post([this, result] { OnRunEnded(result); });
    });
}

void TSqlForm::StopSql() {
    if (FRunning)
        FRunner->Cancel();
}

void TSqlForm::OnStatementDone(long long affected, bool hasResult) {
    // Only statements without a result set count toward the total. The message is refreshed when
    // the total hits a multiple of 1000: three updates of 500 rows give 500, 1000 (refreshed) and
    // 1500 (not refreshed).
    if (hasResult || affected <= 0)
        return;
    FTotal += affected;
    if (FTotal % 1000 == 0)
        memInfo->setPlainText(QString("Executing... %1 Affected").arg(FTotal));
}

void TSqlForm::OnStatementFailed(const QString& message) {
    AddInfoLine(message);
    // In script mode a blank line separates each error from the next output.
    if (!FQueryMode)
        AddInfoLine("");
    SetInfoColor(true);
    ShowInfo();
}

void TSqlForm::JoinWorker() {
    if (FWorker.joinable())
        FWorker.join();
}

void TSqlForm::OnRunEnded(TRunResult result) {
    // The worker's last action is to post this call, so the join waits at most for the thread to
    // return, and afterwards FWorker can take a new thread.
    JoinWorker();
    FRunning = false;
    UpdateActions();
    edtSql->viewport()->setCursor(Qt::IBeamCursor);

    // The first line is the "Executing..." line or the progress line that replaced it.
    QStringList lines = memInfo->toPlainText().split('\n');
    if (!lines.isEmpty())
        lines.removeFirst();
    memInfo->setPlainText(lines.join('\n'));

    if (result.LastHadResult) {
        ShowGrid();
        SqlGrid->resizeColumnsToContents();
        // Columns are first fitted to their contents, then any wider than MaxColumnWidth are
        // narrowed to it.
        for (int c = 0; c < SqlGrid->ResultModel().columnCount(); ++c) {
            if (SqlGrid->columnWidth(c) > MaxColumnWidth)
                SqlGrid->setColumnWidth(c, MaxColumnWidth);
        }
        const int rows = SqlGrid->ResultModel().rowCount();
        QString status = QString("%1 record(s)  %2 second(s)").arg(rows).arg(SecondsText());
        if (result.LimitReached) {
            // The count shown is the number of rows received, which is where the runner stopped.
            const QString limit = QString("Only the first %1 rows are shown.").arg(rows);
            status += "  " + limit;
            AddInfoLine(limit);
        }
        FStatusPanel->setText(status);
    } else {
        // The time is measured here for statements without a result; the grid branch uses
        // SecondsText instead.
        FElapsed = static_cast<double>(FClock.elapsed());
        ShowInfo();
        AddInfoLine(QString("%1 Affected").arg(FTotal));
        AddInfoLine(SecondsOf(FElapsed) + " seconds. ");
    }
    // Emitted after every run, including those that end early for lack of statements or
    // connection.
    emit RunFinished();
}

void TSqlForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    edtSql->setFocus();
}

void TSqlForm::closeEvent(QCloseEvent* event) {
    // Only asks the worker to stop; the thread is joined later in OnRunEnded or in the destructor.
    StopSql();
    QWidget::closeEvent(event);
    emit Closed();
}

void TSqlForm::ShowResultModal() {
    // Turns the form into a top-level window; after setParent it must be shown again.
    setParent(nullptr, Qt::Window);
    setWindowState(Qt::WindowNoState);
    resize(800, 560);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    // Window modality must be set while the window is hidden, so the form stays hidden until
    // setWindowModality has been called; RunSql starts the run first.
    hide();
    RunSql();
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    connect(this, &TSqlForm::Closed, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // A local event loop blocks this call until the form closes or is destroyed, while still
    // processing events such as the queued results from the worker.
    loop.exec();
}

} // namespace kestrin
