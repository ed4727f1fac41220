// The form layer's threads: work queued for the main thread runs there, in
// order, only when the main thread gets to it; Synchronize waits for it,
// also while the main thread itself waits for the thread; a worker carries
// out its jobs one at a time in the order posted; and a thread that goes
// takes its queued work with it.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ui/forms/Threads.h"

namespace {

using Forms::CheckSynchronize;
using Forms::TWorkerThread;

class FormsThreads : public ::testing::Test {
protected:
    void TearDown() override { CheckSynchronize(); }
};

TEST_F(FormsThreads, AWorkerRunsItsJobsInOrderAndQueuesTheirResultsForTheMainThread)
{
    const std::thread::id main = std::this_thread::get_id();
    TWorkerThread worker(nullptr);
    std::vector<std::string> order;  // main thread only
    std::atomic<bool> onWorker{true};
    for (int job = 0; job < 5; ++job)
        worker.Post([&, job] {
            onWorker = onWorker && std::this_thread::get_id() != main;
            worker.Queue([&order, job] { order.push_back("done " + std::to_string(job)); });
        });
    worker.WaitForIdle();
    EXPECT_TRUE(onWorker);
    EXPECT_FALSE(worker.Busy());
    EXPECT_EQ(order, (std::vector<std::string>{"done 0", "done 1", "done 2", "done 3", "done 4"}));
}

TEST_F(FormsThreads, QueuedWorkWaitsForTheMainThread)
{
    TWorkerThread worker(nullptr);
    bool ran = false;
    worker.Post([&] { worker.Queue([&ran] { ran = true; }); });
    while (worker.Busy())
        std::this_thread::yield();
    EXPECT_FALSE(ran) << "not before the main thread gets to it";
    EXPECT_TRUE(CheckSynchronize());
    EXPECT_TRUE(ran);
    EXPECT_FALSE(CheckSynchronize());
}

// The main thread waits for the worker while the worker waits for the main
// thread: the wait runs the worker's Synchronize.
TEST_F(FormsThreads, SynchronizeRunsWhileTheMainThreadWaitsForTheWorker)
{
    TWorkerThread worker(nullptr);
    int value = 0;
    int seen = -1;
    worker.Post([&] {
        worker.Synchronize([&value] { value = 42; });
        seen = value;  // it ran before Synchronize returned
    });
    worker.WaitForIdle();
    EXPECT_EQ(seen, 42);
}

TEST_F(FormsThreads, AWorkerThatGoesFinishesItsJobAndDropsTheRest)
{
    std::atomic<int> ran{0};
    bool shown = false;
    {
        TWorkerThread worker(nullptr);
        std::atomic<bool> started{false}, cancelled{false};
        worker.Post([&] {
            started = true;
            while (!cancelled)  // still under way when the rest is dropped
                std::this_thread::yield();
            ++ran;
            worker.Queue([&shown] { shown = true; });
        });
        worker.Post([&] { ++ran; });
        while (!started)
            std::this_thread::yield();
        worker.CancelPending();
        cancelled = true;
    }
    EXPECT_EQ(ran, 1) << "the job under way ends; the one behind it is dropped";
    CheckSynchronize();
    EXPECT_FALSE(shown) << "what it queued went with it";
}

// What a thread hands to the main thread goes with it: work it queued that
// the main thread has not run yet, and what it queues or synchronizes while
// it is going. Each case waits for its moment: the job over before the
// thread goes, or the thread seeing itself told to end by its going.
std::atomic<bool> handedOverRan{false};

// A thread of its own that, told to end, hands the main thread one last
// piece of work, by Synchronize when so set, else by Queue. Its Execute uses
// nothing of its own object's, which is gone by then.
std::atomic<bool> lastBySynchronize{false};
std::atomic<bool> lastWordsStarted{false};

class LastWords : public Forms::TThread {
protected:
    void Execute() override
    {
        lastWordsStarted = true;
        while (!Terminated())
            std::this_thread::yield();
        if (lastBySynchronize)
            Synchronize([] { handedOverRan = true; });
        else
            Queue([] { handedOverRan = true; });
    }
};

// Started, then gone once its Execute runs.
void RunLastWords(bool bySynchronize)
{
    lastBySynchronize = bySynchronize;
    lastWordsStarted = false;
    LastWords thread;
    thread.Start();
    while (!lastWordsStarted)
        std::this_thread::yield();
}

TEST_F(FormsThreads, WorkOfAThreadThatGoesNeverRunsOnTheMainThread)
{
    const struct {
        const char* name;
        std::function<void()> run;  // the thread, from its start to its going
    } table[] = {
        {"a worker's, queued before it goes",
         [] {
             TWorkerThread worker(nullptr);
             worker.Post([&worker] { worker.Queue([] { handedOverRan = true; }); });
             while (worker.Busy())
                 std::this_thread::yield();
         }},
        {"queued while it goes", [] { RunLastWords(false); }},
        {"synchronized while it goes", [] { RunLastWords(true); }},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        handedOverRan = false;
        row.run();
        EXPECT_FALSE(CheckSynchronize());
        EXPECT_FALSE(handedOverRan);
    }
}

}  // namespace
