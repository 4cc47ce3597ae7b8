/*
 * Builds the debug-log description that every record sink shares.
 */
#include "writing/DataWriter.h"

namespace kestrin {

std::string TDataWriter::GetClassDescription() const {
    return "DataWriter class " + ClassName() + "\r\n Desc: " + GetDescription();
}

} // namespace kestrin
