// CVirelmoView: the program's only view. It owns the decoder, the playback through the wave-out
// device and the whole colour-music picture, which it paints into a persistent pixel surface of
// the size of its client area (no back buffer beyond that: each paint scrolls what is there and
// adds one slice, and Qt's paint event shows the surface).
//
// Its pieces live in the .cpp files named after their concern: ViewWindow.cpp (construction,
// initial update, erase, size, small window, background colour, the Qt plumbing),
// ViewCommands.cpp (the message map: command and update routing by id), Playback.cpp (opening a
// file, the buffer cycle, stop), PlaybackFaults.cpp (lasting faults of the device),
// FormatChange.cpp (a change of rate within a stream), GaplessJoin.cpp (the next file of a queue
// joined without a break), StreamPlayback.cpp (network streams), Transport.cpp (pause, time and
// seeking), PictureClock.cpp (which frame each paint draws), LevelTables.cpp (colour weights and
// levels), SpectrumAnalysis.cpp (per-paint analysis, colours, sound events), DrawingModes.cpp
// (the paint handler and its modes), ViewSelection.cpp (mode commands and selection by sound
// event), Volume.cpp (the gain on the PCM and its commands).
//
// The class shows first what its callers use, then the command handlers, then the view's own
// workings and state.
#pragma once

#include "decoder/ByteStream.h"
#include "decoder/GaplessTrimmer.h"
#include "decoder/MpegAudioDecoder.h"
#include "decoder/StreamIndex.h"
#include "framework/View.h"
#include "platform/Dialogs.h"
#include "platform/Gdi.h"
#include "platform/NetworkStream.h"
#include "platform/PicturePresentation.h"
#include "platform/PictureScale.h"
#include "platform/WaveOut.h"
#include "view/HeardFrames.h"
#include "view/PlaybackEvents.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QTimer>

class CFrameWnd;
class QPainter;
class QRegion;

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// Drawing modes (m_nViewMode).
constexpr int VIEW_SONOGRAM = 0;
constexpr int VIEW_BONFIRE_SONOGRAM = 1;
constexpr int VIEW_BONFIRE = 2;
constexpr int VIEW_SMALL_BONFIRE = 3;
constexpr int VIEW_ROLLING_WAVES = 4;
constexpr int VIEW_FENCES = 5;
constexpr int VIEW_BETWEEN_SONOGRAMS = 6;

// The open dialogs' filters: every file first, as the open command always offered, then the
// MPEG audio files alone.
constexpr const char* MPEG_OPEN_FILTER =
    "All Files (*.*)|*.*|MPEG audio (*.mp3 *.mp2 *.mp1 *.mpa)|*.mp3;*.mp2;*.mp1;*.mpa||";

constexpr int PCM_BUFFER_COUNT = 10;
constexpr int PCM_BUFFER_BYTES = 4608;                               // one 1152-pair frame
constexpr int PCM_BLOCK_BYTES = PCM_BUFFER_COUNT * PCM_BUFFER_BYTES; // 46080
// Spectral lines per granule and channel, as the decoder gives them.
constexpr int SPECTRUM_LINES = CMpegAudioDecoder::GRANULE_LINES;
constexpr int MAX_DRAW_WIDTH = 2 * SPECTRUM_LINES; // two channels' lines side by side

// Multiplies nSamples 16-bit samples by nGain / 65536 (0 .. 65536), rounding to the nearest;
// leaves them untouched at 65536.
void ApplyPcmGain(short* pSamples, int nSamples, int nGain);

class CVirelmoView : public CView, private CPictureOwner
{
public:
    // ==================================================================================
    // What the view's callers use
    //
    // The frame, the playback controller, the command-line run, MPRIS, the tools and the tests
    // open files and streams through the view, follow and steer the playback, its volume and the
    // picture's clock, read the picture it paints and hook into its paints and events. The
    // framework hands it commands and window events.

    explicit CVirelmoView(QWidget* pParent = nullptr);
    ~CVirelmoView() override;
    CVirelmoView(const CVirelmoView&) = delete;
    CVirelmoView& operator=(const CVirelmoView&) = delete;

    // ---- Framework side ----
    // The document comes from the framework (SetDocument, GetDocument); a view without a
    // document paints nothing.
    // Runs the handler of command nID; false when the view has none.
    bool OnCmdMsg(UINT nID) override;
    // Runs the update handler of command nID on pCmdUI; false when the view has none.
    bool OnUpdateCmdMsg(UINT nID, CCmdUI* pCmdUI) override;
    // True when the view's message map has a handler for command nID.
    static bool HasCommandHandler(UINT nID);
    bool HandlesCommand(UINT nID) const override { return HasCommandHandler(nID); }
    // Handles the wave-out notifications, then passes everything on (returns the base result).
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitialUpdate() override;
    // Invalidates the whole view, erasing it to the background first when bErase is set.
    void InvalidateView(bool bErase);
    // Sets the caption of the frame window the view sits in.
    void SetFrameCaption(const QString& strText);
    // Shows text in the first pane of the frame's status bar, when the frame has one.
    void SetStatusBarText(const QString& strText);

