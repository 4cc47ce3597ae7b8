#include "ui/wizard/DataConvertView.h"

#include "app/Log.h"

#include <exception>

namespace kestrin {

TDataConvertView::~TDataConvertView() {
    // The controls may outlive the view; their signals must no longer reach it.
    for (auto& event : FEvents) {
        QObject::disconnect(event.Connection);
    }
}

std::size_t TDataConvertView::AddEvent(QObject* control, const std::string& eventName,
                                       TNotifyHandler handler) {
    if (!handler) {
        handler = [this] { Changed(); };
    }
    FEvents.push_back({control->objectName().toStdString() + "." + eventName, std::move(handler), {}});
    if (FEventsDisabled) {
        // Registered while muted: park it like the others.
        FSavedHandlers.Add(FEvents.back().Key, std::move(FEvents.back().Handler));
        FEvents.back().Handler = nullptr;
    }
    return FEvents.size() - 1;
}

void TDataConvertView::Fire(std::size_t index) {
    // A copy: the handler may register or mute events.
    TNotifyHandler handler = FEvents[index].Handler;
    if (!handler) {
        return;
    }
    // Called from a Qt signal: an exception must not unwind through Qt. A change the options
    // cannot take yet (a file name half typed) is logged; Next checks the page and says why.
    try {
        handler();
    } catch (const std::exception& e) {
        Global().Error("Change of " + FEvents[index].Key + ": " + e.what());
    }
}

void TDataConvertView::DisableEvents() {
    if (FEventsDisabled) {
        return;
    }
    for (auto& event : FEvents) {
        FSavedHandlers.Add(event.Key, std::move(event.Handler));
        event.Handler = nullptr;
    }
    FEventsDisabled = true;
}

void TDataConvertView::EnableEvents() {
    if (!FEventsDisabled) {
        return;
    }
    for (auto& event : FEvents) {
        event.Handler = FSavedHandlers.Get(event.Key);
    }
    FEventsDisabled = false;
}

std::vector<std::string> TDataConvertView::EventKeys() const {
    std::vector<std::string> keys;
    for (const auto& event : FEvents) {
        keys.push_back(event.Key);
    }
    return keys;
}

void TDataConvertView::Changed() {
    if (OnChange) {
        OnChange(this);
    }
}

void TDataConvertView::RegisterEvent(QLineEdit* control, TNotifyHandler handler) {
    RegisterEvent(control, "OnChange", &QLineEdit::textChanged, std::move(handler));
}

void TDataConvertView::RegisterEvent(QPlainTextEdit* control, TNotifyHandler handler) {
    RegisterEvent(control, "OnChange", &QPlainTextEdit::textChanged, std::move(handler));
}

void TDataConvertView::RegisterEvent(QComboBox* control, TNotifyHandler handler) {
    RegisterEvent(control, "OnChange", &QComboBox::currentTextChanged, std::move(handler));
}

void TDataConvertView::RegisterEvent(QAbstractButton* control, TNotifyHandler handler) {
    if (control->isCheckable()) {
        RegisterEvent(control, "OnClick", &QAbstractButton::toggled, std::move(handler));
    } else {
        RegisterEvent(control, "OnClick", &QAbstractButton::clicked, std::move(handler));
    }
}

void TDataConvertView::RegisterEvent(QSpinBox* control, TNotifyHandler handler) {
    RegisterEvent(control, "OnChange", &QSpinBox::valueChanged, std::move(handler));
}

void TDataConvertView::RegisterEvent(QDoubleSpinBox* control, TNotifyHandler handler) {
    RegisterEvent(control, "OnChange", &QDoubleSpinBox::valueChanged, std::move(handler));
}

} // namespace kestrin
