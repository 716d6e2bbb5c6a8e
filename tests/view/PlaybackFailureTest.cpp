// Playback through the view when the sound device fails: every wave-out error at open, in the
// cycle and at stop, with its message box and what playing does next.
#include "PlaybackFixture.h"

namespace {

// Fails the call eCall of sink after nPass calls of it succeeded: once, or with nCount < 0
// always.
void FailAfterPasses(CFaultInjectingSink& sink, EWaveOutCall eCall, int nPass, MMRESULT nCode,
                     int nCount = 1)
{
    if (nPass > 0)
        sink.FailCall(eCall, MMSYSERR_NOERROR, nPass);
    sink.FailCall(eCall, nCode, nCount);
}

// ---- Every failure and its message ----

// A short stream for the failure cases: 20 silent frames.
class PlaybackFailureTest : public PlaybackTest
{
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        m_pFile = std::make_unique<CTempFile>(SilentLayer2Stream(20), ".mp2");
    }
    void OpenStream() { Open(m_pFile->Path()); }
    size_t PlayedBytes()
    {
        size_t n = 0;
        for (const SDeviceLog& log : m_pRecorder->Devices())
            n += log.bytes.size();
        return n;
    }
    // Fails the call eCall after nPass calls of it succeeded.
    void FailAfter(EWaveOutCall eCall, int nPass, MMRESULT nCode)
    {
        FailAfterPasses(*m_pSink, eCall, nPass, nCode);
    }
    // After a lasting fault: the texts shown, the device closed, its buffers freed, Stop off
    // and the closing signal sounded; then the next file plays on a working device.
    void ExpectStoppedCleanlyAndUsable(const QStringList& texts);

    std::unique_ptr<CTempFile> m_pFile;
};

constexpr size_t FRAME_BYTES = 4608;
constexpr size_t STREAM_BYTES = 20 * FRAME_BYTES;

struct SCodeLine
{
    MMRESULT nCode;
    const char* pszLine; // "" when the column has no line for the code
};

TEST_F(PlaybackFailureTest, AFailedDeviceOpenNamesTheReason)
{
    const SCodeLine cases[] = {
        {MMSYSERR_BADDEVICEID, "V - Specified device identifier is out of range - 66."},
        {MMSYSERR_ALLOCATED, "V - Specified resource is already allocated - 65."},
        {MMSYSERR_NODRIVER, "V - No device driver is present - 67."},
        {MMSYSERR_NOMEM, "V - Unable to allocate or lock memory - 68."},
        {WAVERR_BADFORMAT, "V - Attempted to open with an unsupported waveform-audio format - 69."},
        {MMSYSERR_ERROR, "V - неизвестная ошибка -70."},
        {MMSYSERR_INVALPARAM, "V - неизвестная ошибка -70."},
    };
    for (const SCodeLine& c : cases) {
        SCOPED_TRACE(c.nCode);
        MakeView();
        m_pDialogs = std::make_shared<CScriptedDialogs>();
        SetDialogProvider(m_pDialogs);
        m_pSink->FailCall(EWaveOutCall::Open, c.nCode);
        OpenStream();
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].strText,
                  Utf8("Не удалось открыть звуковое устройство - 68.\n\n") + Utf8(c.pszLine));
        EXPECT_EQ(Boxes()[0].strCaption, AfxGetAppTitle());
        EXPECT_EQ(Boxes()[0].nType, MB_OK);
        EXPECT_FALSE(m_pView->m_bPlaying);
        EXPECT_FALSE(m_pView->IsDeviceOpen());
        EXPECT_FALSE(StopEnabled());
        // The status keeps what the open found.
        EXPECT_TRUE(m_pView->m_strStatus.startsWith(Utf8("Фрейм OK. Bitrate = ")));
    }
}

