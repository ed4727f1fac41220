// Waiting in a Qt test: the event loop runs (timers, queued calls, what the
// display server says) until what is awaited holds.
#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

// Runs the event loop until done() holds, or ms have passed; whether it held.
// done() is looked at every 20 ms at least, and the loop sleeps meanwhile.
inline bool Within(int ms, const std::function<bool()>& done)
{
    for (QDeadlineTimer deadline(ms); !done();) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