    // ---- Opening and the playback's state (Playback.cpp) ----
    // The open command's steps for the file strPath, as if it had been chosen in the dialog: a
    // running playback stops first, the file is opened, its first frame found and the device
    // opened. Returns what became of it; the listener hears of it too.
    SOpenResult OpenFile(const QString& strPath, SOpenOptions options = {});
    // The file last chosen (empty before the first), and whether a playback is being started
    // or runs.
    const QString& PathName() const { return m_strPathName; }
    bool IsPlaying() const { return m_bPlaying; }
    // True while the device is open (from a successful open until its close notification).
    bool IsDeviceOpen() const { return m_hWaveOut != nullptr; }
    // True when the last open found a frame that decoded (the file has sound to play).
    bool FoundFirstFrame() const { return m_bFirstFrameFound; }
    // The end of playback: the closing signal, then the listener's OnPlaybackFinished. The close
    // notification runs it unless the listener goes on; whoever went on and then found nothing
    // to play runs it.
    void FinishPlayback();

    // ---- Gapless joins (GaplessJoin.cpp) ----
    // Within a queue the next file follows the one playing without a break: once the file
    // playing has been decoded to its end, the listener's OnStreamEnding may join the next one
    // to it. The device stays open (one at another rate takes over once the first has played
    // everything, as for a change of rate within a file); the encoder's padding at the end of
    // the one (held back when it was opened or joined with bJoinsNext) and the encoder's and the
    // decoder's delay at the start of the other are left out, to the sample, where the files
    // tell them (a LAME tag, an iTunSMPB comment). The file joined is the file playing, for the
    // time, the caption and the listener, once its first sample is heard (a file shorter than
    // the sound on its way to the device: once it has been decoded to its end, so that the next
    // can join it).
    // Opens strPath as the next file, quietly (the result says why it could not be joined), and
    // decodes its first frame, which the returned buffer then takes. Only from within
    // OnStreamEnding, while a file (not a stream) plays and no file joined before is unheard.
    SOpenResult JoinFile(const QString& strPath, SOpenOptions options);
    // The file joined last, while its sound is on its way to be heard; empty otherwise.
    const QString& JoinedPathName() const { return m_join.strPath; }
    // Another file is to follow the file being decoded, which was opened (or joined) as the
    // last: its end is held back from now on, as bJoinsNext would have done, so that a join
    // leaves its padding out. False when that can no longer be (its end has been decoded and
    // has gone to the device, or a stream plays); a join then keeps that padding.
    bool HoldEndForJoin();

    // ---- Transport (Transport.cpp) ----
    // Whether the pause command holds the device.
    bool IsPaused() const { return m_bPaused; }
    // Time: the place the device has played to and the stream's length, in seconds, and both as
    // the status bar shows them ("m:ss / m:ss"; empty while no device is open).
    double ElapsedSeconds() const;
    double TotalSeconds() const;
    QString PlayTimeText() const;
    // Seeking: true while a playback runs whose stream the index can place frames in.
    bool CanSeek() const;
    // Moves the playback to dSeconds (clamped to the stream; the end ends it) or by dSeconds
    // from the place played to. The buffers in flight are given back and refilled from there.
    void SeekToSeconds(double dSeconds);
    void SeekBySeconds(double dSeconds);
    // Seeks made so far (MPRIS announces each).
    int SeekCount() const { return m_nSeekCount; }

    // ---- Volume (Volume.cpp) ----
    // The gain on the PCM queued on the device, from 0 (silence) to 1 (full volume: the PCM
    // as decoded, bit for bit). It applies from the next frame decoded on.
    double Volume() const { return m_dVolume; }
    // Sets the gain (clamped to 0 .. 1) and shows it in the status bar.
    void SetVolume(double dVolume);
    // "Громкость: -6 дБ", or "Громкость: без звука" at 0.
    QString VolumeText() const;
    // The ReplayGain factor of the file playing (1: none; at most MAX_REPLAYGAIN_FACTOR). It
    // joins the volume in one gain, from the next frame decoded on; at full volume and 1 the PCM
    // is queued as decoded. A start held for it (SetAwaitReplayGain) goes on at once.
    void SetReplayGain(double dFactor);
    double ReplayGain() const { return m_dReplayGain; }
    static constexpr double MAX_REPLAYGAIN_FACTOR = 1000.0; // +60 dB
    // On: the first frame of each file opened waits to be queued until SetReplayGain gives the
    // file's factor, for at most REPLAYGAIN_WAIT_MS (then it plays with the factor it has), so
    // that no file starts at the level of the one before.
    void SetAwaitReplayGain(bool bOn) { m_bAwaitReplayGain = bOn; }
    static constexpr int REPLAYGAIN_WAIT_MS = 500;
    // True while a file's start waits for its factor.
    bool IsStartAwaitingReplayGain() const { return m_bStartHeld; }

