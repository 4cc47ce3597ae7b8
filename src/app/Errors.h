#pragma once

#include <stdexcept>

namespace kestrin {

/// A silent exception: it ends what is running without a message to the user.
class EAbort : public std::runtime_error {
public:
    EAbort() : std::runtime_error("Operation aborted") {}
};

} // namespace kestrin
