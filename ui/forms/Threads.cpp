#include "ui/forms/Threads.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace Forms {

namespace {

// One lock for all of it: the work queued for the main thread, every
// thread's state and every worker's jobs. Its condition is notified on any
// change of them.
struct Shared {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::pair<const TThread*, TThreadMethod>> queued;
};

Shared& S()
{
    static Shared shared;
    return shared;
}

using Lock = std::unique_lock<std::mutex>;

// With the lock held: queues the method and wakes the main thread.
void QueueLocked(const TThread* owner, TThreadMethod method)
{
    Shared& s = S();
    s.queued.emplace_back(owner, std::move(method));
    s.changed.notify_all();
    WakeMainThread();
}

// With the lock held, on the main thread: waits until done() holds, running
// the work queued for the main thread as it comes.
template <class Done>
void WaitServing(Lock& held, Done done)
{
    Shared& s = S();
    while (!done()) {
        if (!s.queued.empty()) {
            held.unlock();
            CheckSynchronize();
            held.lock();
            continue;
        }
        s.changed.wait(held);
    }
}

}  // namespace

bool CheckSynchronize()
{
    Shared& s = S();
    bool ran = false;
    for (;;) {
        Lock held(s.lock);
        if (s.queued.empty())
            return ran;
        TThreadMethod method = std::move(s.queued.front().second);
        s.queued.pop_front();
        held.unlock();
        method();
        ran = true;
    }
}

// ---- TThread ---------------------------------------------------------------

TThread::~TThread() { Abandon(); }

void TThread::Abandon()
{
    Shared& s = S();
    {
        const std::lock_guard<std::mutex> held(s.lock);
        terminated_ = abandoned_ = true;
        std::erase_if(s.queued, [this](const auto& entry) { return entry.first == this; });
        s.changed.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
}

void TThread::Start()
{
    if (!thread_.joinable())
        thread_ = std::thread(&TThread::Run, this);
}

void TThread::Run()
{
    Execute();
    const std::lock_guard<std::mutex> held(S().lock);
    finished_ = true;
    S().changed.notify_all();
}

void TThread::Terminate()
{
    const std::lock_guard<std::mutex> held(S().lock);
    terminated_ = true;
    S().changed.notify_all();
}

bool TThread::Terminated() const
{
    const std::lock_guard<std::mutex> held(S().lock);
    return terminated_;
}

void TThread::WaitFor()
{
    if (!thread_.joinable())
        return;
    Lock held(S().lock);
    WaitServing(held, [this] { return finished_; });
    held.unlock();
    thread_.join();
}

void TThread::Queue(TThreadMethod method)
{
    const std::lock_guard<std::mutex> held(S().lock);
    if (!abandoned_)
        QueueLocked(this, std::move(method));
}

void TThread::Synchronize(TThreadMethod method)
{
    Shared& s = S();
    if (IsMainThread()) {
        method();
        return;
    }
    Lock held(s.lock);
    bool done = false;
    if (abandoned_)
        return;
    QueueLocked(this, [&method, &done] {
        method();
        const std::lock_guard<std::mutex> again(S().lock);
        done = true;
        S().changed.notify_all();
    });
    s.changed.wait(held, [this, &done] { return done || abandoned_; });
}

// ---- TWorkerThread ---------------------------------------------------------

TWorkerThread::TWorkerThread(TComponent* Owner) : TComponent(Owner)
{
    Start();
}

TWorkerThread::~TWorkerThread()
{
    // Before the jobs go: the job under way ends first, the rest are dropped.
    Abandon();
}

void TWorkerThread::Execute()
{
    Shared& s = S();
    Lock held(s.lock);
    for (;;) {
        s.changed.wait(held, [this] { return terminated_ || !jobs_.empty(); });
        if (terminated_)
            return;
        TThreadMethod job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        held.unlock();
        job();
        job = nullptr;  // what it holds goes before the job counts as over
        held.lock();
        running_ = false;
        s.changed.notify_all();
    }
}

void TWorkerThread::Post(TThreadMethod job)
{
    const std::lock_guard<std::mutex> held(S().lock);
    jobs_.push_back(std::move(job));
    S().changed.notify_all();
}

bool TWorkerThread::Busy() const
{
    const std::lock_guard<std::mutex> held(S().lock);
    return running_ || !jobs_.empty();
}

void TWorkerThread::CancelPending()
{
    const std::lock_guard<std::mutex> held(S().lock);
    jobs_.clear();
}

void TWorkerThread::WaitForIdle()
{
    {
        Lock held(S().lock);
        WaitServing(held, [this] { return !running_ && (jobs_.empty() || terminated_); });
    }
    CheckSynchronize();
}

}  // namespace Forms
