#pragma once
// What the main window needs of the database role: log on again, log off, ask for the state.

namespace kestrin {

class TDBObjectFactory;

/// A small façade over the logon of one database object factory (borrowed, set after
/// construction; every operation answers false while none is set).
class TDBFacade {
public:
    TDBObjectFactory* DBObjectFactory = nullptr;

    /// Logs off (connection and tunnel), then shows the logon dialog; true when connected.
    bool Relogon();
    /// True when the connection is closed afterwards.
    bool Logoff();
    bool IsConnected() const;
};

} // namespace kestrin
