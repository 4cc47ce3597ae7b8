#pragma once
// The controllers of the text source page: the file choice, the parse settings, and the text
// source controller that holds both and edits the session's text source options.

#include "ui/wizard/DataConvertController.h"

#include <memory>
#include <string>

namespace kestrin {

class TTxtFileChoiceView;
class TTxtParseView;

class TTxtFileChoiceController : public TDataConvertController {
public:
    void SetDataFile(const std::string& fileName);
    /// The file in the field (empty before the view exists).
    std::string DataFile() const;

protected:
    void InitUI() override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;

private:
    TTxtFileChoiceView& FileView() const;
};

class TTxtParseController : public TDataConvertController {
public:
    /// The view takes the file (reset, detection, previews), then the options follow it.
    void SetFile(const std::string& fileName);

protected:
    void InitUI() override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;

private:
    TTxtParseView& ParseView() const;
};

class TTxtSourceController : public TDataConvertController {
public:
    TTxtSourceController();
    ~TTxtSourceController() override;

    /// Hands the file choice and parse options of the text source options to the children.
    void SetOptions(TDataConvertModel* options) override;
    /// Any set type but "SetType1To1" takes the file choice out of loading, saving and checking:
    /// the folder fills the field.
    void SetSetType(const std::string& setType);
    const std::string& SetType() const { return FSetType; }
    void SetSourceDataFile(const std::string& fileName) override;

    TTxtFileChoiceController& FileChoice() const { return *FFileChoice; }
    TTxtParseController& Parse() const { return *FParse; }

protected:
    void InitUIForSubControllers() override;

private:
    void FileChanged(const std::string& fileName);

    std::string FSetType = "SetType1To1";
    std::unique_ptr<TTxtFileChoiceController> FFileChoice;
    std::unique_ptr<TTxtParseController> FParse;
};

} // namespace kestrin
