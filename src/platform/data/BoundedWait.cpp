/*
 * Runs a blocking call on a detached thread and waits for it for at most ATimeoutMs. Caller and
 * thread share one TWait through a shared_ptr, so it lives until whichever side finishes last.
 */
#include "BoundedWait.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct TWait
{
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
    bool Abandoned = false;
    int Result = 0;
};

} // namespace

int WaitBounded(std::function<int()> AWait, std::function<void(int)> AAbandoned, int ATimeoutMs)
{
    auto wait = std::make_shared<TWait>();
    std::thread([wait, work = std::move(AWait), abandoned = std::move(AAbandoned)] {
        const int result = work();
        std::unique_lock lock(wait->Mutex);
        wait->Finished = true;
        wait->Result = result;
        if (wait->Abandoned) {
            lock.unlock();
            if (abandoned)
                abandoned(result);
        } else {
            wait->Done.notify_one();
        }
    }).detach();
    std::unique_lock lock(wait->Mutex);
    if (!wait->Done.wait_for(lock, std::chrono::milliseconds(ATimeoutMs), [&] { return wait->Finished; })) {
        // Set under the lock the predicate was checked under, so the thread, which sets Finished
        // under that same lock, is sure to see it and hand its result to AAbandoned.
        wait->Abandoned = true;
        return ETIMEDOUT;
    }
    return wait->Result;
}
