#pragma once

#include <QString>
#include <QWidget>

namespace kestrin {

class TDBObjectFactory;

/// A query window: SQL typed or loaded by the user, run against the logged-on connection, with the
/// result shown below the editor. Lives as a child window of the main window's frame area.
class TSqlForm : public QWidget {
    Q_OBJECT
public:
    explicit TSqlForm(QWidget* parent = nullptr);
    ~TSqlForm() override;

    /// Remembers the factory whose connection the window runs its statements on (borrowed).
    void BindFactory(TDBObjectFactory& factory);
    void SetSqlText(const QString& text);
    void LoadSqlFile(const QString& fileName);
    void RunSql();
    /// Shows the window on its own, modally, after running its text.
    void ShowResultModal();

private:
    TDBObjectFactory* FFactory = nullptr;
};

} // namespace kestrin
