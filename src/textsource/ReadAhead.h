#pragma once
// TReadAhead: fills blocks on a thread of its own, one block ahead of the code that uses them.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <utility>

namespace kestrin {

/// Double buffering between a producer run on a second thread and a consumer: while the consumer
/// works on the block it took last, the thread fills the other one. Take waits for that block;
/// Give hands a used block back for the thread to fill again. The thread ends after the last
/// block, after an exception (which Take raises again on the consumer's thread), or on Stop,
/// which waits for a block in progress and drops what was read ahead. No thread outlives the
/// object.
template <typename TBlock> class TReadAhead {
public:
    /// Fills a block; returns false once the block it filled is the last one.
    using TProduce = std::function<bool(TBlock&)>;

    TReadAhead() = default;
    ~TReadAhead() { Stop(); }
    TReadAhead(const TReadAhead&) = delete;
    TReadAhead& operator=(const TReadAhead&) = delete;

    /// True from Start to Stop, also once the thread has filled its last block.
    bool Running() const { return FThread.joinable(); }

    /// Stops a running thread, then starts one that begins by filling `spare`.
    void Start(TProduce produce, TBlock spare) {
        Stop();
        FFree = std::move(spare);
        FFinished = false;
        FThread = std::jthread(
            [this, produce = std::move(produce)](std::stop_token stop) mutable { Run(stop, produce); });
    }

    /// Waits for the next filled block. Raises what the producer threw instead, here and on every
    /// later call; a call after the last block raises std::logic_error.
    TBlock Take() {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [this] { return FReady.has_value() || FError || FFinished; });
        if (FReady) {
            TBlock block = std::move(*FReady);
            FReady.reset();
            return block;
        }
        if (FError)
            std::rethrow_exception(FError);
        throw std::logic_error("TReadAhead::Take after the last block");
    }

    /// Hands back a block the consumer no longer uses, to be filled next.
    void Give(TBlock block) {
        {
            std::lock_guard lock(FMutex);
            FFree = std::move(block);
        }
        FChanged.notify_all();
    }

    /// Ends the thread and drops the blocks it holds.
    void Stop() {
        if (!FThread.joinable())
            return;
        FThread.request_stop();
        FThread.join();
        FFree.reset();
        FReady.reset();
        FError = nullptr;
    }

private:
    void Run(std::stop_token stop, TProduce& produce) {
        for (;;) {
            TBlock block;
            {
                std::unique_lock lock(FMutex);
                FChanged.wait(lock, stop, [this] { return FFree.has_value(); });
                if (stop.stop_requested())
                    return;
                block = std::move(*FFree);
                FFree.reset();
            }
            bool more = false;
            try {
                more = produce(block);
            } catch (...) {
                Finish(std::current_exception(), std::nullopt);
                return;
            }
            if (!more) {
                Finish(nullptr, std::move(block));
                return;
            }
            {
                std::lock_guard lock(FMutex);
                FReady = std::move(block);
            }
            FChanged.notify_all();
        }
    }

    /// The thread's last hand-over: the last block or the producer's exception.
    void Finish(std::exception_ptr error, std::optional<TBlock> last) {
        {
            std::lock_guard lock(FMutex);
            FError = std::move(error);
            if (last)
                FReady = std::move(last);
            FFinished = true;
        }
        FChanged.notify_all();
    }

    std::mutex FMutex;
    std::condition_variable_any FChanged;
    /// The block the thread fills next, once the consumer has given it back.
    std::optional<TBlock> FFree;
    /// The block filled and not yet taken.
    std::optional<TBlock> FReady;
    std::exception_ptr FError;
    /// The thread has filled its last block or failed.
    bool FFinished = false;
    /// Declared last: joined before the members it uses go.
    std::jthread FThread;
};

} // namespace kestrin
