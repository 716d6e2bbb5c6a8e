// The volume: a gain on the PCM the view queues, changed in steps of 3 dB by the volume
// commands or set directly (the desktop's sound menu), and shown in the status bar. At full
// volume the PCM is queued untouched. The file's ReplayGain factor joins the volume in the same
// multiplication.
#include "platform/Beep.h"
#include "view/Resource.h"
#include "view/VirelmoView.h"

#include <algorithm>
#include <cmath>

namespace {

// One press of a volume key, dB.
constexpr double VOLUME_STEP_DB = 3.0;
// The quietest level a step down reaches before silence, dB.
constexpr double MIN_VOLUME_DB = -60.0;
// Gains are applied in 16.16 fixed point; this is 1.0.
constexpr int GAIN_ONE = 65536;

double DbFromVolume(double dVolume)
{
    return 20.0 * std::log10(dVolume);
}

double VolumeFromDb(double dDb)
{
    // Rounding errors of the steps must not keep the PCM from being untouched at full volume.
    return dDb > -1e-6 ? 1.0 : std::pow(10.0, dDb / 20.0);
}

} // namespace

void ApplyPcmGain(short* pSamples, int nSamples, int nGain)
{
    if (nGain == GAIN_ONE)
        return;
    for (int i = 0; i < nSamples; ++i) {
        // Rounded to the nearest value; a gain above 1 is held at full scale.
        const long long nScaled = static_cast<long long>(pSamples[i]) * nGain + GAIN_ONE / 2;
        pSamples[i] = static_cast<short>(std::clamp<long long>(nScaled >> 16, -32768, 32767));
    }
}

void CVirelmoView::UpdatePcmGain()
{
    const double dGain = m_dVolume * m_dReplayGain;
    m_nGain = m_dVolume >= 1.0 && m_dReplayGain == 1.0
                  ? GAIN_ONE
                  : static_cast<int>(std::lround(dGain * GAIN_ONE));
}

void CVirelmoView::SetReplayGain(double dFactor)
{
    if (!(dFactor > 0.0)) // also NaN
        dFactor = 1.0;
    m_dReplayGain = std::min(dFactor, MAX_REPLAYGAIN_FACTOR);
    UpdatePcmGain();
    m_bGainAwaited = false;
    ReleaseHeldStart();
}

void CVirelmoView::ReleaseHeldStart()
{
    if (!m_bStartHeld)
        return;
    m_bStartHeld = false;
    m_gainWaitTimer.stop();
    OnWomOpen();
}

void CVirelmoView::ForgetHeldStart()
{
    m_bGainAwaited = false;
    m_bStartHeld = false;
    m_gainWaitTimer.stop();
}

void CVirelmoView::SetVolume(double dVolume)
{
    if (!(dVolume > 0.0)) // also NaN
        dVolume = 0.0;
    m_dVolume = dVolume >= 1.0 ? 1.0 : dVolume;
    UpdatePcmGain();
    SetStatusBarText(VolumeText());
    // The beeps take the music's gain: silence is silence.
    SetBeepVolume(m_dVolume);
    if (m_pListener)
        m_pListener->OnVolumeChanged(m_dVolume);
}

QString CVirelmoView::VolumeText() const
{
    if (m_dVolume <= 0.0)
        return QString::fromUtf8("Громкость: без звука");
    // Tenths of a dB; whole numbers without a decimal point.
    const double dDb = std::round(DbFromVolume(m_dVolume) * 10.0) / 10.0;
    return QString::fromUtf8("Громкость: %1 дБ").arg(dDb == 0.0 ? 0.0 : dDb);
}

// A step up from silence gives the quietest level; no step goes beyond full volume.
void CVirelmoView::OnVolumeUp()
{
    if (m_dVolume <= 0.0)
        SetVolume(VolumeFromDb(MIN_VOLUME_DB));
    else
        SetVolume(VolumeFromDb(DbFromVolume(m_dVolume) + VOLUME_STEP_DB));
}

// A step down below the quietest level gives silence.
void CVirelmoView::OnVolumeDown()
{
    if (m_dVolume <= 0.0) {
        SetVolume(0.0);
        return;
    }
    const double dDb = DbFromVolume(m_dVolume) - VOLUME_STEP_DB;
    SetVolume(dDb < MIN_VOLUME_DB - 1e-6 ? 0.0 : VolumeFromDb(dDb));
}
