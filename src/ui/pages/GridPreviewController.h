#pragma once
// The preview grid of the summary page: the source's sample rows under the destination columns
// they will be written to, the columns that are not imported hidden.

#include "ui/wizard/DataConvertController.h"

#include <QString>

class QTableWidget;

namespace kestrin {

class TGridPreviewController : public TDataConvertController {
public:
    /// Widest a column grows to fit its texts.
    static constexpr int MaxColumnWidth = 200;
    /// Width of a column before it is fitted to its texts.
    static constexpr int DefaultColumnWidth = 64;

    void SetSourceDestOptions(TSourceOptions* source, TDestOptions* dest) override;
    /// The sample rows again (a new source).
    void SourceChanged() override;
    /// The headers and hidden columns again (a new mapping).
    void MappingChanged() override;

    /// The destination column source column `column` goes to; empty when it is not imported.
    QString HeaderOf(int column) const;

protected:
    void InitUI() override;
    void DoLoadSessionOptions() override;

private:
    QTableWidget& Grid() const;
    void Reset();
    void FitColumn(int column, const QString& text);
    void ShowRows();
    void ShowHeaders();
    void HideUnselected();

    TSourceOptions* FSource = nullptr;
    TDestOptions* FDest = nullptr;
};

} // namespace kestrin
