// The gapless trim of decoded frames: what comes out is the stream's samples from the skip on,
// less the dropped ones at the end, whatever the frames' sizes.
#include "decoder/GaplessTrimmer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

TEST(GaplessTrimmerTest, TheOutputIsTheStreamLessItsSkipAndItsDrop)
{
    struct SCase
    {
        long long nSkip, nDrop;
        std::vector<int> frames; // pairs per frame
    };
    const SCase cases[] = {
        {0, 0, {1152, 1152, 1152}},
        {2257, 227, {1152, 1152, 1152, 1152, 1152}}, // a LAME file: the skip spans two frames
        {1105, 1955, {576, 576, 576, 576, 576, 576, 576}},
        {0, 3000, {1152, 1152, 1152, 1152}}, // the drop spans frames
        {10, 0, {384, 384}},
        {5000, 0, {1152, 1152}}, // more skipped than there is: nothing
        {0, 5000, {1152, 1152}}, // more dropped than there is: nothing
        {1000, 1000, {1152, 1152, 0, 1152}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "skip " << c.nSkip << ", drop " << c.nDrop);
        CGaplessTrimmer trimmer(SGaplessTrim{c.nSkip, c.nDrop});
        std::vector<int16_t> input, output;
        int16_t nNext = 0;
        for (const int nPairs : c.frames) {
            std::vector<int16_t> frame;
            for (int i = 0; i < nPairs; ++i) {
                frame.push_back(nNext);
                frame.push_back(static_cast<int16_t>(-nNext));
                ++nNext;
            }
            input.insert(input.end(), frame.begin(), frame.end());
            const std::span<const int16_t> ready = trimmer.Add(frame.data(), nPairs);
            output.insert(output.end(), ready.begin(), ready.end());
        }
        const long long nTotal = static_cast<long long>(input.size()) / 2;
        const long long nKeep = std::max(0LL, nTotal - c.nSkip - c.nDrop);
        ASSERT_EQ(static_cast<long long>(output.size()), 2 * nKeep);
        if (nKeep > 0) {
            EXPECT_TRUE(std::equal(output.begin(), output.end(), input.begin() + 2 * c.nSkip));
        }
    }
}

TEST(GaplessTrimmerTest, AnEndHeldBackLaterDropsOnlyWhatCameAfter)
{
    // Five frames of 1152 pairs, trimmed by {nSkip, nOwnDrop}; the hold of the last nDrop
    // pairs comes after nBefore frames.
    struct SCase
    {
        long long nSkip, nOwnDrop, nDrop;
        int nBefore;
        long long nDropped; // the pairs left out at the end
    };
    const SCase cases[] = {
        {0, 0, 1500, 0, 1500},   // from the start: as a trim made with it
        {0, 0, 1500, 3, 1500},   // two frames still to come: the whole drop
        {0, 0, 1500, 4, 1152},   // one frame to come: only that frame's pairs
        {0, 0, 1500, 5, 0},      // nothing to come: nothing is dropped
        {700, 0, 300, 1, 300},   // the skip at the start holds
        {100, 100, 200, 2, 200}, // a hold raised
        {100, 300, 200, 2, 300}, // never less than the trim's own
    };
    constexpr int FRAME = 1152;
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "drop " << c.nDrop << " after " << c.nBefore);
        CGaplessTrimmer trimmer(SGaplessTrim{c.nSkip, c.nOwnDrop});
        std::vector<int16_t> input, output;
        for (int nFrame = 0; nFrame < 5; ++nFrame) {
            if (nFrame == c.nBefore)
                trimmer.HoldEnd(c.nDrop);
            std::vector<int16_t> frame;
            for (int i = 0; i < FRAME; ++i) {
                const auto nValue = static_cast<int16_t>(nFrame * FRAME + i);
                frame.push_back(nValue);
                frame.push_back(static_cast<int16_t>(-nValue));
            }
            input.insert(input.end(), frame.begin(), frame.end());
            const std::span<const int16_t> ready = trimmer.Add(frame.data(), FRAME);
            output.insert(output.end(), ready.begin(), ready.end());
        }
        if (c.nBefore == 5)
            trimmer.HoldEnd(c.nDrop);
        EXPECT_EQ(trimmer.HeldPairs(), c.nDropped);
        const long long nKeep = 5 * FRAME - c.nSkip - c.nDropped;
        ASSERT_EQ(static_cast<long long>(output.size()), 2 * nKeep);
        EXPECT_TRUE(std::equal(output.begin(), output.end(), input.begin() + 2 * c.nSkip));
    }
}

} // namespace
