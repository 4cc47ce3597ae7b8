#pragma once
// Moves the folder page's settings to and from the folder choice options of a folder session.

#include "ui/wizard/DataConvertController.h"

namespace kestrin {

class TFolderChoiceView;

class TFolderChoiceController : public TDataConvertController {
public:
    void SetOptions(TDataConvertModel* options) override;

protected:
    void InitUI() override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;

private:
    TFolderChoiceView& FolderView() const;
};

} // namespace kestrin
