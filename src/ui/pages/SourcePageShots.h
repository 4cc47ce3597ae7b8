#pragma once

#include <QString>

namespace kestrin {

/// Writes open-txt-page.png, open-folder-page.png and open-url-page.png into `folder`: the source
/// pages filled with a small sample written into the per-user data folder.
void SaveSourcePageShots(const QString& folder);

} // namespace kestrin