    // ---- The picture's clock (PictureClock.cpp) ----
    // Each paint draws the frame whose first sample is being heard, as the sound device
    // reports it, moved by the picture delay; runs faster than real time (paints after each
    // notification) draw every frame in turn, one per paint.
    // The picture delay in milliseconds: positive shows each frame that much after it is
    // heard, negative before (limited to +-MAX_PICTURE_DELAY_MS).
    static constexpr int MAX_PICTURE_DELAY_MS = 500;
    static constexpr int PICTURE_DELAY_STEP_MS = 10;
    void SetPictureDelayMs(int nMs);
    int PictureDelayMs() const { return m_nPictureDelayMs; }
    // "Сдвиг картинки: +40 мс".
    QString PictureDelayText() const;
    // On: each paint draws the frame decoded last, as before the picture followed the sound
    // (for comparison).
    void SetPictureFromDecoder(bool bOn) { m_bPictureFromDecoder = bOn; }
    bool IsPictureFromDecoder() const { return m_bPictureFromDecoder; }
    // The frame the last paint drew: its number among the frames queued since the file was
    // opened (0 the first), and where its first sample lies in the stream, in seconds (drawn
    // as decoded: the frame queued last). nFrame is -1 when the paint drew lines no queued
    // frame brought, or nothing.
    struct SPaintedFrame
    {
        long long nFrame = -1;
        double dStreamSeconds = 0.0;
    };
    SPaintedFrame PaintedFrame() const { return m_paintedFrame; }
    // The clock the picture and the time played are read by (steady_clock::now unless a test
    // sets another).
    using PictureClock = std::function<std::chrono::steady_clock::time_point()>;
    void SetPictureClock(PictureClock fnNow) { m_fnClockNow = std::move(fnNow); }

    // ---- Network streams (StreamPlayback.cpp) ----
    // OpenFile takes an http or https address as a stream: a playback still running stops, the
    // stream is read into a bounded store, and once a few seconds of sound are there
    // ("Буферизация: 45 %" meanwhile) its first frame is found and the device opened; the
    // listener hears of the open then (playing, or why not). OpenFile returns Playing when
    // the stream has been started, CannotOpen (after a box, unless quiet) for an address of
    // another scheme. Seeking does nothing; a stream that runs dry holds its buffers until it
    // has refilled; a reconnection is told in the status bar, a failure while it plays in a
    // box.
    // True while the open input is a network stream (from its open to the next one).
    bool IsStreaming() const { return m_bStreamInput; }
    // True while a stream fills its store before it starts or goes on.
    bool IsStreamBuffering() const
    {
        return m_bStreamInput && (m_bStreamStarting || m_bStreamRefilling);
    }
    // The stream's title now playing (its StreamTitle) and the station's name; empty until sent.
    QString StreamTitle() const;
    QString StreamStation() const;
    // The title shown for the next stream until it sends its own (a playlist's title for it);
    // the next open takes it and clears it.
    void SetNextStreamTitle(const QString& strTitle) { m_strNextStreamTitle = strTitle; }
    // The line shown for the stream playing: its title, the one given for it, or its station.
    QString StreamTitleLine() const;
    // The timers the network reader waits on (a test's, on a clock of its own); they must
    // outlive the view. Before a stream is opened.
    void SetStreamTimers(CWaitTimers& timers);

