#pragma once
// Builds sessions and their option groups by session kind and type names.

namespace kestrin {

class TSessionObjectFactory {
public:
    virtual ~TSessionObjectFactory() = default;
};

/// The session object factory of the text-to-database products.
class TFerroltSessionObjectFactory : public TSessionObjectFactory {};

} // namespace kestrin