// Frames of the reserved sampling rate never decode, so the device is asked for rate 0 and
// refuses it; what the user learns is that the file holds no MPEG audio to play.
TEST_F(PlaybackFailureTest, AReservedSamplingRateIsRefusedByTheDevice)
{
    CTempFile file(SilentLayer2Stream(3, 3), ".mp2");
    Open(file.Path());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].strText, Utf8("В файле %1 не найден звук MPEG.\n\n"
                                       "V - No MPEG audio was found in the file - 145.")
                                      .arg(QString::fromStdString(file.Path())));
    EXPECT_FALSE(m_pView->IsDeviceOpen());
    EXPECT_TRUE(m_pView->m_strStatus.startsWith(Utf8("Входной битстрим пуст.")));
    EXPECT_FALSE(m_pView->m_bPlaying);
}

TEST_F(PlaybackFailureTest, NoSoundDeviceIsReported)
{
    m_pSink->SetDeviceCount(0);
    OpenStream();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].strText,
              Utf8("Нет ни одного свободного устройства воспроизведения звука - 41."));
    EXPECT_EQ(Boxes()[0].strCaption, AfxGetAppTitle());
    EXPECT_FALSE(m_pView->m_bPlaying);
    EXPECT_FALSE(m_pView->IsDeviceOpen());
    EXPECT_TRUE(m_pRecorder->Devices().empty());
}

TEST_F(PlaybackFailureTest, NoMemoryForThePcmBlockIsReported)
{
    g_bFailPcmBlock = true;
    OpenStream();
    g_bFailPcmBlock = false;
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].strText, Utf8("Не хватила оперативной памяти - 27."));
    EXPECT_EQ(Boxes()[0].strCaption, AfxGetAppTitle());
    EXPECT_EQ(m_pView->m_pPcmBlock, nullptr);
    EXPECT_FALSE(m_pView->m_bPlaying);
    EXPECT_FALSE(m_pView->IsDeviceOpen());
}

// Opening a file by its path says what became of it, with the words of the box the open
// command shows; a quiet open shows no box, and the words are in the result alone.
TEST_F(PlaybackFailureTest, OpenFileTellsWhatBecameOfTheFileInTheBoxsWords)
{
    CTempFile reserved(SilentLayer2Stream(3, 3), ".mp2");
    const QString strMissing = QString::fromStdString(m_pFile->Path() + "-missing");
    const QString strReserved = QString::fromStdString(reserved.Path());
    struct SCase
    {
        const char* pszWhat;
        QString strPath;
        bool bRefuseDevice;
        EOpenOutcome eOutcome;
        QString strCaption;
        QString strText;
    };
    const SCase cases[] = {
        {"plays", QString::fromStdString(m_pFile->Path()), false, EOpenOutcome::Playing, {}, {}},
        {"missing", strMissing, false, EOpenOutcome::CannotOpen,
         Utf8("Не удалось открыть входной битстрим"),
         strMissing + QStringLiteral("\n\nV - No such file or directory - 171.")},
        {"no frame", strReserved, false, EOpenOutcome::NoMpegAudio, AfxGetAppTitle(),
         Utf8("В файле %1 не найден звук MPEG.\n\n"
              "V - No MPEG audio was found in the file - 145.")
             .arg(strReserved)},
        {"device refuses", QString::fromStdString(m_pFile->Path()), true,
         EOpenOutcome::DeviceRefused, AfxGetAppTitle(),
         Utf8("Не удалось открыть звуковое устройство - 68.\n\n"
              "V - Attempted to open with an unsupported waveform-audio format - 69.")},
    };
    for (const SCase& c : cases) {
        for (const bool bQuiet : {false, true}) {
            SCOPED_TRACE(std::string(c.pszWhat) + (bQuiet ? ", quiet" : ""));
            MakeView();
            m_pDialogs = std::make_shared<CScriptedDialogs>();
            SetDialogProvider(m_pDialogs);
            if (c.bRefuseDevice)
                m_pSink->FailCall(EWaveOutCall::Open, WAVERR_BADFORMAT);
            const SOpenResult result = m_pView->OpenFile(c.strPath, {.bQuiet = bQuiet});
            EXPECT_EQ(result.eOutcome, c.eOutcome);
            EXPECT_EQ(result.strCaption, c.strCaption);
            EXPECT_EQ(result.strText, c.strText);
            EXPECT_EQ(m_pView->IsDeviceOpen(), c.eOutcome == EOpenOutcome::Playing);
            if (bQuiet || c.eOutcome == EOpenOutcome::Playing) {
                EXPECT_TRUE(Boxes().empty());
            } else {
                ASSERT_EQ(Boxes().size(), 1u);
                EXPECT_EQ(Boxes()[0].strCaption, c.strCaption);
                EXPECT_EQ(Boxes()[0].strText, c.strText);
            }
            m_pSink->ClearFaults();
        }
    }
}

