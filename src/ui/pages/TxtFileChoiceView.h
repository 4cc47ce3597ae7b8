#pragma once
// The file half of the text source page: the data file field and its size or problem.

#include "ui/wizard/DataConvertView.h"

#include <cstdint>
#include <string>

namespace kestrin {

class TTxtFileChoiceUIPackage;

class TTxtFileChoiceView : public TDataConvertView {
public:
    explicit TTxtFileChoiceView(TTxtFileChoiceUIPackage& package);

    std::string DataFile() const;
    /// Puts the name into the field (which reports the change) and checks the file.
    void SetDataFile(const std::string& fileName);
    /// Shows the size of the named file, or why it cannot be read, in the size label; false when
    /// it cannot be read.
    bool CheckFile();
    /// An empty field or a missing file shows its message and answers false.
    bool CheckInput() override;

    /// "123 Bytes", "  2.000 KB" style size text of a file of `size` bytes.
    static std::string SizeText(std::int64_t size);

private:
    void ChangedShowingErrors();
    TTxtFileChoiceUIPackage& FPackage;
};

} // namespace kestrin