    // ---- The picture and its size ----
    // The persistent picture (PictureSize(), with the screen's device pixel ratio set, so that
    // it shows at the view's size when it is not scaled). The view keeps its rows as a ring;
    // reading it puts them in order first.
    const QImage& Surface() const { return m_presentation.Picture(); }
    // On X: the window shows steps that went to it straight from the surface since Qt last
    // painted the whole view.
    bool IsShowingStepsDirectly() const { return m_presentation.IsShowingStepsDirectly(); }
    // On X: the picture lies in a block the X server reads the steps from.
    bool IsSharingPictureWithWindow() const { return m_presentation.IsSharingPictureWithWindow(); }
    // The client area in device pixels: on a scaled screen the picture is drawn in them, one
    // spectral line per device pixel as on an unscaled one.
    QSize DeviceClientSize() const;
    // Full screen: the picture is drawn at a size at most MAX_DRAW_WIDTH wide with the window's
    // aspect ratio and shown scaled up to cover the window (PictureScale.h). Off (the default),
    // it is drawn at the client area's size and shown as it is. The frame sets it as it enters
    // and leaves full screen.
    void SetFullScreenPicture(bool bOn);
    bool IsFullScreenPicture() const { return m_bFullScreenPicture; }
    // The size the picture is drawn at and its scale to the client area: the client area in
    // device pixels at factor 1, or in full screen the smaller picture.
    SPictureScale PictureScale() const;
    QSize PictureSize() const { return PictureScale().szPicture; }
    // These hide QWidget's width() and height() (logical units) from the view's own code, so its
    // window handling and painting see the picture's size in the pixels it is drawn in;
    // QWidget::size() stays logical.
    int width() const { return PictureSize().width(); }
    int height() const { return PictureSize().height(); }
    // True when the picture can be seen: the view is shown, its window is not minimised and
    // the window system has it on screen. Paints stop while it is false.
    bool IsPictureVisible() const override;
    // The picture's background from now on; the whole view is erased to it.
    void SetBackgroundColour(COLORREF crBackground);
    // The drawing mode (VIEW_SONOGRAM ..), and whether sound events choose it.
    int ViewMode() const { return m_nViewMode; }
    bool IsRandomView() const { return m_bRandomView != FALSE; }

    // ---- Hooks ----
    // Called once per paint after OnDraw (frame capture for --frames and similar); may be null.
    void SetAfterPaintHook(std::function<void(const QImage&)> fnHook)
    {
        m_fnAfterPaint = std::move(fnHook);
    }
    // The listener that hears of the playback's events; may be null. It is not owned.
    void SetPlaybackListener(CPlaybackListener* pListener) { m_pListener = pListener; }
    // Receives each line a stream shows in the status bar (buffering, reconnecting, its
    // title); may be null.
    void SetStreamLineHook(std::function<void(const QString&)> fnHook)
    {
        m_fnStreamLine = std::move(fnHook);
    }
    // Paints at once after each wave-out notification that asked for a paint, rather than when
    // the event loop is next idle: for runs faster than real time (--fast), whose stream of
    // notifications leaves no idle moment, so that every decoded frame is drawn.
    void SetPaintAfterEachNotification(bool bOn) { m_bPaintAfterEachNotification = bOn; }

    // ==================================================================================
    // The command handlers
    //
    // What the command table (ViewCommands.cpp) runs for each command id, and the update
    // handlers that enable and check its menu items and buttons. The playback controller runs
    // the pause and stop commands directly too.

    // ---- Opening and stopping (Playback.cpp) ----
    // Command 32773: pick a file, then open it as OpenFile does.
    void OnOpenMp3File();
    // Command 32777 and its update handler (enabled while playing).
    void OnStopPlayback();
    void OnUpdateStopPlayback(CCmdUI* pCmdUI);

    // ---- Window (ViewWindow.cpp) ----
    void OnSmallWindow();
    void OnUpdateSmallWindow(CCmdUI* pCmdUI);
    // The background colour command: the colour dialog, then SetBackgroundColour.
    void OnBackgroundColour();

    // ---- Transport (Transport.cpp) ----
    // Command "Пауза": holds the device where it is, or lets it go on; the picture stands
    // still meanwhile. Its update handler enables it while a playback runs and checks it while
    // the playback is held.
    void OnPause();
    void OnUpdatePause(CCmdUI* pCmdUI);
    // The seek commands: 5 s back and forward, 60 s back and forward, to the start.
    void OnSeekBack();
    void OnSeekForward();
    void OnSeekBackMinute();
    void OnSeekForwardMinute();
    void OnSeekStart();
    void OnUpdateSeek(CCmdUI* pCmdUI);

    // ---- Volume (Volume.cpp) ----
    // One step of 3 dB up or down, down to -60 dB and then silence.
    void OnVolumeUp();
    void OnVolumeDown();

    // ---- The picture's clock (PictureClock.cpp) ----
    // The keys [ and ]: the picture 10 ms earlier, later (shown in the status bar).
    void OnPictureEarlier();
    void OnPictureLater();

    // ---- Levels and colour tables (LevelTables.cpp) ----
    void OnResetLevels();
    void OnUpperLevelUp();
    void OnUpperLevelDown();
    void OnLowerLevelUp();
    void OnLowerLevelDown();

