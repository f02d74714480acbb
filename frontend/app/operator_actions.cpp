#include "operator_actions.h"

#include "cascade/cascade_control.h"

#include <cstdio>
#include <utility>

namespace {

// Between the stop of streaming and the suspension, as the operator is used to.
constexpr auto kSuspendDelay = std::chrono::milliseconds(1000);

}  // namespace

OperatorActions::OperatorActions(std::function<void()> suspend)
    : suspend_(std::move(suspend)), thread_(&OperatorActions::serve, this)
{}

OperatorActions::~OperatorActions()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void OperatorActions::stopAndSuspend()
{
    setWish(Wish::Suspend);
}

void OperatorActions::restart()
{
    setWish(Wish::Stream);
}

void OperatorActions::setWish(Wish wish)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A second Ctrl-Z would only put its suspension off.
        if (ended_ || (wish == Wish::Suspend && wish_ == Wish::Suspend)) {
            return;
        }
        wish_ = wish;
        due_ = true;
    }
    wake_.notify_one();
}

void OperatorActions::end()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
    }
    wake_.notify_one();
}

bool OperatorActions::takeSuspension()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const bool take = !ended_ && !due_ && wish_ == Wish::Suspend;
    if (take) {
        wish_ = Wish::None;
    }
    return take;
}

bool OperatorActions::stillWanted()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return !ended_ && !due_;
}

void OperatorActions::serve()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!finished_) {
        if (!ended_ && due_) {
            const Wish wish = wish_;
            due_ = false;
            suspendAt_.reset();
            lock.unlock();
            carryOut(wish);
            lock.lock();
        } else if (!ended_ && suspendAt_ && std::chrono::steady_clock::now() >= *suspendAt_) {
            suspendAt_.reset();
            lock.unlock();
            // Frames that started during the second, as the configuration ended, are stopped too, and none
            // starts again before the process has been continued.
            cascadeOperatorStopStreaming([this] { return stillWanted(); }, suspend_);
            lock.lock();
        } else if (!ended_ && suspendAt_) {
            wake_.wait_until(lock, *suspendAt_);
        } else {
            wake_.wait(lock);
        }
    }
}

void OperatorActions::carryOut(Wish wish)
{
    bool wanted = false;
    const auto ask = [this, &wanted] { return wanted = stillWanted(); };
    if (wish == Wish::Stream) {
        const std::int32_t result = cascadeOperatorStartStreaming(ask);
        if (!wanted) {
            return;
        }
        // The hints only over a radar that streams again.
        if (result != 0) {
            std::puts("ERROR: Restarting streaming failed");
        } else {
            cascadePrintOperatorHints();
        }
        return;
    }
    cascadeOperatorStopStreaming(ask);
    std::lock_guard<std::mutex> lock(mutex_);
    // The second runs from the end of the stop, however long it waited for the frames' start to end.
    if (!ended_ && !due_) {
        suspendAt_ = std::chrono::steady_clock::now() + kSuspendDelay;
    }
}
