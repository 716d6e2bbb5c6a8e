// The bits of a paint's sound-event pattern: what the analysis sets when it finds an event and
// what the choice of mode by sound events reads.
#pragma once

#include <cstdint>

constexpr uint32_t EVENT_TOTAL_JUMP = 0xF0000000; // a channel's total level jumped
constexpr uint32_t EVENT_JOINT_RISE = 0x0F000000; // both channels' total levels rose together

// One nibble per band (red, green, blue) and channel (left, right): the band rose over its
// falling peak.
constexpr int EVENT_RED = 0;
constexpr int EVENT_GREEN = 1;
constexpr int EVENT_BLUE = 2;
constexpr uint32_t EVENT_BAND_RISE[3][2] = {
    {0x00F00000, 0x000F0000}, // red: left, right
    {0x0000F000, 0x00000F00}, // green
    {0x000000F0, 0x0000000F}, // blue
};

// A band's rise on both channels.
constexpr uint32_t BandRiseOnBoth(int nBand)
{
    return EVENT_BAND_RISE[nBand][0] | EVENT_BAND_RISE[nBand][1];
}
