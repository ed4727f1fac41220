// Threads of the program's own, the VCL's way. A TThread runs its Execute on
// a thread of its own and hands work back to the main thread (the one that
// runs the message loop) with Queue, or with Synchronize, which waits until
// it has run; the main thread runs that work from its message loop
// (CheckSynchronize), which the widget set wakes for it. A TWorkerThread is
// a TThread that carries out jobs, one at a time, in the order they were
// posted.
//
//   BusThread->Post([] {               // on the worker
//       const std::string text = ...;  // the slow part
//       BusThread->Queue([text] { Form1->temp->SetCaption(text); });  // back on the main thread
//   });
#pragma once

#include <deque>
#include <functional>
#include <thread>

#include "ui/forms/Forms.h"

namespace Forms {

using TThreadMethod = std::function<void()>;

class TThread {
public:
    TThread() = default;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    // Asks the thread to end and waits for it; whatever it queued and the
    // main thread has not run yet is dropped, and so is whatever it queues
    // from now on (a Synchronize returns without its method having run).
    virtual ~TThread();

    // Starts Execute on the thread (once).
    void Start();
    // Asks Execute to end; it looks at Terminated.
    void Terminate();
    bool Terminated() const;
    // On the main thread: waits until Execute has returned, running the work
    // threads queue for the main thread meanwhile (so that a Synchronize of
    // the thread cannot wait for it for ever).
    void WaitFor();

    // From the thread: runs method on the main thread, later (Queue) or
    // before returning (Synchronize). On the main thread Synchronize runs
    // it at once.
    void Queue(TThreadMethod method);
    void Synchronize(TThreadMethod method);

protected:
    virtual void Execute() = 0;
    // What the destructor does; a derived class whose Execute uses its own
    // members does it first, in its own destructor.
    void Abandon();

    // Under the form layer's thread lock, which Execute of a thread of the
    // layer's own holds while it looks.
    bool terminated_ = false;

private:
    void Run();

    bool abandoned_ = false;  // going: nothing it queues runs any more
    std::thread thread_;
    bool finished_ = false;  // Execute has returned
};

// On the main thread: runs the work the threads have queued so far, in
// order. Returns whether it ran any. The widget set's message loop is woken
// for it (Forms::WakeMainThread) whenever work is queued.
bool CheckSynchronize();

// A thread that carries out posted jobs, one at a time, in order. A
// component: it goes with its owner, after the job it is running.
class TWorkerThread : public TComponent, public TThread {
public:
    explicit TWorkerThread(TComponent* Owner);  // started at once
    ~TWorkerThread() override;

    // From the main thread: the job runs on the worker after those before it.
    void Post(TThreadMethod job);
    // Jobs posted and not yet over (the running one included).
    bool Busy() const;
    // Drops the jobs not yet begun.
    void CancelPending();
    // On the main thread: waits until every job posted so far is over, then
    // runs the work queued for the main thread (as WaitFor does meanwhile).
    void WaitForIdle();

protected:
    void Execute() override;

private:
    std::deque<TThreadMethod> jobs_;
    bool running_ = false;  // a job is under way
};

}  // namespace Forms
