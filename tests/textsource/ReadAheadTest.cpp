#include "textsource/ReadAhead.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kestrin {
namespace {

using namespace std::chrono_literals;

/// A block: the number the producer wrote, and the thread that wrote it.
struct TNumber {
    int Value = 0;
    std::thread::id Thread;
};

// Blocks come in order, each once, filled on another thread; the two blocks are passed back and
// forth, and a Take after the last one is an error rather than a wait forever.
TEST(ReadAheadTest, BlocksComeInOrderFromASecondThread) {
    TReadAhead<TNumber> readAhead;
    int next = 0;
    readAhead.Start(
        [&next](TNumber& block) {
            block.Value = ++next;
            block.Thread = std::this_thread::get_id();
            return next < 5;
        },
        TNumber());
    EXPECT_TRUE(readAhead.Running());
    TNumber current;
    std::vector<int> values;
    for (int i = 0; i < 5; ++i) {
        TNumber block = readAhead.Take();
        EXPECT_NE(block.Thread, std::this_thread::get_id());
        values.push_back(block.Value);
        readAhead.Give(std::exchange(current, block));
    }
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_THROW(readAhead.Take(), std::logic_error);
    readAhead.Stop();
    EXPECT_FALSE(readAhead.Running());
}

// What the producer throws reaches the consumer's thread after the blocks filled before it, and
// again on every later Take; a new Start begins afresh.
TEST(ReadAheadTest, ProducerExceptionIsRaisedByTake) {
    TReadAhead<TNumber> readAhead;
    int next = 0;
    const auto failOnThird = [&next](TNumber& block) {
        if (++next == 3)
            throw std::runtime_error("Cannot read file \"x\". Input/output error");
        block.Value = next;
        return true;
    };
    readAhead.Start(failOnThird, TNumber());
    EXPECT_EQ(readAhead.Take().Value, 1);
    readAhead.Give(TNumber());
    EXPECT_EQ(readAhead.Take().Value, 2);
    readAhead.Give(TNumber());
    try {
        readAhead.Take();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot read file \"x\". Input/output error");
    }
    EXPECT_THROW(readAhead.Take(), std::runtime_error);

    next = 10;
    readAhead.Start(failOnThird, TNumber());
    EXPECT_EQ(readAhead.Take().Value, 11);
}

// Stop ends the thread wherever it is: waiting for a block to be given back, or in the middle of
// filling one (it waits for that block, then drops it). The destructor stops it too.
TEST(ReadAheadTest, StopEndsTheThreadInAnyState) {
    std::atomic<int> produced = 0;
    std::atomic<bool> filling = false;
    const auto slow = [&](TNumber& block) {
        filling = true;
        std::this_thread::sleep_for(20ms);
        block.Value = ++produced;
        return true;
    };
    const auto waitUntilFilling = [&filling] {
        while (!filling)
            std::this_thread::yield();
        filling = false;
    };
    {
        TReadAhead<TNumber> readAhead;
        readAhead.Start(slow, TNumber());
        // Filled the spare block, now waiting for one to be given back.
        EXPECT_EQ(readAhead.Take().Value, 1);
        readAhead.Stop();
        EXPECT_FALSE(readAhead.Running());
        EXPECT_EQ(produced, 1);

        filling = false;
        readAhead.Start(slow, TNumber());
        waitUntilFilling();
        readAhead.Stop();
        EXPECT_EQ(produced, 2);

        readAhead.Start(slow, TNumber());
        EXPECT_EQ(readAhead.Take().Value, 3);
        filling = false;
        readAhead.Give(TNumber());
        waitUntilFilling();
        // Destroyed while filling the next block.
    }
    EXPECT_EQ(produced, 4);
}

} // namespace
} // namespace kestrin
