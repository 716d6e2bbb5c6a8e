// The transport bar: the seek bar and the volume slider.
#include "app/TransportBar.h"

#include "app/PlaybackController.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace {

// The seek bar counts in tenths of a second.
constexpr double SEEK_UNITS_PER_SECOND = 10.0;
constexpr double VOLUME_STEP_DB = 3.0;
// With 21 steps the top one comes out at -60 + 3 * 20 = 0 dB.
constexpr double MIN_VOLUME_DB = -60.0;

} // namespace

// A left press off the handle first brings the handle to the pointer; the base class then finds
// the press on the handle and starts a drag. One press can so both jump and drag.
void CJumpSlider::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton) {
        QSlider::mousePressEvent(pEvent);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect rcHandle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // On the handle the drag starts as usual; elsewhere the handle comes to the click first.
    if (!rcHandle.contains(pEvent->position().toPoint())) {
        const bool bHorizontal = orientation() == Qt::Horizontal;
        const int nPos = bHorizontal ? pEvent->position().toPoint().x() - rcHandle.width() / 2
                                     : pEvent->position().toPoint().y() - rcHandle.height() / 2;
        // The handle's near edge travels the length less the handle. On a 100 pixel bar with a 10
        // pixel handle and range 0 to 900, a click at 50 gives 45 of 90, so 450.
        const int nSpan = (bHorizontal ? width() - rcHandle.width() : height() - rcHandle.height());
        setSliderPosition(QStyle::sliderValueFromPosition(minimum(), maximum(), nPos,
                                                          std::max(1, nSpan), option.upsideDown));
        // The handle is not down yet, so the transport bar's handler takes this for a click and
        // seeks at once.
        triggerAction(SliderMove);
        setRepeatAction(SliderNoAction);
    }
    QSlider::mousePressEvent(pEvent);
}

CTransportBar::CTransportBar(QWidget* pParent, QAction* pMute)
    : QToolBar(pParent), m_pSeekBar(new CJumpSlider(Qt::Horizontal, this)),
      m_pVolume(new CJumpSlider(Qt::Horizontal, this))
{
    setObjectName(QStringLiteral("transportBar"));
    setMovable(true);
    setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    m_pSeekBar->setObjectName(QStringLiteral("seekBar"));
    m_pSeekBar->setMinimumWidth(160);
    // Empty and off until UpdatePosition finds a player that can seek.
    m_pSeekBar->setRange(0, 0);
    m_pSeekBar->setEnabled(false);
    m_pSeekBar->setToolTip(QString::fromUtf8("Место воспроизведения"));
    addWidget(m_pSeekBar);
    addSeparator();
    m_pVolume->setObjectName(QStringLiteral("volumeSlider"));
    m_pVolume->setRange(0, VOLUME_STEPS);
    m_pVolume->setPageStep(1);
    m_pVolume->setValue(VOLUME_STEPS);
    m_pVolume->setFixedWidth(90);
    m_pVolume->setToolTip(QString::fromUtf8("Громкость"));
    addWidget(m_pVolume);
    if (pMute)
        addAction(pMute);

    // A drag seeks when the handle is let go, a click or a key on the bar at once; the place
    // shown meanwhile is the one the bar is moved to.
    connect(m_pSeekBar, &QSlider::sliderReleased, this, [this]() { SeekToBar(); });
    // Qt emits this before value() changes, which is why SeekToBar reads sliderPosition(). Moves
    // during a drag are left to sliderReleased.
    connect(m_pSeekBar, &QSlider::actionTriggered, this, [this](int nAction) {
        if (nAction != QAbstractSlider::SliderMove || !m_pSeekBar->isSliderDown())
            SeekToBar();
    });
    connect(m_pVolume, &QSlider::valueChanged, this, [this](int nStep) {
        if (m_pPlayer)
            m_pPlayer->SetVolume(StepVolume(nStep));
    });
}

void CTransportBar::Attach(CPlaybackController* pPlayer)
{
    m_pPlayer = pPlayer;
    if (!m_pPlayer)
        return;
    connect(m_pPlayer, &CPlaybackController::VolumeChanged, this,
            [this](double dVolume) { ShowVolume(dVolume); });
    // The signal tells only of later changes, so the current volume is fetched here.
    ShowVolume(m_pPlayer->Volume());
}

void CTransportBar::UpdatePosition()
{
    const bool bCanSeek = m_pPlayer && m_pPlayer->CanSeek();
    if (m_pSeekBar->isEnabled() != bCanSeek)
        m_pSeekBar->setEnabled(bCanSeek);
    if (m_pSeekBar->isSliderDown())
        return;
    const int nLength =
        m_pPlayer ? static_cast<int>(std::lround(m_pPlayer->Length() * SEEK_UNITS_PER_SECOND)) : 0;
    const int nPosition =
        m_pPlayer ? static_cast<int>(std::lround(m_pPlayer->Position() * SEEK_UNITS_PER_SECOND))
                  : 0;
    const QSignalBlocker block(m_pSeekBar);
    // The range goes before the value, as setValue clamps to the range in force. A length of
    // 215.37 s gives a maximum of 2154 and a page step of 107, or 10.7 s.
    if (m_pSeekBar->maximum() != nLength) {
        m_pSeekBar->setRange(0, nLength);
        m_pSeekBar->setPageStep(std::max(1, nLength / 20));
    }
    m_pSeekBar->setValue(std::min(nPosition, nLength));
}

void CTransportBar::SeekToBar()
{
    if (m_pPlayer && m_pPlayer->CanSeek())
        m_pPlayer->SeekTo(m_pSeekBar->sliderPosition() / SEEK_UNITS_PER_SECOND);
}

void CTransportBar::ShowVolume(double dVolume)
{
    // Unblocked, the rounded step would go back to the player as a new volume: 0.5 would become
    // about 0.501.
    const QSignalBlocker block(m_pVolume);
    m_pVolume->setValue(VolumeStep(dVolume));
}

// Finds the nearest step for a linear gain: 0.5 is -6.02 dB, 53.98 / 3 rounds to 18, and adding 1
// gives step 19, since 0 is kept for silence.
int CTransportBar::VolumeStep(double dVolume)
{
    // Written this way round, the test also sends NaN to silence.
    if (!(dVolume > 0.0))
        return 0;
    const double dDb = 20.0 * std::log10(std::min(dVolume, 1.0));
    const int nStep = static_cast<int>(std::lround((dDb - MIN_VOLUME_DB) / VOLUME_STEP_DB)) + 1;
    // A volume above zero but below -60 dB stays at step 1.
    return std::clamp(nStep, 1, VOLUME_STEPS);
}

double CTransportBar::StepVolume(int nStep)
{
    if (nStep <= 0)
        return 0.0;
    if (nStep >= VOLUME_STEPS)
        return 1.0;
    return std::pow(10.0, (MIN_VOLUME_DB + VOLUME_STEP_DB * (nStep - 1)) / 20.0);
}
