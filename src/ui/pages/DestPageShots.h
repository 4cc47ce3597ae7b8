#pragma once
// Pictures of the destination page and the create-table dialog for the screenshot run.

#include <QString>
#include <functional>


namespace kestrin {

/// Shows the destination page for a small sample file (mapped to the first table of the sample
/// database's "sales" schema) and the create-table dialog proposed from that file, saving
/// dest-page.png and create-table.png into `folder`; calls `done` afterwards. Uses the
/// application's destination factory.
void ShootDestPages(const QString& folder, std::function<void()> done);

} // namespace kestrin
