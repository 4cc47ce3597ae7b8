#pragma once

namespace kestrin {

/// Everything needed to open one database connection.
class TLogonOption {
public:
    virtual ~TLogonOption() = default;
};

} // namespace kestrin
