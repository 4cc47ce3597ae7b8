#pragma once
// The batch-file dialog of a program that logs on to databases: it shows each database's
// command-line logon (password masked) and stores the logons in the session file.

#include "ui/forms/BatchFileCreateDlg.h"

#include <memory>

class QLabel;

namespace kestrin {

class TLogonBatchFileCreator;
class TLogonBatchOptions;

class TLogonBatchFileCreateDlg : public TBatchFileCreateDlg {
    Q_OBJECT
public:
    /// The options take the creator's keyword and logon options.
    explicit TLogonBatchFileCreateDlg(const TLogonBatchFileCreator& creator, QWidget* parent = nullptr);
    ~TLogonBatchFileCreateDlg() override;

    QLabel* lblSourceDBType;
    QLabel* lblSourceDBOptionString;
    QLabel* lblDestDBType;
    QLabel* lblDestDBOptionString;

    TLogonBatchOptions& LogonOptions() const { return *FOptions; }
    void PresetSessionFile(const QString& sessionFile) override;

    /// Shows the dialog for the creator (its fields preset for `sessionFile` when not empty) as
    /// the window's batch-file dialog.
    static void ShowFor(TLogonBatchFileCreator& creator, const std::string& sessionFile);

protected:
    TBatchOptions& Options() override;

private:
    std::unique_ptr<TLogonBatchOptions> FOptions;
};

} // namespace kestrin
