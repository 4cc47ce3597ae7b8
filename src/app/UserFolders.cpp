/*
 * Gets the per-user data and documents folders from the platform layer, and gives errors that have
 * no log of their own a file to go to.
 */
#include "app/UserFolders.h"

#include "app/Log.h"
#include "platform/Folders.h"

#include <stdexcept>

namespace kestrin {

std::string GetUserDataFolder(std::string_view name) {
    const std::string home = UserDataHome();
    // With no data home, the folder becomes a child of the root directory, such as "/Kestrin".
    const std::string folder = home.empty() ? "/" + std::string(name) : ChildPathIgnoringCase(home, name);
    if (!ForceDirectories(folder)) {
        throw std::runtime_error("Cannot create \"" + folder + "\"");
    }
    return folder + "/";
}

std::string GetDocumentsFolder() {
    return XdgDocumentsFolder();
}

void AppendToUserErrorLog(const std::string& line) {
    try {
        // GetUserDataFolder throws when it cannot create the folder, so the catch is what makes
        // this function never throw.
        AppendLogLine(GetUserDataFolder("Kestrin") + "exception.log", line);
    } catch (const std::exception&) {
        // Nowhere left to tell.
    }
}

} // namespace kestrin
