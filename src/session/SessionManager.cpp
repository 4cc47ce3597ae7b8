/*
 * Decides whether a session must be saved, builds the texts the save dialogs show, checks and
 * prepares the chosen session file name, and hands a saved session file to the batch-file dialog.
 * The dialog is reached only through one hook, kept in a function-local static and installed with
 * SetDialogHook; until then ShowCreateDialogFor throws. Change detection loads the saved file into
 * a clone and compares the clone with the live session, so the live session is never altered.
 * CheckSessionFileName resolves the final path and makes sure the file exists, so it belongs
 * before SaveSession.
 */
#include "session/SessionManager.h"

#include "app/UserFolders.h"
#include "pgaccess/LogonOption.h"
#include "platform/Folders.h"
#include "platform/TextConv.h"
#include "session/BatchOptions.h"
#include "session/TaskSession.h"
#include "values/DateText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace kestrin {

namespace {

// The function-local static is built on first use, whatever the order in which files are
// initialized, and every creator shares this one hook.
TLogonBatchFileCreator::TDialogHook& DialogHook() {
    static TLogonBatchFileCreator::TDialogHook hook;
    return hook;
}

std::string ParamsLabel(const TLogonOption* option) {
    // A null option gives empty text instead of being dereferenced.
    return option ? MaskPassword(option->GetCmdParams()) : std::string();
}

std::string TypeLabel(const TLogonOption* option, std::string_view side) {
    if (!option) {
        return {};
    }
    const std::string caption = option->GetCaption();
    // An empty caption gives an empty label, not the bare suffix: caption "" yields "" rather than
    // " (Source DB)".
    return caption.empty() ? std::string() : caption + std::string(side);
}

} // namespace

void TLogonBatchFileCreator::SetDialogHook(TDialogHook hook) {
    DialogHook() = std::move(hook);
}

void TLogonBatchFileCreator::ShowCreateDialogFor(const std::string& sessionFile) {
    // An empty std::function tests false; calling it anyway would throw std::bad_function_call, so
    // this readable message is raised first.
    if (!DialogHook()) {
        throw std::runtime_error("This program was built without its window.");
    }
    DialogHook()(*this, sessionFile);
}

std::unique_ptr<TLogonBatchOptions> TLogonBatchFileCreator::NewBatchOptions() const {
    auto options = std::make_unique<TLogonBatchOptions>();
    // Any keyword other than "task" in any ASCII case, the empty keyword included, becomes
    // "session"; "TASK" becomes "task".
    options->Keyword = SameTextAscii(Keyword, "task") ? "task" : "session";
    options->SourceLogonOption = SourceLogonOption;
    options->DestLogonOption = DestLogonOption;
    return options;
}

std::string TLogonBatchFileCreator::SessionLabel() const {
    return SameTextAscii(Keyword, "task") ? "Task File" : "Session File";
}

std::string TLogonBatchFileCreator::SourceTypeLabel() const {
    return TypeLabel(SourceLogonOption, " (Source DB)");
}

std::string TLogonBatchFileCreator::DestTypeLabel() const {
    return TypeLabel(DestLogonOption, " (Target DB)");
}

std::string TLogonBatchFileCreator::SourceParamsLabel() const {
    return ParamsLabel(SourceLogonOption);
}

std::string TLogonBatchFileCreator::DestParamsLabel() const {
    return ParamsLabel(DestLogonOption);
}

void PresetBatchFiles(TLogonBatchOptions& options, const std::string& sessionFile) {
    options.SessionFile = sessionFile;
    // Only the extension at the end changes; the same letters in a folder name stay.
    const std::string stem = sessionFile.substr(0, sessionFile.size() - ExtractFileExt(sessionFile).size());
    const auto withExt = [&](std::string_view newExt) { return stem + std::string(newExt); };
    // For "/home/u/job.ses" the stem is "/home/u/job", giving "/home/u/job.log" and
    // "/home/u/job.sh".
    options.LogFile = withExt(".log");
    options.BatchFile = withExt(".sh");
}

