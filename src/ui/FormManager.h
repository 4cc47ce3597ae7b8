#pragma once
// The form managers: open and track the main window's child windows through the tab pager.

#include <QString>
#include <memory>
#include <string>

class QMdiArea;
class QTabBar;

namespace kestrin {

class TDBObjectFactory;
class TMDIPager;
class TSqlForm;

/// What the main window and the wizards ask of whoever keeps the child windows.
class TFormManager {
public:
    virtual ~TFormManager();
    virtual void ActivatePage(int index) = 0;
    virtual int PageCount() const = 0;
    virtual void CloseAll() = 0;
};

/// Child windows in a frame area with a tab strip over it.
class TMDIFormManager : public TFormManager {
public:
    TMDIFormManager(QMdiArea& frame, QTabBar& tabs);
    ~TMDIFormManager() override;
    void ActivatePage(int index) override;
    int PageCount() const override;
    void CloseAll() override;
    TMDIPager& Pager() const { return *FPager; }

private:
    std::unique_ptr<TMDIPager> FPager;
};

class TConvertFormManager : public TMDIFormManager {
public:
    using TMDIFormManager::TMDIFormManager;
};

/// Opens query windows on the database connection.
class TDBConvertFormManager : public TConvertFormManager {
public:
    using TConvertFormManager::TConvertFormManager;

    /// The factory whose connection new query windows use (borrowed): the source side when the
    /// program has one, else the target side.
    TDBObjectFactory* QueryFactory = nullptr;

    /// An empty query window, tab " Query".
    TSqlForm* OpenQuery();
    /// A query window holding the file's text, tab " " + the file name without folder.
    TSqlForm* OpenSqlFile(const QString& fileName);
    /// A query window that runs `sql` at once, tab " " + the statement.
    TSqlForm* ShowTableData(const std::string& sql);

private:
    TSqlForm* NewQueryWindow(const QString& caption);
};

} // namespace kestrin
