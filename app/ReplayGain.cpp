// The ReplayGain factor with its clipping guard, and the tags' number formats.
#include "app/ReplayGain.h"

#include <cmath>

namespace {

// Gains beyond this are damage, not a level: ReplayGain's own range is a few tens of dB.
constexpr double MAX_GAIN_DB = 60.0;
// Peaks beyond this are damage: decoded MP3 rarely overshoots full scale by more than a little.
constexpr double MAX_PEAK = 16.0;

struct SChoice
{
    std::optional<double> dGainDb;
    std::optional<double> dPeak;
};

SChoice Choose(const SReplayGain& gain, EReplayGainMode eMode)
{
    // A gain whose own peak is missing is guarded by the other's: no sample of a track exceeds
    // its album's peak, and the track's peak is a sample of the album.
    const SChoice track{gain.dTrackGainDb, gain.dTrackPeak ? gain.dTrackPeak : gain.dAlbumPeak};
    const SChoice album{gain.dAlbumGainDb, gain.dAlbumPeak ? gain.dAlbumPeak : gain.dTrackPeak};
    switch (eMode) {
    case EReplayGainMode::Track:
        return track.dGainDb ? track : album;
    case EReplayGainMode::Album:
        return album.dGainDb ? album : track;
    case EReplayGainMode::Off:
        break;
    }
    return {};
}

// A number written in the C locale, with nothing but blanks and an optional unit around it.
bool ParseNumber(QString str, const QString& strUnit, double& dValue)
{
    str = str.trimmed();
    if (!strUnit.isEmpty() && str.endsWith(strUnit, Qt::CaseInsensitive))
        str = str.chopped(strUnit.size()).trimmed();
    if (str.startsWith(QLatin1Char('+')))
        str.remove(0, 1);
    bool bOk = false;
    const double d = str.toDouble(&bOk); // QString::toDouble always reads the C locale
    if (!bOk || !std::isfinite(d))
        return false;
    dValue = d;
    return true;
}

} // namespace

double ReplayGainFactor(const SReplayGain& gain, EReplayGainMode eMode)
{
    const SChoice choice = Choose(gain, eMode);
    if (!choice.dGainDb)
        return 1.0;
    double dFactor = std::pow(10.0, *choice.dGainDb / 20.0);
    // The guard: peak x factor stays at or below full scale.
    if (choice.dPeak && *choice.dPeak > 0.0 && dFactor * *choice.dPeak > 1.0)
        dFactor = 1.0 / *choice.dPeak;
    return dFactor;
}

double ReplayGainAppliedDb(const SReplayGain& gain, EReplayGainMode eMode)
{
    return Choose(gain, eMode).dGainDb ? 20.0 * std::log10(ReplayGainFactor(gain, eMode)) : 0.0;
}

bool ParseReplayGainDb(const QString& strText, double& dGainDb)
{
    double d = 0.0;
    if (!ParseNumber(strText, QStringLiteral("dB"), d) || std::fabs(d) > MAX_GAIN_DB)
        return false;
    dGainDb = d;
    return true;
}

bool ParseReplayGainPeak(const QString& strText, double& dPeak)
{
    double d = 0.0;
    if (!ParseNumber(strText, QString(), d) || d <= 0.0 || d > MAX_PEAK)
        return false;
    dPeak = d;
    return true;
}
