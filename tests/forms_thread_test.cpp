// The form layer's threads: work queued for the main thread runs there, in
// order, only when the main thread gets to it; Synchronize waits for it,
// also while the main thread itself waits for the thread; a worker carries
// out its jobs one at a time in the order posted; and a thread that goes
// takes its queued work with it.
#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
