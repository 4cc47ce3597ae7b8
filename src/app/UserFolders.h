#pragma once

#include <string>
#include <string_view>

namespace kestrin {

/// The per-user data folder of the program: the user's data home + "/" + name + "/", created when
/// missing. Throws std::runtime_error "Cannot create \"<folder>\"" when it cannot be created.
std::string GetUserDataFolder(std::string_view name);

/// Appends a tagged line to exception.log in the data folder "Kestrin": the record of an error
/// that has no log of its own to go to. Never throws; a line that cannot be written is lost.
void AppendToUserErrorLog(const std::string& line);

/// The user's documents folder without a trailing slash; empty when it cannot be told.
std::string GetDocumentsFolder();

} // namespace kestrin
