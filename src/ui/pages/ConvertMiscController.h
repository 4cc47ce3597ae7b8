#pragma once
// The error limit and the log file of a run. The controller drives the two fields itself.

#include "ui/wizard/DataConvertController.h"

#include <QMetaObject>
#include <QString>

namespace kestrin {

class TConvertMiscUIPackage;

class TConvertMiscController : public TDataConvertController {
public:
    ~TConvertMiscController() override;

    /// The log file a new wizard starts with: the user data folder + today as "yyyymmdd" + ".log".
    static QString DefaultLogFile();
    /// Makes sure the log file can be written, creating it when missing and leaving an existing
    /// file's content alone. On failure shows "Can not create log file ..." and empties the field.
    void CheckLogFile();

protected:
    /// The log field takes no typing; its change runs the check; it starts with DefaultLogFile.
    void InitUI() override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;

private:
    TConvertMiscUIPackage& Package() const;

    QMetaObject::Connection FLogFileChanged;
};

} // namespace kestrin
