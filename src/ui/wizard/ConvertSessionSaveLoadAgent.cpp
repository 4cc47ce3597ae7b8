/*
 * Moves a session between the pages and its file through the form mapper, the change question and
 * the save dialog. Saving copies the pages into the session first; loading reads the file and then
 * loads every controller.
 */
#include "ui/wizard/ConvertSessionSaveLoadAgent.h"

#include "session/ConvertSession.h"
#include "session/SessionManager.h"
#include "ui/forms/SessionSaveDlg.h"
#include "ui/wizard/ConvertSessionFormMapper.h"

#include <QMessageBox>
#include <exception>
#include <filesystem>

namespace kestrin {

bool TConvertSessionSaveLoadAgent::SaveIfChanged() {
    try {
        // The copy comes first so that NeedsSaving sees the values now on the pages.
        FMapper.SaveAll();
        if (!TSessionManager::NeedsSaving(FSession)) {
            return true;
        }
        const auto answer = QMessageBox::question(
            Parent(), QObject::tr("Confirm"), QString::fromStdString(TSessionManager::SaveQuestion(FSession)),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        // No skips the save but still lets the wizard close.
        if (answer != QMessageBox::Yes) {
            return true;
        }
        if (!FMapper.ValidateAll()) {
            return false;
        }
        SaveWithDialog();
        return true;
    } catch (const std::exception&) {
        return true;
    }
}

bool TConvertSessionSaveLoadAgent::SaveSessionAs() {
    // Unlike SaveIfChanged, the check here comes before the copy into the session.
    if (!FMapper.ValidateAll()) {
        return false;
    }
    FMapper.SaveAll();
    return SaveWithDialog();
}

void TConvertSessionSaveLoadAgent::LoadSessionFile(const std::string& fileName) {
    FSession.LoadFromFile(fileName);
    FMapper.LoadAll();
}

bool TConvertSessionSaveLoadAgent::SaveWithDialog() {
    TSessionSaveDlg dialog(Parent());
    dialog.SetSessionFile(FSession.SessionFileName);
    dialog.SetFileKind(FSession.FileFilter, FSession.DefaultExt);
    dialog.SetDescription(TSessionManager::SaveDialogDescription(FSession));
    dialog.exec();
    if (dialog.Saved) {
        return FManager.SaveSession(FSession, dialog.FileName(), dialog.MakeBatch);
    }
    // A cancelled dialog answers whether the session already has a file on disk, for example true
    // for a session loaded from a file that still exists.
    return !FSession.SessionFileName.empty() && std::filesystem::exists(FSession.SessionFileName);
}

} // namespace kestrin
