#pragma once

namespace kestrin {

class TMainForm;

/// When KESTRIN_SCREENSHOTS names a folder, takes the window through logon, the database tree and
/// a query window and writes a PNG of each into that folder, then ends the program. The logon
/// takes its settings from KESTRIN_PG_HOST, _PORT, _USER, _PASSWORD and _DATABASE (scripts/
/// screenshots.sh sets them for a throwaway server). True when the run was set up.
bool StartScreenshotRun(TMainForm& form);

} // namespace kestrin