// A prepare that fails as the device opens: the headers prepared so far are unprepared, the
// device is closed, and the ten writes that follow fail on the closed device.
TEST_F(PlaybackFailureTest, AFailedPrepareAtOpenUnpreparesClosesAndReports)
{
    const SCodeLine codes[] = {
        {MMSYSERR_INVALHANDLE, "V - Specified device handle is invalid - 113."},
        {MMSYSERR_NODRIVER, "V - No device driver is present - 114."},
        {MMSYSERR_NOMEM, "V - Unable to allocate or lock memory - 115."},
        {WAVERR_STILLPLAYING, ""},
        {MMSYSERR_INVALPARAM, ""},
    };
    for (const SCodeLine& c : codes) {
        for (int nPass : {0, 4, 9}) {
            SCOPED_TRACE(testing::Message() << "code " << c.nCode << ", buffer " << nPass);
            MakeView();
            m_pDialogs = std::make_shared<CScriptedDialogs>();
            SetDialogProvider(m_pDialogs);
            m_beeps.clear();
            OpenStream();
            FailAfter(EWaveOutCall::PrepareHeader, nPass, c.nCode);
            WaveOutDeliverNotifications(); // the open notification only
            for (int k = 0; k < PCM_BUFFER_COUNT; ++k)
                EXPECT_EQ(m_pView->m_waveHdr[k].dwFlags & WHDR_PREPARED, 0u) << k;

            QStringList expected = {Utf8("Не удалось приготовить waveOutPrepareHeader.\n\n") +
                                    Utf8(c.pszLine)};
            for (int k = 0; k < PCM_BUFFER_COUNT; ++k)
                expected << Utf8("Не удалось добавить звуковой буфер - waveOutAddBuffer.\n\n"
                                 "V - Specified device handle is invalid - 137.");
            EXPECT_EQ(m_pDialogs->MessageBoxTexts(), expected);
            for (const auto& box : Boxes())
                EXPECT_EQ(box.strCaption, AfxGetAppTitle());
            ASSERT_TRUE(PumpUntilClosed());
            EXPECT_FALSE(m_pView->m_bPlaying);
            EXPECT_EQ(m_beeps, Concat(DECODER_CLOSE_BEEPS, DEVICE_CLOSED_BEEPS));
            m_pSink->ClearFaults();
        }
    }
}

TEST_F(PlaybackFailureTest, AFailedCloseAfterAFailedPrepareIsReportedToo)
{
    OpenStream();
    m_pSink->FailCall(EWaveOutCall::PrepareHeader, MMSYSERR_NOMEM);
    m_pSink->FailCall(EWaveOutCall::Close, WAVERR_STILLPLAYING);
    WaveOutDeliverNotifications();
    QStringList expected = {Utf8("Не удалось приготовить waveOutPrepareHeader.\n\n"
                                 "V - Unable to allocate or lock memory - 115."),
                            Utf8("Не удалось закрыть ЦАП - waveOutClose.\n\n"
                                 "V - There are still buffers in the queue - 126.")};
    // The device stays open, and none of the headers is prepared.
    for (int k = 0; k < PCM_BUFFER_COUNT; ++k)
        expected << Utf8("Не удалось добавить звуковой буфер - waveOutAddBuffer.\n\n"
                         "V - The buffer pointed to by the pwh parameter hasn't been prepared - "
                         "140.");
    EXPECT_EQ(m_pDialogs->MessageBoxTexts(), expected);
    EXPECT_TRUE(m_pView->IsDeviceOpen());
    EXPECT_TRUE(StopEnabled());
}

