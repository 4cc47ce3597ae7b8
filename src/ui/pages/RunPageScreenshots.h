#pragma once
// Screenshots of the summary and conversion pages and the batch-file dialog, for the screenshot
// run: a small file and a small folder are imported into a scratch table.

#include <QString>

namespace kestrin {

/// Writes summary-page.png, output-page.png, output-all-page.png and batch-file-dialog.png into
/// `folder`. Needs the logged-on window; failures only leave pictures out.
void SaveRunPageScreenshots(const QString& folder);

} // namespace kestrin
