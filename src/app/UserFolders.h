#pragma once

#include <string>
#include <string_view>

namespace kestrin {

/// The per-user data folder of the program: the user's data home + "/" + name + "/", created when
/// missing. Throws std::runtime_error "Cannot create \"<folder>\"" when it cannot be created.
std::string GetUserDataFolder(std::string_view name);

/// The user's documents folder without a trailing slash; empty when it cannot be told.
std::string GetDocumentsFolder();

} // namespace kestrin