    // ---- Mode commands (ViewSelection.cpp) ----
    void OnViewSonogram();
    void OnViewBonfire();
    void OnViewBonfireSonogram();
    void OnViewSmallBonfire();
    void OnViewSmallBonfireTextile();
    void OnViewRollingWaves();
    void OnViewFences();
    void OnViewBetweenSonograms();
    void OnViewRandom();
    void OnUpdateViewSonogram(CCmdUI* pCmdUI);
    void OnUpdateViewBonfire(CCmdUI* pCmdUI);
    void OnUpdateViewBonfireSonogram(CCmdUI* pCmdUI);
    void OnUpdateViewSmallBonfire(CCmdUI* pCmdUI);
    void OnUpdateViewSmallBonfireTextile(CCmdUI* pCmdUI);
    void OnUpdateViewRollingWaves(CCmdUI* pCmdUI);
    void OnUpdateViewFences(CCmdUI* pCmdUI);
    void OnUpdateViewBetweenSonograms(CCmdUI* pCmdUI);
    void OnUpdateViewRandom(CCmdUI* pCmdUI);

    // ==================================================================================
    // The view's own workings and state
    //
    // The window events, the wave-out notifications, the steps of each paint and the state
    // they keep. Public so that the tests and the benchmarks can drive each step on its own and
    // read what it left; callers outside the view, its tests and its benchmarks leave them alone.

    // ---- Window events (ViewWindow.cpp) ----
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnSize(UINT nType, int cx, int cy);

    // ---- Wave-out notifications (Playback.cpp) ----
    // What WindowProc passes on: the device opened, a buffer played, the device closed.
    void OnWomOpen();
    void OnWomDone(WAVEHDR* pHeader);
    void OnWomClose();

    // ---- Per-paint analysis (SpectrumAnalysis.cpp) ----
    void AnalyseSpectrum();
    COLORREF ColourFromLevel(double dBrightness, int ch) const;
    // The sound-event pattern of this paint (decays s_dEventThreshold; the paint handler sets
    // it back to 1.0 after the view selection when the pattern is not 0).
    uint32_t DetectSoundEvents();

    // ---- Paint handler and modes (DrawingModes.cpp) ----
    void OnDraw(CDC* pDC);

    // ---- Selection by sound event (ViewSelection.cpp) ----
    // Switches m_nViewMode by the event pattern of this paint.
    void SelectViewByEvent(uint32_t nPattern);

    // ---- The view's state, in the order of the view's outline ----
    // The file and the decoder, the playback's texts and device, the PCM block, the level and
    // colour tables, the analysis, the screen, the drawing modes' state and the window's.
    QString m_strPathName;
    int m_bFileChosen;
    CMpegAudioDecoder m_decoder;
    QString m_strStatus;
    QString m_strMessage;
    bool m_bPlaying;
    MMRESULT m_mmResult;
    HWAVEOUT m_hWaveOut;
    WAVEFORMATEX m_waveFormat;
    WAVEHDR m_waveHdr[PCM_BUFFER_COUNT];
    short* m_pPcmBlock;
    short* m_pPcmBuf[PCM_BUFFER_COUNT];
    double m_dSampleRate;
    double m_dUpperLevel[SPECTRUM_LINES];
    double m_dLowerLevel[SPECTRUM_LINES];
    double m_dRedWeight[SPECTRUM_LINES];
    double m_dGreenWeight[SPECTRUM_LINES];
    double m_dBlueWeight[SPECTRUM_LINES];
    double m_dTotalLevel[2];
    double m_dPrevTotalLevel[2];
    double m_dBandLevel[3][2]; // [band][channel], band order red, green, blue
    double m_dBandPeak[3][2];
    double m_dColourVector[3][2];
    double m_dBandRise[3][2];
    double m_dPeakDecay;
    int m_nScreenWidth;
    int m_nScreenHeight;
    COLORREF* pColorRef[2];
    int m_nColorRefLen;
    int m_nWaveLength;
    int m_nWavePos;
    int m_nRow;
    int m_nPaintCount;
    BOOL m_bRandomView;
    int m_nViewMode;
    BOOL m_bSmallWindow;
    COLORREF m_crBackground;
    int m_nSmallWidth;
    int m_nSmallHeight;

