#pragma once
// The provider object of a database kind. libpq needs no provider to be registered; the object
// only names the provider, so that a logon can be built by name for its kind as for any other.

#include "pgaccess/RttiUtil.h"

#include <string>

namespace kestrin {

class TUniProvider : public TComponent {
public:
    using TComponent::TComponent;
    virtual std::string GetProviderName() const = 0;
};

class TPostgreSQLUniProvider : public TUniProvider {
public:
    using TUniProvider::TUniProvider;
    std::string GetProviderName() const override { return "PostgreSQL"; }
};

} // namespace kestrin
