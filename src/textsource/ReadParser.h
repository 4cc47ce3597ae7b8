#pragma once
// Base of the detectors that propose how a source is to be parsed.

namespace kestrin {

class TReadParser {
public:
    virtual ~TReadParser() = default;
};

} // namespace kestrin
