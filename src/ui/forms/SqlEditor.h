#pragma once

class QWidget;
class QsciScintilla;

namespace kestrin {

/// An SQL editor named "edtSql": SQL colouring in a monospaced font ("Courier New" where present).
QsciScintilla* CreateSqlEditor(QWidget* parent);

} // namespace kestrin
