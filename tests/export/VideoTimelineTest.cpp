// Which video frames show which picture: frame j (at j / fps) shows the latest picture whose
// sound has started by then.
#include "export/VideoTimeline.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct SPicture
{
    int64_t nStart;
    int64_t nFramesBefore; // expected: frames the picture before it shows
};

struct SCase
{
    const char* pszName;
    int nRate;
    int nFps;
    std::vector<SPicture> pictures;
    int64_t nTotal;     // the sound's length at the end
    int64_t nLastShows; // expected: frames the last picture shows
};

TEST(VideoTimelineTest, EachFrameShowsTheLatestPictureWhoseSoundHasStarted)
{
    const SCase cases[] = {
        // 44.1 kHz, 30 fps: a frame every 1470 pairs (0, 1470, 2940, 4410); frames of sound
        // of 1152 pairs.
        {"frames of sound in order", 44100, 30, {{0, 0}, {1152, 1}, {2304, 1}, {3456, 1}}, 4608, 1},
        // 48 kHz, 30 fps: a frame every 1600 pairs; a frame of sound between two is never
        // seen.
        {"a frame of sound between two video frames",
         48000,
         30,
         {{0, 0}, {576, 1}, {1152, 0}, {1728, 1}},
         2304,
         0},
        // 8 kHz, 60 fps: 576 pairs last 72 ms and cover several video frames.
        {"long frames of sound at 60 fps", 8000, 60, {{0, 0}, {576, 5}, {1152, 4}}, 1728, 4},
        // A frame of sound that was not painted: its time shows the picture before.
        {"a frame of sound without a paint", 44100, 30, {{0, 0}, {2304, 2}}, 3456, 1},
        // A second paint of a frame whose time the video has passed replaces the first.
        {"a repeated paint", 44100, 30, {{0, 0}, {0, 0}, {1152, 1}}, 2304, 1},
        // The sound goes on after the last paint: the last picture lasts to its end.
        {"sound after the last paint", 44100, 30, {{0, 0}}, 44100, 30},
        // The first picture comes late: the frames before it are black.
        {"a late first picture", 44100, 30, {{3000, 3}}, 4152, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CVideoTimeline timeline(c.nRate, c.nFps);
        for (size_t i = 0; i < c.pictures.size(); ++i)
            EXPECT_EQ(timeline.AdvanceTo(c.pictures[i].nStart), c.pictures[i].nFramesBefore)
                << "picture " << i;
        EXPECT_EQ(timeline.AdvanceTo(c.nTotal), c.nLastShows);
    }
}

// Over an hour at 44.1 kHz and 30 fps the frames stay exactly on the sound's time: frame j
// starts at pair j * 1470, with no error building up.
TEST(VideoTimelineTest, AnHourOfFramesKeepsExactTime)
{
    CVideoTimeline timeline(44100, 30);
    const int64_t nFrames = 3600LL * 44100 / 1152;
    int64_t nShown = 0;
    for (int64_t n = 0; n < nFrames; ++n) {
        const int64_t nBefore = timeline.AdvanceTo(n * 1152);
        EXPECT_LE(nBefore, 1);
        nShown += nBefore;
    }
    const int64_t nTotal = nFrames * 1152;
    nShown += timeline.AdvanceTo(nTotal);
    // Frames whose time comes before the end of the sound: ceil(nTotal * 30 / 44100).
    EXPECT_EQ(nShown, (nTotal * 30 + 44099) / 44100);
    EXPECT_EQ(timeline.Frames(), nShown);
    EXPECT_EQ(timeline.FrameStartSample(108000), 108000LL * 1470);
    EXPECT_EQ(CVideoTimeline(44100, 60).FrameStartSample(1), 735);
    EXPECT_EQ(CVideoTimeline(32000, 30).FrameStartSample(1), 1067); // 1066.67, rounded up
}

} // namespace
