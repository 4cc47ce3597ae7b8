#pragma once

#include "app/Ferrolt.h"

namespace kestrin {

/// The product's application object; the only level ever instantiated.
class TKestrin : public TFerrolt {
public:
    /// The application object, constructed on the first call.
    static TKestrin& Instance();

    /// Only Instance can make the key that constructs the object.
    class TKey {
        friend class TKestrin;
        TKey() = default;
    };
    explicit TKestrin(TKey) {}
};

/// The program entry: settings, the application object, its run. Returns the exit code: 0 after
/// either run mode, 1 when start-up fails: the settings, the application object or the set-up of
/// the window run (told on standard error and, where it can be written, the error log).
int RunProgram(int argc, const char* const* argv);

} // namespace kestrin
