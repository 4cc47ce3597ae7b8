/*
 * Builds a filter wrapper's description, with its inner source's description nested below it.
 */
#include "textsource/FilterDataReader.h"

namespace kestrin {

std::string TFilterDataReader::Describe() const {
    // Each nested wrapper starts a new line, so a chain of wrappers lists one per line.
    return "FilterDataReader class " + ClassName() + "\r\n " + FInner.Describe();
}

} // namespace kestrin
