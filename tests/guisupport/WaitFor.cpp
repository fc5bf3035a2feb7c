/*
 * Both helpers poll with short event-processing waits instead of blocking. WaitFor rechecks `done`
 * about every 10 ms until the deadline. ActivateWindow retries activation up to 10 times, waiting
 * up to 2 s each time.
 */
#include "guisupport/WaitFor.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QWidget>

namespace tarnwick::test {

bool WaitFor(const std::function<bool()>& done, int limitMs)
{
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

bool ActivateWindow(QWidget* window)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        window->activateWindow();
        if (QTest::qWaitForWindowActive(window, 2000))
            return true;
    }
    return false;
}

} // namespace tarnwick::test
