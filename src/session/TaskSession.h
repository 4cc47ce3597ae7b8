#pragma once
// The base of every saved job: the file it was last loaded from or saved to and the kind of
// session file it is.

#include "session/DataConvertModel.h"

#include <memory>
#include <string>

namespace kestrin {

class TTaskSession {
public:
    virtual ~TTaskSession() = default;

    /// Recent-files list name, dialog filter, extension and section of this kind of session.
    void SetFileSetting(const TSessionFileSetting& setting) {
        MruListName = setting.MruListName;
        FileFilter = setting.FileFilter;
        DefaultExt = setting.DefaultExt;
        SectionName = setting.SectionName;
    }

    std::string MruListName;
    std::string FileFilter;
    std::string DefaultExt;
    std::string SectionName;
    /// Empty for a session never loaded or saved.
    std::string SessionFileName;

    virtual void SaveToFile(const std::string& fileName) = 0;
    virtual void LoadFromFile(const std::string& fileName) = 0;
    virtual bool SameAs(const TTaskSession& other) const = 0;
    virtual void SaveModels(const std::string& fileName) const = 0;
    virtual bool IsBlank() const = 0;
    virtual std::unique_ptr<TTaskSession> Clone() const = 0;
    virtual void Describe(std::string& text) const = 0;
    /// True when the session reads data from `fileName`: a run must not write its log there.
    virtual bool IsItemSourceFile(const std::string& fileName) const {
        (void)fileName;
        return false;
    }
    /// Tells the session that `fileName` is a file of its own run (its log file): a session that
    /// lists its items from a folder then leaves it out.
    virtual void SkipOwnFile(const std::string& fileName) { (void)fileName; }
};

} // namespace kestrin
