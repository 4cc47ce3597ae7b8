#pragma once
// The option model: every group of settings a conversion session keeps saves itself into one
// section of a session file (an INI file), loads itself back, compares and describes itself.

#include "pgaccess/RttiUtil.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

/// Base of every persisted option group. Writes go through the standard INI writer, key by key, so
/// other keys and sections of the file survive; reads go through the long-value reader.
class TDataConvertModel : public TObject {
public:
    virtual void SaveToFile(const std::string& fileName, const std::string& section) const = 0;
    /// Reads the group's keys; absent keys take the group's defaults.
    virtual void LoadFromFile(const std::string& fileName, const std::string& section) = 0;
    /// True when every persisted field equals the other's; the other must be of the same class.
    virtual bool SameAs(const TDataConvertModel& other) const = 0;
    /// Re-derives run-time state after loading.
    virtual void Refresh() {}
    /// Sets `text` to the class line; subclasses append their fields.
    virtual void Describe(std::string& text) const;

    /// The first session section whose header occurs in the file ("Load", "Unload", "Import",
    /// "Export", "Convert"), or empty when there is none or the file cannot be read.
    static std::string DetectSection(const std::string& fileName);
    /// The full path that reads use.
    static std::string ExpandFileName(const std::string& fileName);

protected:
    /// `other` as this model's class; a different class is a programming error.
    template <class T> static const T& SameClass(const TDataConvertModel& other) {
        if (auto* result = dynamic_cast<const T*>(&other)) {
            return *result;
        }
        throw std::logic_error("SameAs: " + ClassNameOf(typeid(T)) + " compared with " + other.ClassName());
    }
};

/// Splits the trimmed `text` at every `separator`; a trailing separator gives an empty last entry
/// and an empty text one empty entry. The pieces are not trimmed.
void SplitText(std::string_view text, std::string_view separator, std::vector<std::string>& list);

/// One kind of session file: its recent-files list, dialog filter, extension and section.
struct TSessionFileSetting {
    std::string MruListName;
    std::string FileFilter;
    /// Without the dot.
    std::string DefaultExt;
    std::string SectionName;
};

} // namespace kestrin
