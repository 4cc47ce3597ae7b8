#pragma once
// The view of one page area: reads and writes the controls of a part package and reports the
// user's changes.
//
// How pages use it: derive a view, take the package in the constructor and register every control
// event that reports a user change, e.g. RegisterEvent(pkg.edtDataFile) (a line edit's
// "OnChange"), RegisterEvent(pkg.chkHeader) (a button's "OnClick") or the generic
// RegisterEvent(control, "OnSelect", &QComboBox::activated, handler). Without a handler the
// event raises the view's OnChange. Every fill of the controls from options (the controller's
// DoLoadSessionOptions, a reset) runs muted, with TMutedEvents muted(view) or between
// DisableEvents and EnableEvents: registered events then do nothing, so filling never raises
// OnChange. Override CheckInput to validate the controls; it shows its own message and answers
// false when the page must stay.

#include "pgaccess/RttiUtil.h"
#include "ui/wizard/NotifyEventMap.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QObject>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <functional>
#include <string>
#include <vector>

namespace kestrin {

class TDataConvertView : public TObject {
public:
    using TChangeEvent = std::function<void(TObject* sender)>;

    TDataConvertView() = default;
    ~TDataConvertView() override;
    TDataConvertView(const TDataConvertView&) = delete;
    TDataConvertView& operator=(const TDataConvertView&) = delete;

    /// Raised (with the view as sender) when the user changed something; set by the controller.
    TChangeEvent OnChange;

    /// Validates the controls; shows its own message and answers false on failure.
    virtual bool CheckInput() { return true; }

    /// Parks every registered handler, so the controls' events do nothing.
    void DisableEvents();
    /// Puts the parked handlers back.
    void EnableEvents();
    bool EventsDisabled() const { return FEventsDisabled; }

    /// The keys of the registered events ("edtDataFile.OnChange"), in registration order.
    std::vector<std::string> EventKeys() const;

protected:
    /// Registers `signal` of `control` as the event `eventName`; `handler` empty means Changed().
    template <class Control, class Signal>
    void RegisterEvent(Control* control, const std::string& eventName, Signal signal,
                       TNotifyHandler handler = {}) {
        const std::size_t index = AddEvent(control, eventName, std::move(handler));
        FEvents[index].Connection =
            QObject::connect(control, signal, control, [this, index] { Fire(index); });
    }
    /// A line edit's text change, "OnChange".
    void RegisterEvent(QLineEdit* control, TNotifyHandler handler = {});
    /// A memo's text change, "OnChange".
    void RegisterEvent(QPlainTextEdit* control, TNotifyHandler handler = {});
    /// A combo box's text change (selection or typing), "OnChange".
    void RegisterEvent(QComboBox* control, TNotifyHandler handler = {});
    /// A check box's or radio button's toggle, or a push button's click: "OnClick".
    void RegisterEvent(QAbstractButton* control, TNotifyHandler handler = {});
    /// A number field's change, "OnChange".
    void RegisterEvent(QSpinBox* control, TNotifyHandler handler = {});
    void RegisterEvent(QDoubleSpinBox* control, TNotifyHandler handler = {});

    /// Raises OnChange with this view as sender.
    void Changed();

private:
    struct TRegisteredEvent {
        std::string Key;
        TNotifyHandler Handler;
        QMetaObject::Connection Connection;
    };
    std::size_t AddEvent(QObject* control, const std::string& eventName, TNotifyHandler handler);
    void Fire(std::size_t index);

    std::vector<TRegisteredEvent> FEvents;
    bool FEventsDisabled = false;
    TNotifyEventMap FSavedHandlers;
};

/// Mutes a view for the length of a scope (events are enabled again on every way out).
class TMutedEvents {
public:
    explicit TMutedEvents(TDataConvertView& view) : FView(view), FWasDisabled(view.EventsDisabled()) {
        if (!FWasDisabled) {
            FView.DisableEvents();
        }
    }
    ~TMutedEvents() {
        if (!FWasDisabled) {
            FView.EnableEvents();
        }
    }
    TMutedEvents(const TMutedEvents&) = delete;
    TMutedEvents& operator=(const TMutedEvents&) = delete;

private:
    TDataConvertView& FView;
    bool FWasDisabled;
};

} // namespace kestrin
