#pragma once
// Saving and loading a wizard's session: copies between the pages and the session through the
// form mapper, the question for a changed session and the save dialog.

#include <functional>
#include <string>

class QWidget;

namespace kestrin {

class TConvertSession;
class TConvertSessionFormMapper;
class TSessionManager;

class TConvertSessionSaveLoadAgent {
public:
    TConvertSessionSaveLoadAgent(TConvertSession& session, TConvertSessionFormMapper& mapper,
                                 TSessionManager& manager)
        : FSession(session), FMapper(mapper), FManager(manager) {}

    /// The window the question and the save dialog belong to.
    std::function<QWidget*()> DialogParent;

    /// Used when the wizard closes: copies the pages into the session; for a session worth
    /// saving that changed, asks "Save changed session now?" and, on Yes, checks the pages (a
    /// failed check answers false: the wizard stays) and runs the save dialog. Any error is
    /// swallowed; the answer is then true.
    bool SaveIfChanged();
    /// The Save Session button: checks the pages, copies them into the session and runs the save
    /// dialog; answers whether the session file exists afterwards.
    bool SaveSessionAs();
    /// Loads the file into the session and shows it on the pages.
    void LoadSessionFile(const std::string& fileName);
    /// The save dialog, then the save (and the batch-file dialog when asked for).
    bool SaveWithDialog();

private:
    QWidget* Parent() const { return DialogParent ? DialogParent() : nullptr; }

    TConvertSession& FSession;
    TConvertSessionFormMapper& FMapper;
    TSessionManager& FManager;
};

} // namespace kestrin
