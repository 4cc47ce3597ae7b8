#pragma once
// Saving sessions and writing the batch files that run them unattended. The dialogs live in the
// window; what they decide and write is here, so the window only asks and shows.

#include <functional>
#include <memory>
#include <string>

namespace kestrin {

class TLogonOption;
class TLogonBatchOptions;
class TTaskSession;

class TBatchFileCreator {
public:
    virtual ~TBatchFileCreator() = default;
    /// Shows the batch-file dialog, its fields preset for `sessionFile` when that is not empty.
    virtual void ShowCreateDialogFor(const std::string& sessionFile) = 0;
    void ShowCreateDialog() { ShowCreateDialogFor({}); }
};

/// Writes batch files that log on with the application's logon options.
class TLogonBatchFileCreator : public TBatchFileCreator {
public:
    /// Shows the batch-file dialog for the creator; installed by the window.
    using TDialogHook = std::function<void(TLogonBatchFileCreator& creator, const std::string& sessionFile)>;
    static void SetDialogHook(TDialogHook hook);

    /// "task" makes the batch file name a task file; empty (this program) means "session".
    std::string Keyword;
    TLogonOption* SourceLogonOption = nullptr; // borrowed
    TLogonOption* DestLogonOption = nullptr;   // borrowed

    /// Throws std::runtime_error when the program runs without its window.
    void ShowCreateDialogFor(const std::string& sessionFile) override;

    /// Options carrying the keyword and the two logon options, the file names still empty.
    std::unique_ptr<TLogonBatchOptions> NewBatchOptions() const;
    /// The caption of the session field: "Task File" for the "task" keyword, else "Session File".
    std::string SessionLabel() const;
    /// The logon option's caption + " (Source DB)" / " (Target DB)"; empty without an option.
    std::string SourceTypeLabel() const;
    std::string DestTypeLabel() const;
    /// The logon option's command-line parameters with the password masked; empty without one.
    std::string SourceParamsLabel() const;
    std::string DestParamsLabel() const;
};

/// The file names a batch file made for `sessionFile` starts with: the session file, and the log
/// and script beside it, named after it with the extension ".log" and ".sh".
void PresetBatchFiles(TLogonBatchOptions& options, const std::string& sessionFile);

/// Asks whether a changed session is saved and saves it, through the batch-file creator.
class TSessionManager {
public:
    explicit TSessionManager(TLogonBatchFileCreator& batchFileCreator)
        : FBatchFileCreator(batchFileCreator) {}
    TLogonBatchFileCreator& BatchFileCreator() const { return FBatchFileCreator; }

    /// True for a session never saved, or one that differs from what its file now holds (a file
    /// that cannot be read back counts as a change).
    static bool IsSessionChanged(const TTaskSession& session);
    /// The session file name, or the session's description when it has none.
    static std::string GetSessionTitle(const TTaskSession& session);
    /// Whether closing the session should ask to save it: it is not blank and it changed.
    static bool NeedsSaving(const TTaskSession& session);
    /// The question asked before saving a changed session.
    static std::string SaveQuestion(const TTaskSession& session);
    /// The description line of the save dialog.
    static std::string SaveDialogDescription(const TTaskSession& session);

    /// The save dialog's check of the chosen name. On success `fileName` holds the file to save
    /// to (a bare name goes, blanks as "_", into the documents folder "Kestrin"; a name without
    /// extension gets `defaultExt`) and exists (a new file is created as a probe, never through
    /// a link or over an entry that appeared meanwhile). On failure, also when the documents
    /// folder cannot be made, it answers false with the message to show in `errorMsg`.
    static bool CheckSessionFileName(const std::string& name, const std::string& defaultExt,
                                     std::string& fileName, std::string& errorMsg);

    /// Saves the session under `fileName`; when the file exists afterwards and `makeBatch` is set,
    /// shows the batch-file dialog for it. Answers whether the session file exists.
    bool SaveSession(TTaskSession& session, const std::string& fileName, bool makeBatch);

private:
    TLogonBatchFileCreator& FBatchFileCreator;
};

} // namespace kestrin
