// One-shot waits on Qt's timers.
#include "platform/WaitTimer.h"

#include <QTimer>

#include <utility>

namespace {

class CQtWaitTimer : public CWaitTimer
{
public:
    explicit CQtWaitTimer(std::function<void()> fnElapsed) : m_fnElapsed(std::move(fnElapsed))
    {
        m_timer.setSingleShot(true);
        // The timer is also the context object, so the callback runs on the timer's thread and the
        // connection ends with it.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { m_fnElapsed(); });
    }

    // QTimer begins afresh if already running: a 300 ms wait started again after 200 ms ends 500
    // ms after the first start.
    void Start(std::chrono::milliseconds wait) override { m_timer.start(wait); }
    void Stop() override { m_timer.stop(); }
    bool IsActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_fnElapsed;
};

class CQtWaitTimers : public CWaitTimers
{
public:
    std::unique_ptr<CWaitTimer> MakeTimer(std::function<void()> fnElapsed) override
    {
        return std::make_unique<CQtWaitTimer>(std::move(fnElapsed));
    }
};

} // namespace

CWaitTimers& QtWaitTimers()
{
    // Made on the first call; the timers it hands out keep no reference to it.
    static CQtWaitTimers s_timers;
    return s_timers;
}
