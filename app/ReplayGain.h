// ReplayGain: the gains and peaks a file's tags give, and the factor a mode applies to its
// samples. Pure arithmetic, no tag reading (ReplayGainTags.h reads them).
#pragma once

#include <QString>

#include <optional>

// Gains in dB, peaks as fractions of full scale (1.0 = the largest 16-bit sample); each is
// missing where the file does not give it.
struct SReplayGain
{
    std::optional<double> dTrackGainDb;
    std::optional<double> dTrackPeak;
    std::optional<double> dAlbumGainDb;
    std::optional<double> dAlbumPeak;

    bool IsEmpty() const { return !dTrackGainDb && !dAlbumGainDb; }
};

enum class EReplayGainMode
{
    Off,   // the samples as decoded
    Track, // each file at the level of its own gain
    Album, // the files of an album at the level of the album's gain
};

// The factor the samples of a file are multiplied by in eMode: 1 for Off and for a file without
// a gain. Track mode takes the track gain, else the album gain; album mode the album gain, else
// the track gain. The factor is lowered where the peak that goes with the gain (the other peak
// where it is missing), multiplied by it, would exceed full scale.
double ReplayGainFactor(const SReplayGain& gain, EReplayGainMode eMode);
// The gain in dB that ReplayGainFactor applies (0 when none).
double ReplayGainAppliedDb(const SReplayGain& gain, EReplayGainMode eMode);

// A gain as tags write it ("-6.20 dB", "+1.5 dB", "-6.2"); false for anything else or a gain
// beyond what any file needs.
bool ParseReplayGainDb(const QString& strText, double& dGainDb);
// A peak as tags write it ("0.988831"); false for anything else, zero or a negative value.
bool ParseReplayGainPeak(const QString& strText, double& dPeak);
