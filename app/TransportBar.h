// CTransportBar: the second toolbar, with the seek bar and the volume. The seek bar shows the
// place played to and the length as the time pane does, and seeks where it is clicked or let
// go after a drag, through the same seek as the keys; it is off while the playback cannot seek.
// The volume slider moves in the keys' 3 dB steps from -60 dB to 0 dB, with silence below them;
// the mute command's button sits beside it.
//
// It drives and follows the playback controller it is attached to, which must outlive it or be
// detached first.
#pragma once

#include <QSlider>
#include <QToolBar>

class CPlaybackController;
class QAction;

// A slider that jumps to where it is clicked, rather than a page towards it.
class CJumpSlider : public QSlider
{
public:
    using QSlider::QSlider;

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
};

class CTransportBar : public QToolBar
{
public:
    // pMute is the mute command's action, shown at the bar's end (may be null).
    CTransportBar(QWidget* pParent, QAction* pMute);

    // Follows pPlayer from now on.
    void Attach(CPlaybackController* pPlayer);
    // Shows the place played to now, unless the seek bar is being dragged.
    void UpdatePosition();

    QSlider* SeekBar() const { return m_pSeekBar; }
    QSlider* VolumeSlider() const { return m_pVolume; }

    // The volume slider's steps: 0 is silence, 1 .. VOLUME_STEPS the 3 dB steps up to 0 dB.
    static constexpr int VOLUME_STEPS = 21;
    static int VolumeStep(double dVolume);
    static double StepVolume(int nStep);

private:
    void SeekToBar();
    void ShowVolume(double dVolume);

    CPlaybackController* m_pPlayer = nullptr;
    CJumpSlider* m_pSeekBar;
    CJumpSlider* m_pVolume;
};
