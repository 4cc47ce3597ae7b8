/*
 * Creates a QScintilla editor with SQL colouring. One fixed-pitch font is set on the lexer's
 * default, on the lexer and on the editor so that all token styles render alike. UTF-8 is switched
 * on and the first two margins are given zero width.
 */
#include "ui/forms/SqlEditor.h"

#include <QFont>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

namespace kestrin {

QsciScintilla* CreateSqlEditor(QWidget* parent) {
    auto* editor = new QsciScintilla(parent);
    editor->setObjectName("edtSql");
    QFont font("Courier New", 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    auto* lexer = new QsciLexerSQL(editor);
    lexer->setDefaultFont(font);
    lexer->setFont(font);
    editor->setLexer(lexer);
    editor->setFont(font);
    editor->setUtf8(true);
    editor->setMarginWidth(0, 0);
    editor->setMarginWidth(1, 0);
    return editor;
}

} // namespace kestrin
