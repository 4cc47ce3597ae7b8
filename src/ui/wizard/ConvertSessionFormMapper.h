#pragma once
// The ordered controllers of a wizard, through which the whole session is loaded into, saved from
// and checked on the pages.

#include <vector>

namespace kestrin {

class TDataConvertController;

class TConvertSessionFormMapper {
public:
    /// Adds a controller (borrowed) at the end.
    void Add(TDataConvertController& controller) { FControllers.push_back(&controller); }
    const std::vector<TDataConvertController*>& Controllers() const { return FControllers; }

    /// LoadSessionOptions of every controller in order.
    void LoadAll();
    /// SaveSessionOptions of every controller in order.
    void SaveAll();
    /// Validate of every controller in order; false at the first failure.
    bool ValidateAll();

private:
    std::vector<TDataConvertController*> FControllers;
};

} // namespace kestrin
