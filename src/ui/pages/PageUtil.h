#pragma once
// Small helpers the pages share.
#include "ui/framework/BackgroundWork.h"
#include "ui/framework/DataConvertView.h"

#include <QString>

#include <algorithm>
#include <string>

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

// The characters a grid cell shows of a value.
constexpr qsizetype kCellChars = 600;

// The start of a value as a grid cell shows it; a value of megabytes (a large
// array as text) is not converted whole. A character takes at most four bytes,
// so these bytes hold the characters shown.
inline QString CellText(const std::string& value)
{
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(std::min<std::size_t>(value.size(), 4 * kCellChars)))
        .left(kCellChars);
}

} // namespace tarnwick
