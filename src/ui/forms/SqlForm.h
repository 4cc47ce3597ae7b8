#pragma once

#include "pgaccess/DefinedValuesParser.h"
#include "pgaccess/PgConnection.h"
#include "pgaccess/PgStatementRunner.h"

#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class QAction;
class QLabel;
class QPlainTextEdit;
class QsciScintilla;
class QSplitter;
class QStatusBar;
class QToolBar;

namespace kestrin {

class TDBObjectFactory;
class TPanDBGrid;
class TSqlMruList;
class TTextViewerForm;

/// A query window: SQL typed or loaded by the user, run against the logged-on connection, with the
/// result shown below the editor. Lives as a child window of the main window's frame area.
///
/// Statements run on a worker thread over a connection of the window's own, opened with the
/// logged-on connection's settings, so the window keeps answering and Stop can cancel them. Rows
/// arrive in chunks; a result keeps at most RowLimit rows and says so in the status bar and the
/// info area.
class TSqlForm : public QWidget {
    Q_OBJECT
public:
    explicit TSqlForm(QWidget* parent = nullptr);
    ~TSqlForm() override;

    /// Remembers the factory whose connection the window runs its statements on (borrowed).
    void BindFactory(TDBObjectFactory& factory);
    void SetSqlText(const QString& text);
    void LoadSqlFile(const QString& fileName);
    /// Starts running the selection, or the whole text without one; returns at once.
    void RunSql();
    /// Shows the window on its own, modally, after running its text.
    void ShowResultModal();

    /// Asks the server to stop the running statements.
    void StopSql();
    bool IsRunning() const { return FRunning; }
    /// Rows kept of one result set.
    void SetRowLimit(std::size_t rows) { FRowLimit = rows; }
    std::size_t RowLimit() const { return FRowLimit; }
    /// The status bar's panel text.
    QString StatusText() const;
    /// The editor's text saved to the file; false when it cannot be written.
    bool SaveSqlFile(const QString& fileName);

signals:
    /// A run has ended (finished, failed or stopped).
    void RunFinished();
    /// The window was closed.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct TRunResult {
        bool LastHadResult = false;
        bool LimitReached = false;
    };

    void CreateActions();
    void CreateLayout();
    void ShowGrid();
    void ShowInfo();
    void SetInfoColor(bool error);
    void AddInfoLine(const QString& line);
    void StartRun(const QString& text);
    void OnStatementDone(long long affected, bool hasResult);
    void OnStatementFailed(const QString& message);
    void OnRunEnded(TRunResult result);
    void UpdateActions();
    void JoinWorker();
    QString AskMacroValue(const QString& name);
    QString SecondsText() const;
    void LoadClicked();
    void SaveClicked();

    TDBObjectFactory* FFactory = nullptr;

    QToolBar* FToolBar = nullptr;
    QAction* actClear = nullptr;
    QAction* actRunSql = nullptr;
    QAction* actStopSql = nullptr;
    QAction* actLoad = nullptr;
    QAction* actSave = nullptr;
    QAction* actWrap = nullptr;
    QAction* actCopyGrid = nullptr;
    QAction* actPasteGrid = nullptr;
    QsciScintilla* edtSql = nullptr;
    QSplitter* FSplitter = nullptr;
    QWidget* pnlGrid = nullptr;
    QWidget* pnlInfo = nullptr;
    TPanDBGrid* SqlGrid = nullptr;
    QPlainTextEdit* memInfo = nullptr;
    QStatusBar* SqlStatusBar = nullptr;
    QLabel* FStatusPanel = nullptr;
    TTextViewerForm* FTextViewer = nullptr;

    TDefinedValuesParser FParser;
    std::unique_ptr<TSqlMruList> FMruList;

    // The window's own connection and the worker running on it; the worker is the only user of
    // both while FRunning is set.
    std::unique_ptr<TPgConnection> FRunConnection;
    std::unique_ptr<TPgStatementRunner> FRunner;
    std::thread FWorker;
    bool FRunning = false;
    std::size_t FRowLimit = 100000;
    bool FQueryMode = false;

    long long FTotal = 0;
    double FElapsed = 0;
    QElapsedTimer FClock;
};

} // namespace kestrin
