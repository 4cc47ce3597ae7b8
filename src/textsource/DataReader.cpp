/*
 * Builds the two texts every record source shares for messages and the log, from RecNo, ClassName
 * and SourceDescription.
 */
#include "textsource/DataReader.h"

namespace kestrin {

std::string TDataReader::PositionText() const {
    return " Row " + std::to_string(RecNo());
}

std::string TDataReader::Describe() const {
    return "DataReader class " + ClassName() + "\r\n Desc: " + SourceDescription();
}

} // namespace kestrin
