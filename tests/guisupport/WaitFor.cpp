#include "guisupport/WaitFor.h"

#include <QDeadlineTimer>
#include <QTest>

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

} // namespace tarnwick::test
