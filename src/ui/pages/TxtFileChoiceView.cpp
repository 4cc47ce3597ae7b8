/*
 * Checks the data file named in the field of a text source page and reports on it. Each edit that
 * leaves non-blank text runs CheckFile, which writes the file's size, or why it cannot be read,
 * into the size label. The edit then reports the change, and any exception from that is shown as a
 * page message. CheckInput runs its own check in the page, shows the first problem as a page
 * message and puts focus back in the field.
 */
#include "ui/pages/TxtFileChoiceView.h"

#include "textsource/TextEncoding.h"
#include "ui/pages/PageControls.h"
#include "ui/pages/TxtSourceUIPackage.h"

#include <QLabel>
#include <QLineEdit>
#include <cstdio>
#include <exception>
#include <filesystem>

namespace kestrin {

namespace {

bool IsRegularFile(const std::string& name) {
    std::error_code ec;
    // The error_code form makes a name that cannot be inspected count as not a regular file
    // instead of throwing.
    return std::filesystem::is_regular_file(name, ec);
}

} // namespace

TTxtFileChoiceView::TTxtFileChoiceView(TTxtFileChoiceUIPackage& package) : FPackage(package) {
    // Without a data file field, no edit handler is registered.
    if (FPackage.edtDataFile == nullptr)
        return;
    RegisterEvent(FPackage.edtDataFile, [this] {
        // Blank text neither runs the check nor reports a change, so the label keeps its previous
        // text.
        if (FPackage.edtDataFile->text().trimmed().isEmpty())
            return;
        CheckFile();
        ChangedShowingErrors();
    });
}

std::string TTxtFileChoiceView::DataFile() const {
    return FPackage.edtDataFile ? FPackage.edtDataFile->text().trimmed().toStdString() : std::string();
}

std::string TTxtFileChoiceView::SizeText(std::int64_t size) {
    char buffer[64];
    // Sizes below 1024 show as whole bytes, sizes below 1048576 as KB with three decimals, and
    // larger ones as MB padded to width 8. For example, 1536 gives "1.500 KB" and 3145728 gives "
    // 3.000 MB".
    if (size < 1024)
        std::snprintf(buffer, sizeof buffer, "%lld Bytes", static_cast<long long>(size));
    else if (size < 1048576)
        std::snprintf(buffer, sizeof buffer, "%3.3f KB", static_cast<double>(size) / 1024.0);
    else
        std::snprintf(buffer, sizeof buffer, "%8.3f MB", static_cast<double>(size) / 1048576.0);
    return buffer;
}

bool TTxtFileChoiceView::CheckFile() {
    const std::string name = DataFile();
    std::string text;
    bool readable = false;
    if (name.empty()) {
        text.clear();
    } else if (!IsRegularFile(name)) {
        text = "File " + name + " not exists.";
    } else {
        std::error_code ec;
        const auto size = static_cast<std::int64_t>(std::filesystem::file_size(name, ec));
        if (size == 0)
            text = "File " + name + " is empty.";
        else if (!LooksLikeText(name))
            text = "File " + name + " is not a text file.";
        else {
            text = "File Size: " + SizeText(size);
            readable = true;
        }
    }
    if (FPackage.lblFileSize)
        FPackage.lblFileSize->setText(Q(text));
    // Focus returns to the field only when a name was given, the file cannot be read and the field
    // is enabled.
    if (!readable && !name.empty() && FPackage.edtDataFile && FPackage.edtDataFile->isEnabled())
        FPackage.edtDataFile->setFocus();
    return readable;
}

void TTxtFileChoiceView::SetDataFile(const std::string& fileName) {
    if (FPackage.edtDataFile)
        FPackage.edtDataFile->setText(Q(fileName));
    CheckFile();
}

// The checks run in order (empty name, missing file, not text), and the first that applies gives
// the message.
bool TTxtFileChoiceView::CheckInput() {
    QLineEdit* edit = FPackage.edtDataFile;
    const std::string name = DataFile();
    std::string message;
    if (name.empty())
        message = "select data file";
    else if (!IsRegularFile(name))
        message = "File " + name + " not exists.";
    else if (!LooksLikeText(name))
        message = "File " + name + " is not a text file.";
    if (message.empty())
        return true;
    ShowPageMessage(FPackage.Page(), message);
    if (edit && edit->isEnabled())
        edit->setFocus();
    return false;
}

void TTxtFileChoiceView::ChangedShowingErrors() {
    // What the change sets off reads the file again; its errors leave the page as it is.
    try {
        Changed();
    } catch (const std::exception& e) {
        ShowPageMessage(FPackage.Page(), e.what());
    }
}

} // namespace kestrin
