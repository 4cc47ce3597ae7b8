#pragma once

#include <string>

namespace kestrin {

/// One line describing the operating system: distribution, kernel release and build, and
/// whether it runs a 64-bit kernel, for example
/// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0 #1 SMP ..., 64-bit".
std::string OperatingSystemDescription();

} // namespace kestrin
