#pragma once
// Small helpers the pages share.
#include <QApplication>
#include <QCursor>

namespace tarnwick {

// A busy cursor while a short, bounded read runs on the GUI thread.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::BusyCursor)); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace tarnwick
