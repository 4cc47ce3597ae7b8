#pragma once

namespace kestrin {

/// Makes the application's window run use Qt: the application object's RunGUI then opens the main
/// form and runs the message loop, and the error report opens a window.
void InstallWindowRun();

} // namespace kestrin
