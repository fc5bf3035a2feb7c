/*
 * Muting drops each registered connection, and unmuting rebuilds it from the event's stored
 * connect function. The muted flag also decides whether AddMutedEvent connects a new event
 * straight away.
 */
#include "ui/framework/DataConvertView.h"

namespace tarnwick {

TDataConvertView::~TDataConvertView() = default;

void TDataConvertView::MuteEvents()
{
    for (TMutedEvent& event : MutedEvents) {
        if (event.Connection)
            QObject::disconnect(event.Connection);
        event.Connection = {};
    }
    EventsMuted_ = true;
}

void TDataConvertView::UnmuteEvents()
{
    for (TMutedEvent& event : MutedEvents) {
        // Only events without a live connection reconnect, so a second unmute adds no duplicate.
        if (!event.Connection)
            event.Connection = event.Connect();
    }
    EventsMuted_ = false;
}

void TDataConvertView::NotifyChanged(QObject* sender)
{
    if (OnChanged)
        OnChanged(sender);
}

} // namespace tarnwick
