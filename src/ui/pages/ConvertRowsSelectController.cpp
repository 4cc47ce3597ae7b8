/*
 * Creates the rows-select view over the page's controls and copies its choices to and from the
 * session's rows-select options. Saving stores the combo's text as the row type and 0 rows for
 * "All"; loading picks the matching combo entry and shows or hides the part fields to suit.
 */
#include "ui/pages/ConvertRowsSelectController.h"

#include "platform/TextConv.h"
#include "session/ConvertOptions.h"
#include "ui/pages/ConvertRowsSelectUIPackage.h"
#include "ui/pages/ConvertRowsSelectView.h"

#include <QComboBox>
#include <QSpinBox>

namespace kestrin {

void TConvertRowsSelectController::InitUI() {
    SetView(std::make_unique<TConvertRowsSelectView>(PackageAs<TConvertRowsSelectUIPackage>()));
}

TConvertRowsSelectView& TConvertRowsSelectController::RowsView() const {
    // The view is created in InitUI, so this requires that InitUI has run.
    return *TRttiUtil::AsType<TConvertRowsSelectView>(View());
}

void TConvertRowsSelectController::DoSaveSessionOptions() {
    auto& options = OptionsAs<TConvertRowsSelectOptions>();
    const TConvertRowsSelectUIPackage& package = RowsView().Package();
    const QString text = package.cbbConvertRows->currentText();
    options.LoadRowsType = text.toStdString();
    // Any entry other than "All" stores the spin box's row count; "All" stores 0.
    options.LoadRows = text == "All" ? 0 : package.edtConvertRows->value();
    options.SkipRows = package.edtSkipRows->value();
}

void TConvertRowsSelectController::DoLoadSessionOptions() {
    auto& options = OptionsAs<TConvertRowsSelectOptions>();
    TConvertRowsSelectView& view = RowsView();
    const TConvertRowsSelectUIPackage& package = view.Package();
    // The fields are set while a TMutedEvents guard is held for the view, and the part fields are
    // then shown or hidden directly from the loaded type.
    const TMutedEvents muted(view);
    const int index = package.cbbConvertRows->findText(QString::fromStdString(options.LoadRowsType));
    // An unknown stored type leaves the combo and part-field visibility as they were; the counts
    // are still loaded.
    if (index >= 0) {
        package.cbbConvertRows->setCurrentIndex(index);
        view.ShowPartFields(SameTextAscii(options.LoadRowsType, "part"));
    }
    package.edtConvertRows->setValue(options.LoadRows);
    package.edtSkipRows->setValue(options.SkipRows);
}

} // namespace kestrin
