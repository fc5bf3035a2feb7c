#pragma once
// Views: the controls of one page part, filled by the program and watched for
// the user's edits. While the program fills them, the change events the view
// registered are muted (their connections dropped), so that filling never
// counts as an edit.
#include "platform/Object.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

class TDataConvertView : public QObject, public TObject {
    Q_OBJECT
public:
    using TChanged = std::function<void(QObject* sender)>;

    TDataConvertView() = default;
    ~TDataConvertView() override;

    // Connects the control's signal to the view's handler (the view is the
    // context, so the connection ends with it) and registers it for muting
    // under the control's name, a point and the event's name.
    template <class Control, class Signal, class Handler>
    void AddMutedEvent(Control* control, const QString& eventName, Signal signal, Handler handler);

    // Drops every registered connection; each event keeps how to make its own
    // again, so muting twice loses nothing.
    void MuteEvents();
    // Connects every muted event again, once: unmuting twice connects nothing twice.
    void UnmuteEvents();
    bool EventsMuted() const { return EventsMuted_; }

    // Calls OnChanged when it is set.
    void NotifyChanged(QObject* sender);
    TChanged OnChanged;

    // The view's own checks; true in the root.
    virtual bool ValidateView() { return true; }

private:
    struct TMutedEvent {
        QString Name;
        std::function<QMetaObject::Connection()> Connect;
        QMetaObject::Connection Connection;
    };
    std::vector<TMutedEvent> MutedEvents;
    bool EventsMuted_ = false;
};

// Mutes a view's events for one scope, also when the filling fails.
class TMutedEventsScope {
public:
    explicit TMutedEventsScope(TDataConvertView& view) : View(view) { View.MuteEvents(); }
    ~TMutedEventsScope() { View.UnmuteEvents(); }
    TMutedEventsScope(const TMutedEventsScope&) = delete;
    TMutedEventsScope& operator=(const TMutedEventsScope&) = delete;

private:
    TDataConvertView& View;
};

template <class Control, class Signal, class Handler>
void TDataConvertView::AddMutedEvent(Control* control, const QString& eventName, Signal signal, Handler handler)
{
    TMutedEvent event;
    event.Name = control->objectName() + "." + eventName;
    event.Connect = [this, control, signal, handler] { return QObject::connect(control, signal, this, handler); };
    if (!EventsMuted_)
        event.Connection = event.Connect();
    MutedEvents.push_back(std::move(event));
}

} // namespace tarnwick