const SCodeLine WRITE_CODES[] = {
    {MMSYSERR_INVALHANDLE, "V - Specified device handle is invalid - 137."},
    {MMSYSERR_NODRIVER, "V - No device driver is present - 138."},
    {MMSYSERR_NOMEM, "V - Unable to allocate or lock memory - 139."},
    {WAVERR_UNPREPARED,
     "V - The buffer pointed to by the pwh parameter hasn't been prepared - 140."},
    {WAVERR_STILLPLAYING, ""},
    {MMSYSERR_INVALPARAM, ""},
};

// A write that fails as the device opens leaves that (empty) buffer out; the other nine carry
// the whole stream to its end.
TEST_F(PlaybackFailureTest, AFailedWriteAtOpenDropsOneBufferAndPlayingGoesOn)
{
    for (const SCodeLine& c : WRITE_CODES) {
        SCOPED_TRACE(c.nCode);
        MakeView();
        InstallScriptedDevice();
        m_pSink->FailCall(EWaveOutCall::Write, c.nCode);
        OpenStream();
        ASSERT_TRUE(PumpUntilClosed());
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].strText,
                  Utf8("Не удалось добавить звуковой буфер - waveOutAddBuffer.\n\n") +
                      Utf8(c.pszLine));
        EXPECT_EQ(Boxes()[0].strCaption, AfxGetAppTitle());
        EXPECT_EQ(PlayedBytes(), STREAM_BYTES);
        EXPECT_FALSE(m_pView->m_bPlaying);
    }
}

// In the cycle, a failed write loses the frame in that buffer; a failed prepare is reported,
// and the write of the unprepared buffer then fails too.
TEST_F(PlaybackFailureTest, FailuresInTheCycleAreReportedAndCostOneFrame)
{
    struct SCase
    {
        EWaveOutCall eCall;
        MMRESULT nCode;
        QStringList texts;
    };
    const QString strUnprepared =
        Utf8("Не удалось добавить звуковой буфер - waveOutAddBuffer.\n\n"
             "V - The buffer pointed to by the pwh parameter hasn't been prepared - 140.");
    const QString strPrepare = Utf8("Не удалось приготовить waveOutPrepareHeader.\n\n");
    const SCase cases[] = {
        {EWaveOutCall::Write,
         MMSYSERR_NOMEM,
         {Utf8("Не удалось добавить звуковой буфер - waveOutAddBuffer.\n\n"
               "V - Unable to allocate or lock memory - 139.")}},
        {EWaveOutCall::PrepareHeader,
         MMSYSERR_INVALHANDLE,
         {strPrepare + Utf8("V - Specified device handle is invalid - 113."), strUnprepared}},
        {EWaveOutCall::PrepareHeader,
         MMSYSERR_NODRIVER,
         {strPrepare + Utf8("V - No device driver is present - 114."), strUnprepared}},
        {EWaveOutCall::PrepareHeader,
         MMSYSERR_NOMEM,
         {strPrepare + Utf8("V - Unable to allocate or lock memory - 115."), strUnprepared}},
        {EWaveOutCall::PrepareHeader, WAVERR_STILLPLAYING, {strPrepare, strUnprepared}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.eCall) << " " << c.nCode);
        MakeView();
        InstallScriptedDevice();
        // The open queues ten buffers; the first call of the cycle fails.
        FailAfter(c.eCall, PCM_BUFFER_COUNT, c.nCode);
        OpenStream();
        ASSERT_TRUE(PumpUntilClosed());
        EXPECT_EQ(m_pDialogs->MessageBoxTexts(), c.texts);
        for (const auto& box : Boxes())
            EXPECT_EQ(box.strCaption, AfxGetAppTitle());
        EXPECT_EQ(PlayedBytes(), STREAM_BYTES - FRAME_BYTES);
    }
}

