// Polls a condition every 20 ms, without an event loop, for tests that watch
// another process (a trace file, a bus name): true once it holds, false when
// ms milliseconds passed first.
#pragma once

#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace nx::test {

inline bool PollUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QThread::msleep(20);
    return done();
}

}  // namespace nx::test
