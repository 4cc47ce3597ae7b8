#pragma once
// Small pieces the source pages share: file and folder fields with a browse button and the pages'
// message box.

#include <QString>
#include <QWidget>
#include <string>

class QLineEdit;

namespace kestrin {

/// What the browse button of a path field asks for.
enum class TPathKind { OpenFile, SaveFile, Folder };

/// A line edit named `name` with a "..." button (named `name` + "Browse") that opens a file
/// dialog (`filter` in Qt's form) or a folder dialog. Returns the row widget; the edit is found by
/// its name.
QWidget* NewPathField(QWidget* parent, const QString& name, const QString& accessibleName, TPathKind kind,
                      const QString& filter = QString());

/// The message a page shows for a check that failed; modal, with the page's title.
void ShowPageMessage(QWidget* page, const std::string& text);

inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace kestrin
