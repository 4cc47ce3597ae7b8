#pragma once
// Small helpers shared by the destination and field-map pages.

#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace kestrin::destpage {

inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

inline std::string S(const QString& text) {
    return text.toStdString();
}

/// Runs a control's handler; an error it raises is shown in an error box over `page` (the
/// wizard page's own handler runner when the page is one) and ends only the handler.
void RunGuarded(QWidget* page, const std::function<void()>& handler);

/// Shows a page's refusal as an information box over `page`.
void ShowPageMessage(QWidget* page, const QString& text);

} // namespace kestrin::destpage