// A returned buffer that cannot be unprepared drops out, reported in the view's own box; the
// rest of the cycle plays the stream to its end.
TEST_F(PlaybackFailureTest, AFailedUnprepareDropsTheBufferWithASoundCardBox)
{
    const SCodeLine codes[] = {
        {MMSYSERR_INVALHANDLE, "Specified device handle is invalid."},
        {MMSYSERR_NODRIVER, "No device driver is present."},
        {MMSYSERR_NOMEM, "Unable to allocate or lock memory."},
        {WAVERR_STILLPLAYING,
         "The data block pointed to by the pwh parameter is still in the queue."},
        {MMSYSERR_INVALPARAM, ""},
    };
    for (const SCodeLine& c : codes) {
        SCOPED_TRACE(c.nCode);
        MakeView();
        InstallScriptedDevice();
        m_pSink->FailCall(EWaveOutCall::UnprepareHeader, c.nCode);
        OpenStream();
        ASSERT_TRUE(PumpUntilClosed());
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].strCaption, Utf8("Ошибка на звуковой плате"));
        EXPECT_EQ(Boxes()[0].strText,
                  Utf8("Не удалось снять с приготовления WaveHeader Out.\n\n") + Utf8(c.pszLine));
        EXPECT_EQ(Boxes()[0].nType, MB_OK);
        EXPECT_EQ(PlayedBytes(), STREAM_BYTES);
    }
}

TEST_F(PlaybackFailureTest, AFailedCloseOnStopIsReportedAndStopIsDisabled)
{
    const SCodeLine codes[] = {
        {MMSYSERR_INVALHANDLE, "V - Specified device handle is invalid - 123."},
        {MMSYSERR_NODRIVER, "V - No device driver is present - 124."},
        {MMSYSERR_NOMEM, "V - Unable to allocate or lock memory - 125."},
        {WAVERR_STILLPLAYING, "V - There are still buffers in the queue - 126."},
        {MMSYSERR_INVALPARAM, ""},
    };
    m_pSink->SetStalled(true);
    for (const SCodeLine& c : codes) {
        SCOPED_TRACE(c.nCode);
        MakeView();
        m_pDialogs = std::make_shared<CScriptedDialogs>();
        SetDialogProvider(m_pDialogs);
        OpenStream();
        PumpUntilQuiet();
        m_pSink->FailCall(EWaveOutCall::Close, c.nCode);
        ASSERT_TRUE(m_pView->OnCmdMsg(ID_STOP_PLAYBACK));
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].strText,
                  Utf8("Не удалось закрыть ЦАП - waveOutClose.\n\n") + Utf8(c.pszLine));
        EXPECT_EQ(Boxes()[0].strCaption, AfxGetAppTitle());
        EXPECT_FALSE(m_pView->m_bPlaying);
        EXPECT_FALSE(StopEnabled());
        EXPECT_TRUE(m_pView->IsDeviceOpen());
    }
}

// The reset's result is not examined; with the buffers still queued the close then refuses.
TEST_F(PlaybackFailureTest, AFailedResetOnStopShowsOnlyInTheRefusedClose)
{
    m_pSink->SetStalled(true);
    OpenStream();
    PumpUntilQuiet();
    m_pSink->FailCall(EWaveOutCall::Reset, MMSYSERR_NOMEM);
    ASSERT_TRUE(m_pView->OnCmdMsg(ID_STOP_PLAYBACK));
    EXPECT_EQ(m_pDialogs->MessageBoxTexts(),
              QStringList{Utf8("Не удалось закрыть ЦАП - waveOutClose.\n\n"
                               "V - There are still buffers in the queue - 126.")});
}

// ---- Lasting faults: one box, a clean stop, and the next file plays ----

struct SLastingFault
{
    const char* pszName;
    std::function<void(CFaultInjectingSink&)> fnBreakAtOpen;  // before the file is opened
    std::function<void(CFaultInjectingSink&)> fnBreakPlaying; // once the buffers are queued
    QStringList texts;
};

void PlaybackFailureTest::ExpectStoppedCleanlyAndUsable(const QStringList& texts)
{
    ASSERT_TRUE(PumpEventsUntil([this] { return !m_pView->IsDeviceOpen(); }, 20000));
    EXPECT_EQ(m_pDialogs->MessageBoxTexts(), texts);
    for (const auto& box : Boxes())
        EXPECT_EQ(box.nType, MB_OK);
    EXPECT_FALSE(m_pView->m_bPlaying);
    EXPECT_FALSE(StopEnabled());
    EXPECT_EQ(m_pView->m_pPcmBlock, nullptr);
    ASSERT_GE(m_beeps.size(), DEVICE_CLOSED_BEEPS.size());
    EXPECT_TRUE(
        std::equal(DEVICE_CLOSED_BEEPS.begin(), DEVICE_CLOSED_BEEPS.end(),
                   m_beeps.end() - static_cast<std::ptrdiff_t>(DEVICE_CLOSED_BEEPS.size())));

    // A working device again: the next file plays to its end without a box.
    InstallScriptedDevice();
    OpenStream();
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(PlayedBytes(), STREAM_BYTES);
}

