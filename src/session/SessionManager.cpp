#include "session/SessionManager.h"

#include "app/UserFolders.h"
#include "pgaccess/LogonOption.h"
#include "platform/Folders.h"
#include "platform/TextConv.h"
#include "session/BatchOptions.h"
#include "session/TaskSession.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace kestrin {

namespace {

TLogonBatchFileCreator::TDialogHook& DialogHook() {
    static TLogonBatchFileCreator::TDialogHook hook;
    return hook;
}

std::string ReplaceAllText(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

/// The extension of the file name part, with its dot; empty when it has none.
std::string ExtractFileExt(const std::string& fileName) {
    const std::size_t slash = fileName.rfind('/');
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    return fileName.substr(dot);
}

std::string ParamsLabel(const TLogonOption* option) {
    return option ? MaskPassword(option->GetCmdParams()) : std::string();
}

std::string TypeLabel(const TLogonOption* option, std::string_view side) {
    if (!option) {
        return {};
    }
    const std::string caption = option->GetCaption();
    return caption.empty() ? std::string() : caption + std::string(side);
}

} // namespace

void TLogonBatchFileCreator::SetDialogHook(TDialogHook hook) {
    DialogHook() = std::move(hook);
}

void TLogonBatchFileCreator::ShowCreateDialogFor(const std::string& sessionFile) {
    if (!DialogHook()) {
        throw std::runtime_error("This program was built without its window.");
    }
    DialogHook()(*this, sessionFile);
}

std::unique_ptr<TLogonBatchOptions> TLogonBatchFileCreator::NewBatchOptions() const {
    auto options = std::make_unique<TLogonBatchOptions>();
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
    options.LogFile = withExt(".log");
    options.BatchFile = withExt(".sh");
}

bool TSessionManager::IsSessionChanged(const TTaskSession& session) {
    if (session.SessionFileName.empty()) {
        return true;
    }
    try {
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
    return !session.IsBlank() && IsSessionChanged(session);
}

std::string TSessionManager::SaveQuestion(const TTaskSession& session) {
    return "Save changed session now?\r\n" + GetSessionTitle(session);
}

std::string TSessionManager::SaveDialogDescription(const TTaskSession& session) {
    return "Save Session (" + ReplaceAllText(GetSessionTitle(session), "\r\n", "  ") + ")";
}

bool TSessionManager::CheckSessionFileName(const std::string& name, const std::string& defaultExt,
                                           std::string& fileName, std::string& errorMsg) {
    fileName = Trim(name);
    errorMsg.clear();
    if (fileName.empty()) {
        errorMsg = "Please choose/enter Sessoin file.";
        return false;
    }
    if (fileName.find('/') == std::string::npos) {
        const std::string folder = ChildPathIgnoringCase(GetDocumentsFolder(), "Kestrin");
        ForceDirectories(folder);
        fileName = folder + "/" + ReplaceAllText(fileName, " ", "_");
    }
    if (ExtractFileExt(fileName).empty()) {
        fileName += "." + defaultExt;
    }
    if (FileExists(fileName)) {
        return true;
    }
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, "\n", 1) != 1) {
        const std::string error = std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        errorMsg =
            "Can not create Session file \"" + fileName + "\": " + error + ", please select another file.";
        return false;
    }
    ::close(fd);
    return true;
}

bool TSessionManager::SaveSession(TTaskSession& session, const std::string& fileName, bool makeBatch) {
    session.SaveToFile(fileName);
    const bool exists = FileExists(fileName);
    if (exists && makeBatch) {
        FBatchFileCreator.ShowCreateDialogFor(fileName);
    }
    return exists;
}

} // namespace kestrin
