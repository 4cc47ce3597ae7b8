#pragma once
// The text-to-database application: a file source, a database destination, and the window run.

#include "app/DBConvertApp.h"

#include <functional>

namespace kestrin {

class TFerrolt : public TDBConvertApp {
public:
    /// Runs the window: set by the user interface, which the engine does not link.
    using TGuiRunner = std::function<void(TFerrolt& app)>;
    static void SetGuiRunner(TGuiRunner runner);

    /// Hands the run to the window toolkit: title "Kestrin", the main form, the message loop.
    void RunGUI() override;
    void CreateSessionObjectFactory() override;
    /// The source is a file, never a database: the source type stays empty.
    void InitSourceDBType() override;

protected:
    std::string SourceDBCode() const override { return "Txt"; }
    std::string DestDBCode() const override { return "PG"; }
};

} // namespace kestrin