TEST_F(PlaybackFailureTest, ALastingFaultStopsThePlaybackWithOneBox)
{
    const QString strStopped = Utf8(", воспроизведение остановлено.\n\n");
    const QString strRefused = Utf8("Звуковое устройство не принимает буферы") + strStopped +
                               Utf8("V - The sound device refuses every buffer - 149.");
    const SLastingFault cases[] = {
        {"the device is lost",
         [](CFaultInjectingSink& sink) { sink.SetStalled(true); },
         [](CFaultInjectingSink& sink) { sink.BreakOpenDevices(EWaveOutFault::DeviceLost); },
         {Utf8("Звуковое устройство отключено") + strStopped +
          Utf8("V - The sound device has been removed - 146.")}},
        {"the device takes nothing",
         [](CFaultInjectingSink& sink) {
             sink.SetStalled(true);
             sink.SetStallLimit(300);
         },
         nullptr,
         {Utf8("Звуковое устройство перестало принимать звук") + strStopped +
          Utf8("V - The sound device has taken nothing for several seconds - 148.")}},
        {"the WAV file's disk is full",
         [](CFaultInjectingSink&) {
             WaveOutSetSink(MakeWavSink(QStringLiteral("/dev/full"), true));
         },
         nullptr,
         {Utf8("Не удалось записать звук") + strStopped +
          Utf8("V - No space left on device - 147.")}},
        // Calls that fail for every buffer: the first costs its frame with its own box, the
        // second stops the playback.
        {"every write fails",
         [](CFaultInjectingSink& sink) {
             FailAfterPasses(sink, EWaveOutCall::Write, PCM_BUFFER_COUNT, MMSYSERR_NOMEM, -1);
         },
         nullptr,
         {Utf8("Не удалось добавить звуковой буфер - waveOutAddBuffer.\n\n"
               "V - Unable to allocate or lock memory - 139."),
          strRefused}},
        {"every write fails from the open on",
         [](CFaultInjectingSink& sink) {
             sink.FailCall(EWaveOutCall::Write, MMSYSERR_NODRIVER, -1);
         },
         nullptr,
         {Utf8("Не удалось добавить звуковой буфер - waveOutAddBuffer.\n\n"
               "V - No device driver is present - 138."),
          strRefused}},
        {"every prepare fails",
         [](CFaultInjectingSink& sink) {
             FailAfterPasses(sink, EWaveOutCall::PrepareHeader, PCM_BUFFER_COUNT, MMSYSERR_NOMEM,
                             -1);
         },
         nullptr,
         {Utf8("Не удалось приготовить waveOutPrepareHeader.\n\n"
               "V - Unable to allocate or lock memory - 115."),
          Utf8("Не удалось добавить звуковой буфер - waveOutAddBuffer.\n\n"
               "V - The buffer pointed to by the pwh parameter hasn't been prepared - 140."),
          strRefused}},
        {"every unprepare fails",
         [](CFaultInjectingSink& sink) {
             sink.FailCall(EWaveOutCall::UnprepareHeader, MMSYSERR_NOMEM, -1);
         },
         nullptr,
         {Utf8("Не удалось снять с приготовления WaveHeader Out.\n\n"
               "Unable to allocate or lock memory."),
          strRefused}},
    };
    for (const SLastingFault& c : cases) {
        SCOPED_TRACE(c.pszName);
        MakeView();
        InstallScriptedDevice();
        m_beeps.clear();
        c.fnBreakAtOpen(*m_pSink);
        OpenStream();
        if (c.fnBreakPlaying) {
            PumpUntilQuiet();
            c.fnBreakPlaying(*m_pSink);
        }
        ExpectStoppedCleanlyAndUsable(c.texts);
    }
}

} // namespace
