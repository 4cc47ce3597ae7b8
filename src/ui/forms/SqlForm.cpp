#include "ui/forms/SqlForm.h"

namespace kestrin {

TSqlForm::TSqlForm(QWidget* parent) : QWidget(parent) {
    setObjectName("SqlForm");
    setWindowTitle("Query");
}

TSqlForm::~TSqlForm() = default;

void TSqlForm::BindFactory(TDBObjectFactory& factory) { FFactory = &factory; }

void TSqlForm::SetSqlText(const QString&) {}

void TSqlForm::LoadSqlFile(const QString&) {}

void TSqlForm::RunSql() {}

void TSqlForm::ShowResultModal() {}

} // namespace kestrin