bool TSessionManager::IsSessionChanged(const TTaskSession& session) {
    if (session.SessionFileName.empty()) {
        return true;
    }
    try {
        // The clone has the same option groups as the live session, so loading the saved file into
        // it and calling SameAs compares like with like.
        const std::unique_ptr<TTaskSession> saved = session.Clone();
        saved->LoadFromFile(session.SessionFileName);
        return !session.SameAs(*saved);
    } catch (const std::exception&) {
        // Nothing readable is saved under the name: only saving keeps the work.
        return true;
    }
}

std::string TSessionManager::GetSessionTitle(const TTaskSession& session) {
    if (!session.SessionFileName.empty()) {
        return session.SessionFileName;
    }
    std::string text;
    session.Describe(text);
    return text;
}

bool TSessionManager::NeedsSaving(const TTaskSession& session) {
    // A blank session never asks, even if it was never saved, and the short-circuit spares it the
    // reload of the file.
    return !session.IsBlank() && IsSessionChanged(session);
}

std::string TSessionManager::SaveQuestion(const TTaskSession& session) {
    return "Save changed session now?\r\n" + GetSessionTitle(session);
}

std::string TSessionManager::SaveDialogDescription(const TTaskSession& session) {
    // The description can span lines, so each "\r\n" becomes two blanks to keep the dialog's
    // description on one line.
    return "Save Session (" + datetext::ReplaceAll(GetSessionTitle(session), "\r\n", "  ") + ")";
}

bool TSessionManager::CheckSessionFileName(const std::string& name, const std::string& defaultExt,
                                           std::string& fileName, std::string& errorMsg) {
    // The name is trimmed first, so a name of only blanks counts as empty.
    fileName = Trim(name);
    errorMsg.clear();
    if (fileName.empty()) {
        errorMsg = "Please choose/enter Sessoin file.";
        return false;
    }
    const auto cannotCreate = [&](const std::string& reason) {
        errorMsg =
            "Can not create Session file \"" + fileName + "\": " + reason + ", please select another file.";
        return false;
    };
    // A name without '/' counts as bare. "my job" becomes "<documents>/Kestrin/my_job", and later
    // "my_job.ses" for defaultExt "ses". A name with a slash, relative or absolute, is used as
    // given.
    if (fileName.find('/') == std::string::npos) {
        fileName = datetext::ReplaceAll(fileName, " ", "_");
        try {
            const std::string documents = GetDocumentsFolder();
            if (documents.empty()) {
                return cannotCreate("the documents folder is unknown (no home folder)");
            }
            const std::string folder = ChildPathIgnoringCase(documents, "Kestrin");
            // The full path is set before the folder is made, so a failure message already names
            // the whole path.
            fileName = folder + "/" + fileName;
            if (!ForceDirectories(folder)) {
                return cannotCreate("its folder cannot be created");
            }
        } catch (const std::exception& e) {
            // Any exception from finding or making the folder becomes the message instead of
            // leaving the method.
            return cannotCreate(e.what());
        }
    }
    if (ExtractFileExt(fileName).empty()) {
        // defaultExt is expected without its dot: "job" with "ses" gives "job.ses".
        fileName += "." + defaultExt;
    }
    // An existing file is accepted without a write test; SaveSession then writes over it.
    if (FileExists(fileName)) {
        return true;
    }
    // The probe never opens a file that appeared since the check above: it only creates.
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return cannotCreate(std::strerror(errno));
    }
    // errno is cleared so that a short write that sets no error can still be told apart, as the
    // next lines do.
    errno = 0;
    if (::write(fd, "\n", 1) != 1) {
        const std::string error = errno != 0 ? std::strerror(errno) : "nothing could be written";
        ::close(fd);
        ::unlink(fileName.c_str());
        return cannotCreate(error);
    }
    // close can report a write error that was held back; the probe file is then removed. On
    // success the probe stays behind as a one-line file, so the name exists.
    if (::close(fd) != 0) {
        const std::string error = std::strerror(errno);
        ::unlink(fileName.c_str());
        return cannotCreate(error);
    }
    return true;
}

bool TSessionManager::SaveSession(TTaskSession& session, const std::string& fileName, bool makeBatch) {
    session.SaveToFile(fileName);
    // Success is judged by the file being there afterwards. An exception from SaveToFile passes
    // on, and the dialog is skipped.
    const bool exists = FileExists(fileName);
    if (exists && makeBatch) {
        FBatchFileCreator.ShowCreateDialogFor(fileName);
    }
    return exists;
}

} // namespace kestrin
