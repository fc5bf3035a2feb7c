#pragma once
// Small helpers the pages share.
#include "ui/framework/BackgroundWork.h"
#include "ui/framework/DataConvertView.h"


namespace tarnwick {

// Mutes a view's events for one scope unless they are muted already, so a
// fill inside another fill does not unmute the outer one early.
class TNestedMute {
public:
    explicit TNestedMute(TDataConvertView& view) : View(view), WasMuted(view.EventsMuted())
    {
        if (!WasMuted)
            View.MuteEvents();
    }
    ~TNestedMute()
    {
        if (!WasMuted)
            View.UnmuteEvents();
    }
    TNestedMute(const TNestedMute&) = delete;
    TNestedMute& operator=(const TNestedMute&) = delete;

private:
    TDataConvertView& View;
    bool WasMuted;
};

} // namespace tarnwick
