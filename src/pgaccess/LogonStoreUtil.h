#pragma once
// Reading helpers shared by the logon options for the per-user store and logon files.

#include "platform/UserStore.h"

#include <string>
#include <string_view>

namespace kestrin {

/// A stored boolean: an integer, non-zero being true; `defaultValue` when absent or not a number.
bool ReadStoreBool(const TUserStore& store, std::string_view key, std::string_view name, bool defaultValue);
/// A stored integer; nothing when absent or not a number.
std::optional<long long> ReadStoreInteger(const TUserStore& store, std::string_view key,
                                          std::string_view name);
/// The clear password of a stored text: unscrambled when it was stored scrambled and is not empty.
std::string RestorePassword(const std::string& stored, bool encrypted);
/// The text as an integer (blanks around it allowed), or nothing.
std::optional<long long> TextToInteger(std::string_view text);
/// Takes group and other permissions off an existing file that is about to receive a scrambled
/// password (the scrambling can be undone by anyone with the program), leaving it 0600. A missing
/// file is left alone; throws std::runtime_error when the permissions cannot be changed.
void MakeFilePrivate(const std::string& fileName);
/// The file name made absolute against the current folder.
std::string ExpandFileName(const std::string& fileName);

} // namespace kestrin
