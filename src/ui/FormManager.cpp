/*
 * TMDIFormManager forwards each page call to the TMDIPager it owns. TDBConvertFormManager builds
 * query windows through that pager's AddChild and binds each one to QueryFactory when it is set.
 * Every opener returns null when the pager reported a creation failure, so callers check the
 * result before using the form.
 */
#include "ui/FormManager.h"

#include "ui/MDIPager.h"
#include "ui/forms/SqlForm.h"

#include <QFileInfo>
#include <memory>

namespace kestrin {

TFormManager::~TFormManager() = default;

TMDIFormManager::TMDIFormManager(QMdiArea& frame, QTabBar& tabs)
    : FPager(std::make_unique<TMDIPager>(frame, tabs)) {}

TMDIFormManager::~TMDIFormManager() = default;

void TMDIFormManager::ActivatePage(int index) {
    FPager->ActivatePage(index);
}

int TMDIFormManager::PageCount() const {
    return FPager->PageCount();
}

void TMDIFormManager::CloseAll() {
    FPager->CloseAll();
}

TSqlForm* TDBConvertFormManager::NewQueryWindow(const QString& caption) {
    QWidget* window = Pager().AddChild(
        [this]() -> QWidget* {
            auto form = std::make_unique<TSqlForm>();
            // Without a factory the form is created unbound.
            if (QueryFactory != nullptr) {
                form->BindFactory(*QueryFactory);
            }
            return form.release(); // the pager hands it to the frame, which owns it from then on
        },
        caption);
    // AddChild returns the content widget itself, so the cast yields the TSqlForm just built, or
    // null when creation failed.
    return qobject_cast<TSqlForm*>(window);
}

TSqlForm* TDBConvertFormManager::OpenQuery() {
    return NewQueryWindow(" Query");
}

TSqlForm* TDBConvertFormManager::OpenSqlFile(const QString& fileName) {
    TSqlForm* form = NewQueryWindow(" " + QFileInfo(fileName).fileName());
    if (form != nullptr) {
        form->LoadSqlFile(fileName);
    }
    return form;
}

TSqlForm* TDBConvertFormManager::ShowTableData(const std::string& sql) {
    const QString text = QString::fromStdString(sql);
    TSqlForm* form = NewQueryWindow(" " + text);
    if (form != nullptr) {
        form->SetSqlText(text);
        // The SQL runs only after the text is set.
        form->RunSql();
    }
    return form;
}

} // namespace kestrin