    // Program-wide threshold of the sound-event detection, dB; 1.0 at program start.
    static double s_dEventThreshold;

protected:
    // Qt's events, which the view turns into its window events, paints and steps.
    bool event(QEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    // The rest of the view's workings, by concern, each with the state it keeps; nothing outside
    // the view reaches them.

    // ---- Pieces of the paint handler (DrawingModes.cpp) ----
    struct PaintArea; // the DC, the paint's pen and the drawing area of one paint
    void UpdateFrameCaption();
    int WaveSpan(int nWidth) const;
    void SelectPen(const PaintArea& area, COLORREF crColor);
    void DrawTopStep(const PaintArea& area);
    // Moves channel ch's half of the picture outward by nColumns; with bSpreadCentre the columns
    // the move uncovers all take the centre column's pixels, as one-column moves in turn leave
    // them.
    void ScrollHalfOutward(const PaintArea& area, int ch, int nColumns, bool bSpreadCentre);
    static int CentreColumn(const PaintArea& area, int ch, int nLater);
    void DrawSonogram(const PaintArea& area);
    void DrawBonfireSonogram(const PaintArea& area);
    void DrawBonfire(const PaintArea& area);
    void DrawSmallBonfire(const PaintArea& area);
    void DrawRollingWaves(const PaintArea& area);
    void DrawFences(const PaintArea& area);
    void DrawBetweenSonograms(const PaintArea& area);

    // The picture (PictureSize(), 32-bit pixels): when its steps are drawn and how they reach
    // the screen. The view is its owner: it draws and erases the picture on request.
    CPicturePresentation m_presentation{this, this};
    bool m_bFullScreenPicture = false;
    // Gives the surface the picture's size, keeping what is drawn where it still fits.
    void FitSurfaceToPicture();
    // The window the view lies in, watched for its exposure: a step asked for while it was
    // not on screen (the first one of all comes before it is first exposed) is drawn then.
    QPointer<QWindow> m_pExposureWindow;
    void WatchWindowExposure();
    std::function<void(const QImage&)> m_fnAfterPaint;
    CPlaybackListener* m_pListener = nullptr;
    bool m_bPaintAfterEachNotification = false;

    // ---- What the presentation asks of the view (ViewWindow.cpp) ----
    void DrawPicture(CDC* pDC) override { OnDraw(pDC); }
    void ErasePicture(CDC* pDC) override { OnEraseBkgnd(pDC); }
    SPictureScale PictureScaleAt(qreal dRatio) const override { return PictureScale(dRatio); }
    QSize DeviceSizeAt(qreal dRatio) const override { return DeviceClientSize(dRatio); }
    bool IsPictureHeld() const override { return m_bPaused; }
    bool PaintsAfterEachNotification() const override { return m_bPaintAfterEachNotification; }
    void AfterStep() override;
    // DeviceClientSize and PictureScale at the device pixel ratio dRatio, for callers that
    // have it already: asking the widget for it goes through its window and screen.
    QSize DeviceClientSize(qreal dRatio) const;
    SPictureScale PictureScale(qreal dRatio) const;

    // The frame whose chores run in the wakes of returned buffers: the view's window when that
    // is a frame. Looked up again only when the view's window has changed, as the lookup is a
    // dynamic cast every buffer would otherwise pay.
    CFrameWnd* ChoreFrame();
    QPointer<QWidget> m_pChoreWindow;
    CFrameWnd* m_pChoreFrame = nullptr;

    // ---- Playback helpers (Playback.cpp) ----
    // The status a returned buffer builds, kept with what it was built from: the figures
    // seldom change between frames, and then the texts are taken again as they are.
    struct SBufferStatus
    {
        int nBitrate = -1;
        int nChannels = -1;
        int nSamplingRate = -1;
        int nSbLimit = -1;
        int nSamples = -1;
        bool operator==(const SBufferStatus&) const = default;
    };
    SBufferStatus m_bufferStatus;
    QString m_strBufferStatus;  // the status text those figures give
    QString m_strBufferMessage; // the last line of it, left in m_strMessage
    void BuildBufferStatus();
    bool m_bFirstFrameFound = false; // the open command found a frame that decoded
    bool m_bReportsNoMpegAudio = true;
    bool m_bPaused = false; // the device is held by the pause command
    // Time and seeking (Transport.cpp).
    // The length and frame places of the file heard (made once, with the view).
    std::unique_ptr<CMpegStreamIndex> m_pStreamIndex;
    // Sample pairs of the stream before the first one the device counts (from its open or its
    // last reset): with what it has played, the place played to.
    long long m_nPositionSamples = 0;
    // Per buffer: the end of the stream has taken it out of the cycle.
    bool m_bBufferIdle[PCM_BUFFER_COUNT] = {};
    int m_nSeekCount = 0;
    bool m_bDeviceClosing = false; // the close at the end of the stream has succeeded
    void OpenStreamIndex();
    // Opens pIndex on the file strPath and walks the start of it.
    static void OpenIndexOf(const QString& strPath, CMpegStreamIndex* pIndex);
    void WalkStreamIndex();
    // The picture's clock (PictureClock.cpp).
    std::unique_ptr<CHeardFrames> m_pHeardFrames; // made once, with the view
    // The lines the analysis and the drawing read: the frame the paint picked, or the
    // decoder's own lines when no frame has been queued (or the picture follows the decoder).
    const double (*m_pPictureLines)[2][SPECTRUM_LINES];
    int m_nPictureGranules = 0;
    int m_nPictureChannels = 0;
    SPaintedFrame m_paintedFrame;
    int m_nPictureDelayMs = 0;
    bool m_bPictureFromDecoder = false;
    PictureClock m_fnClockNow;
    QTimer m_heardTimer; // the moment the next frame is heard
    std::chrono::steady_clock::time_point ClockNow() const;
    // The device's count of bytes heard at the picture's moment (now less the delay); false
    // when no device is open.
    bool HeardBytes(uint64_t* pnBytes) const;
    // Keeps the lines of the frame just copied into a buffer of nBytes; nLeadBytes of sound
    // held back from earlier frames go to the device before its first sample.
    void KeepFrameLines(DWORD nBytes, uint64_t nLeadBytes = 0);
    // The device counts from 0 again: frames not heard are dropped.
    void RestartHeardFrames();
    // Before each paint: points m_pPictureLines at the lines of the frame to draw; false when
    // the paint draws no step (the device has played nothing of the file yet).
    bool PickPictureLines();
    static SPaintedFrame PaintedFrameOf(const SFrameLines& frame);
    // Asks for a paint when the next frame is heard: at once when it is heard already and
    // bPaintNow is set, else by the timer.
    void ScheduleHeardPaint(bool bPaintNow);
    // The gain (Volume.cpp).
    double m_dVolume = 1.0;     // the gain, linear
    double m_dReplayGain = 1.0; // the file's ReplayGain factor
    int m_nGain = 65536;        // both multiplied, in 16.16 fixed point
    void UpdatePcmGain();
    // ReplayGain at a file's start (Volume.cpp): the open sets m_bGainAwaited when the start is
    // to wait; the device's open notification then holds its first frame (m_bStartHeld) until
    // the factor comes or the timer runs out.
    bool m_bAwaitReplayGain = false;
    bool m_bGainAwaited = false;
    bool m_bStartHeld = false;
    QTimer m_gainWaitTimer;
    void ReleaseHeldStart();
    void ForgetHeldStart();
    DWORD CopyFrameToBuffer(int k);
    // The PCM block and its ten buffers, made afresh; false when memory runs out.
    bool AllocatePcmBlock();
    // Opens the device for two 16-bit channels at nRate with the view as its target.
    MMRESULT OpenDeviceAtRate(int nRate);
    static QString DeviceOpenFailureText(MMRESULT nResult);
    // A change of rate in the middle of the stream (FormatChange.cpp).
    bool m_bFormatChangePending = false; // a frame waits for a device at its rate
    bool IsFormatChange(int nResult) const;
    bool ContinueAtNewRate(uint64_t nPlayedBytes);
    void FillHeader(int k, DWORD nBytes);
    void FreePcmBlock();
    bool CloseEarlierDevice();
    // Steps 3 on of OpenFile, for the file m_strPathName.
    SOpenResult OpenChosenFile(SOpenOptions options);
    // The steps after the search for the first frame: the status text, the PCM block and the
    // device.
    SOpenResult OpenDeviceForFirstFrame(SOpenOptions options);
    // Writes the buffers taken out of the cycle again, empty, so each comes back to be filled.
    void RequeueIdleBuffers();
    // Network streams (StreamPlayback.cpp). The store outlives the reader, which writes to it,
    // and is what the decoder reads while a stream is open.
    std::unique_ptr<CByteStream> m_pStreamStore;
    std::unique_ptr<CNetworkStream> m_pNetStream;
    bool m_bStreamInput = false;        // the decoder reads m_pStreamStore
    bool m_bStreamStarting = false;     // buffering before the first frame
    bool m_bStreamRefilling = false;    // buffers held until the store has refilled
    long long m_nStreamReadAtFrame = 0; // store bytes read when a frame last decoded
    SOpenOptions m_streamOptions;       // how the stream playing was opened
    std::function<void(const QString&)> m_fnStreamLine;
    QString m_strNextStreamTitle;
    QString m_strGivenStreamTitle; // the playing stream's title until it sends one
    // OpenFile's steps for the stream at m_strPathName.
    SOpenResult OpenChosenStream(SOpenOptions options);
    void MakeStreamReader();
    // Stops the stream's reader and forgets the stream, for another open.
    void EndStreamInput();
    void OnStreamBytes();
    void OnStreamFinished();
    void OnStreamReconnecting(int nTry, int nWaitMs);
    void OnStreamTitle();
    void TryStartStream();
    // The stream ends before it played: the listener hears why (result), and the playback ends.
    void FailStreamStart(const SOpenResult& result);
    // The stream's address gave a playlist: the listener plays its entries in its place, or it
    // ends as a stream that failed.
    void TakeStreamPlaylist();
    // For the returned buffer k whose decode gave nResult: true when the stream has too few
    // bytes (or lost its frames for a moment) and the buffer is held.
    bool HoldBufferForStream(int k, int nResult);
    // The stop command for a stream: true when nothing more is to be done (no device open).
    bool StopStreamInput();
    size_t StreamTargetBytes() const;
    void ShowStreamLine(const QString& strLine);
    QString NoMpegAudioText() const { return NoMpegAudioText(m_strPathName); }
    static QString NoMpegAudioText(const QString& strPath);
    // Opens the decoder's input on the file strPath (no beeps); the reason it could not, empty
    // when it could.
    QString OpenDecoderInput(const QString& strPath);
    // The box's caption and text when the file strPath could not be opened for strReason.
    static SOpenResult CannotOpenResult(const QString& strPath, const QString& strReason);
    // Tells of a failed open in a box (unless bQuiet), and returns it as the result; an empty
    // caption is the application's title.
    SOpenResult OpenFailed(EOpenOutcome eOutcome, bool bQuiet, const QString& strText,
                           const QString& strCaption = QString());
    // Lasting faults of the device (PlaybackFaults.cpp).
    int m_nBuffersRefusedInRow = 0; // returned buffers in a row that could not go round again
    bool StopOnLastingFault();
    bool BufferRefused();
    void StopForFault(const QString& strText);
    // Prepares and writes returned buffer k with nBytes of sound again; false when that
    // stopped the playback (a device that refuses buffer after buffer).
    bool RequeueBuffer(int k, DWORD nBytes);

    // Gapless joins (GaplessJoin.cpp).
    // The trim of the file being decoded; null while it plays whole, as the open command plays
    // a file alone. Made with the first file that needs one.
    std::unique_ptr<CGaplessTrimmer> m_pTrimmer;
    SGaplessTrim m_fileTrim;       // that file's trim as its tags give it
    bool m_bFileJoinsNext = false; // its end is held back for the next file
    bool m_bEndOffered = false;    // its end has been offered to the listener
    bool m_bOfferingEnd = false;   // the listener is being offered it now
    // A file joined whose first sample has not been heard yet.
    struct SPendingJoin
    {
        bool bPending = false;
        QString strPath;
        uint64_t nFirstByte = 0;        // its first sample's byte in the device's count
        long long nPositionSamples = 0; // as m_nPositionSamples, for it
        // The file heard before it: its trim and whether its end was held back, for a seek
        // back into it.
        SGaplessTrim heardTrim;
        bool bHeardJoinsNext = false;
    };
    SPendingJoin m_join;
    std::unique_ptr<CMpegStreamIndex> m_pJoinIndex; // the file joined (made once)
    QTimer m_joinTimer;                             // the moment the file joined is heard
    // The trim of the file now decoded: its start skipped when bSkipStart, its end held back
    // when bJoinsNext.
    void StartTrim(const SGaplessTrim& trim, bool bSkipStart, bool bJoinsNext);
    // Copies what the trim hands out of the decoder's frame into buffer k and keeps the
    // frame's lines; returns the byte count.
    DWORD CopyTrimmedFrame(int k, int nPairs);
    // At the end of the file decoded: the end held back for a join that did not come goes into
    // buffer k after all; returns its byte count (0: nothing was held).
    DWORD CopyHeldEnd(int k);
    // Offers the end of the file decoded to the listener, once; true when a file was joined.
    bool OfferJoin();
    // The position base of the file being decoded (m_nPositionSamples, or the file joined's).
    long long DecodedPositionSamples() const
    {
        return m_join.bPending ? m_join.nPositionSamples : m_nPositionSamples;
    }
    // True when a file joined is pending and nHeardBytes reach its first sample.
    bool IsJoinHeard(uint64_t nHeardBytes) const
    {
        return m_join.bPending && nHeardBytes > m_join.nFirstByte;
    }
    // The file joined becomes the file playing once it is heard; the timer looks again then.
    void CheckJoinHeard();
    void CompleteJoin();
    // The file joined will not be heard (a stop, a new file).
    void ForgetJoin();
    // Before a seek while a file joined is not yet heard: the decoder goes back to the file
    // heard. False when that file cannot be opened again.
    bool ReturnToHeardFile();
};
