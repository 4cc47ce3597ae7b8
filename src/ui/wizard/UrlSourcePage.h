#pragma once
// What the 1-to-1 wizard asks of its URL page (TOpenUrlDlg, a TWizardDlg that also implements
// this). The wizard builds the page by the class name "OpenUrlDlg".

#include <string>

namespace kestrin {

class TUrlSourcePage {
public:
    virtual ~TUrlSourcePage() = default;
    /// The wizard's source type (the save-to file's extension follows it).
    virtual void SetSourceType(const std::string& sourceType) = 0;
    /// Next was pressed: whether the data file has been downloaded completely (downloading it
    /// first when needed); shows the page's message when not.
    virtual bool DownloadCompleted() = 0;
    /// The address and the file it is saved to.
    virtual std::string Url() const = 0;
    virtual std::string SaveToFileName() const = 0;
    /// Fills the address and the save-to file (a loaded session).
    virtual void SetUrlAndFile(const std::string& url, const std::string& fileName) = 0;
};

} // namespace kestrin
