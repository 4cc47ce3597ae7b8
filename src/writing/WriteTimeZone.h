#pragma once
// Runs a writing session in TimeZone UTC, so that to_timestamp never moves a clock time that
// falls into a daylight-saving gap or overlap of the session's own zone.

#include <string>

namespace kestrin {

class TPgConnection;

/// Switches the session to UTC and restores the zone it had. `Begin` remembers the zone (the
/// value columns with a time zone are read in, see TSqlCreator::SetSourceTimeZone); `End` puts it
/// back. The destructor restores too, ignoring failures.
class TWriteTimeZone {
public:
    TWriteTimeZone() = default;
    ~TWriteTimeZone();
    TWriteTimeZone(const TWriteTimeZone&) = delete;
    TWriteTimeZone& operator=(const TWriteTimeZone&) = delete;

    /// Returns the session's zone before the switch.
    std::string Begin(TPgConnection& connection);
    void End();
    const std::string& PreviousZone() const { return FPrevious; }
    bool Active() const { return FConnection != nullptr; }

private:
    TPgConnection* FConnection = nullptr;
    std::string FPrevious;
};

} // namespace kestrin
