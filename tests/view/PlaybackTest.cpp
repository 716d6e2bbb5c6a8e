// Playback through the view: the open command, the ten-buffer cycle with its end and its stop,
// the status texts, and every wave-out error message, driven by scripted dialogs and test sinks.
#include "BitWriter.h"
#include "FixtureSignals.h"
#include "Layer3Writer.h"
#include "TestFiles.h"
#include "ToolRunner.h"
#include "WavReader.h"

#include "Beep.h"
#include "Dialogs.h"
#include "FaultInjectingSink.h"
#include "Resource.h"
#include "ScriptedDialogs.h"
#include "SdlAudio.h"
#include "VirelmoView.h"
#include "WaveOutQueue.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>
#include <thread>
#include <vector>

// The PCM block can be made to fail: while this is set, the program's nothrow array allocations
// of exactly the block's size return null. Everything else allocates as usual.
static bool s_bFailPcmBlock = false;

void* operator new[](std::size_t nBytes, const std::nothrow_t&) noexcept
{
    if (s_bFailPcmBlock && nBytes == PCM_BLOCK_BYTES)
        return nullptr;
    try {
        return ::operator new[](nBytes);
    } catch (...) {
        return nullptr;
    }
}

// Readable QStrings in failure messages.
void PrintTo(const QString& str, std::ostream* pOut)
{
    *pOut << '"' << str.toStdString() << '"';
}

namespace {

// ---- What reaches the sound device and the view ----

// One opened device as the sink saw it: its format and each buffer it played, in order. Empty
// buffers take no play time and never reach the sink: they show only as returns.
struct SDeviceLog
{
    WAVEFORMATEX format{};
    std::vector<uint32_t> lengths;
    std::vector<uint8_t> bytes;
};

// Plays each buffer as soon as it is written (no pacing) and keeps a log per opened device.
class CRecordingSink : public CWaveSink
{
public:
    UINT DeviceCount() override { return 1; }

    MMRESULT Start(const WAVEFORMATEX& format, CWaveOutQueue* pQueue,
                   std::unique_ptr<CWaveStream>* ppStream) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_logs.emplace_back();
        m_logs.back().format = format;
        ppStream->reset(new CStream(this, m_logs.size() - 1, pQueue));
        return MMSYSERR_NOERROR;
    }

    std::vector<SDeviceLog> Devices()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_logs;
    }

private:
    class CStream : public CWaveStream
    {
    public:
        CStream(CRecordingSink* pSink, size_t nDevice, CWaveOutQueue* pQueue) : m_pQueue(pQueue)
        {
            m_thread = std::thread([pSink, nDevice, pQueue] {
                const auto fnConsume = [pSink, nDevice](const char* pData, size_t nBytes) {
                    std::lock_guard<std::mutex> lock(pSink->m_mutex);
                    SDeviceLog& log = pSink->m_logs[nDevice];
                    log.lengths.push_back(static_cast<uint32_t>(nBytes));
                    log.bytes.insert(log.bytes.end(), pData, pData + nBytes);
                };
                while (pQueue->PlayNext(0, fnConsume)) {
                }
            });
        }
        ~CStream() override { Finish(); }
        bool Finish() override
        {
            if (m_thread.joinable()) {
                m_pQueue->Stop();
                m_thread.join();
            }
            return true;
        }

    private:
        CWaveOutQueue* m_pQueue;
        std::thread m_thread;
    };

    std::mutex m_mutex;
    std::vector<SDeviceLog> m_logs;
};

// Records every wave-out notification that reaches the view, before the view handles it.
class CNotificationLog : public QObject
{
public:
    struct SNote
    {
        UINT nMessage;
        HWAVEOUT hWaveOut;
        int nBuffer; // dwUser of the returned header, -1 for open and close
    };
    std::vector<SNote> notes;

    int Count(UINT nMessage) const
    {
        int n = 0;
        for (const SNote& note : notes)
            n += note.nMessage == nMessage;
        return n;
    }

protected:
    bool eventFilter(QObject* /*pWatched*/, QEvent* pEvent) override
    {
        if (pEvent->type() == CWaveOutMessage::EventType()) {
            const auto& message = *static_cast<CWaveOutMessage*>(pEvent);
            notes.push_back({message.Message(), message.Handle(),
                             message.Header() ? static_cast<int>(message.Header()->dwUser) : -1});
        }
        return false;
    }
};

struct SBeep
{
    int nFrequency;
    int nDuration;
    bool operator==(const SBeep&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SBeep& beep)
{
    return out << beep.nFrequency << " Hz " << beep.nDuration << " ms";
}

const std::vector<SBeep> DECODER_CLOSE_BEEPS = {{1000, 40}, {2000, 40}, {1000, 40}, {2000, 40}};
const std::vector<SBeep> DEVICE_CLOSED_BEEPS = {{0, 500},   {1000, 40}, {2000, 40}, {3000, 40},
                                                {4000, 40}, {5000, 40}, {1000, 40}, {2000, 40},
                                                {3000, 40}, {4000, 40}, {5000, 40}};

std::vector<SBeep> Concat(std::vector<SBeep> a, const std::vector<SBeep>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- Streams ----

// A 44.1 kHz Layer II stream of nFrames silent frames (every frame decodes, 1152 pairs each).
std::vector<uint8_t> SilentLayer2Stream(int nFrames, int nSamplingIndex = 0)
{
    FrameHeaderFields header;
    header.layer = 2;
    header.samplingIndex = nSamplingIndex;
    CBitWriter w;
    for (int i = 0; i < nFrames; ++i)
        PutSilentFrame(w, header);
    return w.Bytes();
}

// Splits a stream that is nothing but whole frames into its frames.
std::vector<std::vector<uint8_t>> SplitFrames(const std::vector<uint8_t>& bytes)
{
    std::vector<std::vector<uint8_t>> frames;
    size_t nPos = 0;
    while (nPos + 4 <= bytes.size()) {
        FrameHeaderFields h;
        h.id = (bytes[nPos + 1] >> 3) & 1;
        h.layer = 4 - ((bytes[nPos + 1] >> 1) & 3);
        h.protection = bytes[nPos + 1] & 1;
        h.bitrateIndex = bytes[nPos + 2] >> 4;
        h.samplingIndex = (bytes[nPos + 2] >> 2) & 3;
        h.padding = (bytes[nPos + 2] >> 1) & 1;
        h.mode = bytes[nPos + 3] >> 6;
        const size_t nLength = static_cast<size_t>(FrameLengthBytes(h));
        if (nLength == 0 || nPos + nLength > bytes.size())
            break;
        frames.emplace_back(bytes.begin() + nPos, bytes.begin() + nPos + nLength);
        nPos += nLength;
    }
    return frames;
}

std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& parts)
{
    std::vector<uint8_t> bytes;
    for (const auto& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// A lone header with the reserved layer code: it starts no frame, and the decoder's search passes
// over it to the frame behind it.
std::vector<uint8_t> ReservedLayerHeader(bool bJointStereo)
{
    FrameHeaderFields h;
    h.layer = 4;
    h.mode = bJointStereo ? 1 : 0;
    CBitWriter w;
    PutHeader(w, h);
    return w.Bytes();
}

// The data bytes that virelmo-decode writes for a file; empty when it refuses the file.
std::vector<uint8_t> DecodeWithTool(const std::string& strPath, bool* pbRefused = nullptr)
{
    const std::string strOut = TempPath(".wav");
    const ToolResult result = RunTool(VIRELMO_DECODE_TOOL, {strPath, strOut});
    if (pbRefused)
        *pbRefused = result.exitCode != 0;
    std::vector<uint8_t> bytes;
    if (result.exitCode == 0)
        bytes = ReadWholeFile(strOut);
    std::remove(strOut.c_str());
    return bytes;
}

std::vector<uint8_t> WavData(const std::vector<uint8_t>& wav)
{
    return wav.size() >= 44 ? std::vector<uint8_t>(wav.begin() + 44, wav.end())
                            : std::vector<uint8_t>();
}

QString Utf8(const char* psz)
{
    return QString::fromUtf8(psz);
}

// ---- The fixture: one fresh view, scripted dialogs, a recording sink behind a faulty one ----

class PlaybackTest : public testing::Test
{
protected:
    // Fresh scripted dialogs and a fault-injecting device over a recording sink.
    void InstallScriptedDevice()
    {
        m_pDialogs = std::make_shared<CScriptedDialogs>();
        SetDialogProvider(m_pDialogs);
        m_pRecorder = std::make_shared<CRecordingSink>();
        m_pSink = std::make_shared<CFaultInjectingSink>(m_pRecorder);
        WaveOutSetSink(m_pSink);
    }

    void SetUp() override
    {
        InstallScriptedDevice();
        m_fnOldBeep = SetBeepOutput([this](int f, int d) { m_beeps.push_back({f, d}); });
        SetDecoderBeep(&Beep);
        MakeView();
    }

    void TearDown() override
    {
        s_bFailPcmBlock = false;
        m_pSink->ClearFaults();
        CloseDeviceLeftOpen();
        m_pView.reset();
        WaveOutDeliverNotifications();
        SetDecoderBeep(nullptr);
        SetBeepOutput(m_fnOldBeep);
        WaveOutSetSink(nullptr);
        SetDialogProvider(nullptr);
    }

    void MakeView()
    {
        CloseDeviceLeftOpen();
        m_pView = std::make_unique<CVirelmoView>();
        m_pView->installEventFilter(&m_log);
    }

    void CloseDeviceLeftOpen()
    {
        if (!m_pView || !m_pView->IsDeviceOpen())
            return;
        MMRESULT nResult;
        if (m_pView->m_bPlaying) {
            m_pView->OnStopPlayback();
            nResult = m_pView->m_mmResult;
        } else {
            waveOutReset(m_pView->m_hWaveOut);
            nResult = waveOutClose(m_pView->m_hWaveOut);
        }
        // A device that refuses to close is left to the view's destructor.
        if (nResult == MMSYSERR_NOERROR || nResult == MMSYSERR_INVALHANDLE)
            PumpUntilClosed();
    }

    // Chooses strPath in the file dialog of the open command.
    void Open(const std::string& strPath)
    {
        m_pDialogs->AnswerFile(QString::fromStdString(strPath));
        ASSERT_TRUE(m_pView->OnCmdMsg(ID_OPEN_MP3));
    }

    // Delivers notifications until fnDone holds; the limit only keeps a broken device from
    // hanging the run.
    static bool PumpUntil(const std::function<bool()>& fnDone, int nLimitMs = 60000)
    {
        const QDeadlineTimer deadline(nLimitMs);
        WaveOutDeliverNotifications();
        while (!fnDone()) {
            if (deadline.hasExpired())
                return false;
            WaveOutWaitForNotifications(50);
        }
        return true;
    }

    bool PumpUntilClosed()
    {
        return PumpUntil([this] { return !m_pView->IsDeviceOpen(); });
    }

    // Delivers what is there and what it sets off, until nothing more comes.
    static void PumpUntilQuiet()
    {
        while (WaveOutWaitForNotifications(100) > 0) {
        }
    }

    bool StopEnabled()
    {
        CRecordingCmdUI cmdUI(ID_STOP_PLAYBACK);
        m_pView->OnUpdateCmdMsg(ID_STOP_PLAYBACK, &cmdUI);
        return cmdUI.m_bEnabled;
    }

    std::vector<CScriptedDialogs::SMessageBox> Boxes() const { return m_pDialogs->MessageBoxes(); }

    std::shared_ptr<CScriptedDialogs> m_pDialogs;
    std::shared_ptr<CRecordingSink> m_pRecorder;
    std::shared_ptr<CFaultInjectingSink> m_pSink;
    BeepOutput m_fnOldBeep;
    std::vector<SBeep> m_beeps;
    CNotificationLog m_log;
    std::unique_ptr<CVirelmoView> m_pView;
};

// ---- The key property: what the view queues is exactly what virelmo-decode writes ----

TEST_F(PlaybackTest, EveryFixturePlaysExactlyTheBytesTheDecodeToolWrites)
{
    std::vector<std::string> files;
    for (const FixtureSignal& signal : FIXTURE_SIGNALS)
        files.push_back(FixturePath(signal.file));
    files.push_back(std::string(VIRELMO_SOURCE_DIR) + "/" + DEMO_SIGNAL.file);

    for (const std::string& strFile : files) {
        SCOPED_TRACE(strFile);
        MakeView(); // a fresh decoder, as the tool has
        const std::string strWav = TempPath(".wav");
        WaveOutSetSink(MakeWavSink(QString::fromStdString(strWav), true));
        Open(strFile);
        ASSERT_TRUE(m_pView->IsDeviceOpen());
        ASSERT_TRUE(PumpUntilClosed());
        EXPECT_FALSE(m_pView->m_bPlaying);
        EXPECT_TRUE(m_pDialogs->MessageBoxTexts().isEmpty())
            << m_pDialogs->MessageBoxTexts().join(QLatin1Char('|')).toStdString();

        bool bRefused = false;
        const std::vector<uint8_t> expected = DecodeWithTool(strFile, &bRefused);
        const std::vector<uint8_t> played = ReadWholeFile(strWav);
        std::remove(strWav.c_str());
        if (bRefused) {
            // Nothing to play (the empty file): the device opened and closed with no sound.
            EXPECT_EQ(played.size(), 44u);
        } else {
            ASSERT_GT(expected.size(), 44u);
            EXPECT_TRUE(played == expected)
                << "played " << played.size() << " bytes, expected " << expected.size();
        }
    }
}

// ---- Opening ----

TEST_F(PlaybackTest, OpenReportsTheFirstFrameAndOpensTwoChannelsAtTheStreamRate)
{
    struct SCase
    {
        const char* pszFile;
        const char* pszOpenStatus;
        const char* pszCycleStatus;
        DWORD nRate;
    };
    const SCase cases[] = {
        {"l3-44k-stereo-128.mp3",
         "Фрейм OK. Bitrate = 128   Каналов = 2   Частота ЦАП= 44100   Верхняя полоса частот = 32",
         "Bitrate=128. Каналов=2. ЦАП=44100. Полос=32. Отсчетов = 1152. ", 44100},
        {"l3-44k-mono-64.mp3",
         "Фрейм OK. Bitrate = 64   Каналов = 1   Частота ЦАП= 44100   Верхняя полоса частот = 32",
         "Bitrate=64. Каналов=1. ЦАП=44100. Полос=32. Отсчетов = 1152. ", 44100},
        {"l3-22k-joint-64.mp3",
         "Фрейм OK. Bitrate = 64   Каналов = 2   Частота ЦАП= 22050   Верхняя полоса частот = 32",
         "Bitrate=64. Каналов=2. ЦАП=22050. Полос=32. Отсчетов = 576. ", 22050},
        {"l2-48k-mono-crc-48.mp2",
         "Фрейм OK. Bitrate = 48   Каналов = 1   Частота ЦАП= 48000   Верхняя полоса частот = 8",
         "Bitrate=48. Каналов=1. ЦАП=48000. Полос=8. Отсчетов = 1152. ", 48000},
        {"l2-44k-dual-192.mp2",
         "Фрейм OK. Bitrate = 192   Каналов = 2   Частота ЦАП= 44100   Верхняя полоса частот = 30",
         "Bitrate=192. Каналов=2. ЦАП=44100. Полос=30. Отсчетов = 1152. ", 44100},
        {"l3-44k-junk.mp3",
         "Фрейм OK. Bitrate = 64   Каналов = 1   Частота ЦАП= 44100   Верхняя полоса частот = 32",
         "Bitrate=64. Каналов=1. ЦАП=44100. Полос=32. Отсчетов = 1152. ", 44100},
    };
    // A stalled device keeps the buffers it is given, so the cycle stops with ten queued.
    m_pSink->SetStalled(true);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszFile);
        MakeView();
        m_log.notes.clear();
        Open(FixturePath(c.pszFile));
        EXPECT_EQ(m_pView->m_strStatus, Utf8(c.pszOpenStatus));
        EXPECT_EQ(m_pView->m_bFileChosen, 1);
        EXPECT_EQ(m_pView->m_strPathName, QString::fromStdString(FixturePath(c.pszFile)));
        ASSERT_TRUE(m_pView->IsDeviceOpen());
        EXPECT_TRUE(m_pView->m_bPlaying);
        EXPECT_TRUE(StopEnabled());

        const WAVEFORMATEX& f = m_pView->m_waveFormat;
        EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(f.nChannels, 2);
        EXPECT_EQ(f.nSamplesPerSec, c.nRate);
        EXPECT_EQ(f.nAvgBytesPerSec, 4 * c.nRate);
        EXPECT_EQ(f.nBlockAlign, 4);
        EXPECT_EQ(f.wBitsPerSample, 16);
        EXPECT_EQ(f.cbSize, 0);

        // The nine empty buffers come back, each with the next frame decoded into it.
        ASSERT_TRUE(PumpUntil([this] { return m_log.Count(MM_WOM_DONE) == 9; }));
        PumpUntilQuiet();
        EXPECT_EQ(m_log.Count(MM_WOM_DONE), 9);
        EXPECT_EQ(m_pView->m_strStatus, Utf8(c.pszCycleStatus));
        EXPECT_TRUE(m_pDialogs->MessageBoxTexts().isEmpty());
    }
}

TEST_F(PlaybackTest, CancellingTheDialogChangesNothing)
{
    m_pDialogs->AnswerCancel();
    ASSERT_TRUE(m_pView->OnCmdMsg(ID_OPEN_MP3));
    ASSERT_EQ(m_pDialogs->Dialogs().size(), 1u);
    EXPECT_EQ(m_pDialogs->Dialogs()[0].strFilter, QStringLiteral("All Files (*.*)|*.*||"));
    EXPECT_EQ(m_pView->m_bFileChosen, 0);
    EXPECT_TRUE(m_pView->m_strPathName.isEmpty());
    EXPECT_EQ(m_pView->m_strStatus, Utf8("Нет сообщения"));
    EXPECT_FALSE(m_pView->IsDeviceOpen());
    EXPECT_TRUE(m_beeps.empty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(PlaybackTest, AFileThatCannotBeOpenedShowsItsPathInABoxOfTheView)
{
    const std::string strPath = TempPath("-no-such-file.mp3");
    Open(strPath);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].strCaption, Utf8("Не удалось открыть входной битстрим"));
    EXPECT_EQ(Boxes()[0].strText, QString::fromStdString(strPath));
    EXPECT_EQ(Boxes()[0].nType, MB_OK);
    EXPECT_EQ(m_pView->m_bFileChosen, 1);
    EXPECT_EQ(m_pView->m_strPathName, QString::fromStdString(strPath));
    EXPECT_EQ(m_pView->m_strStatus, Utf8("Нет сообщения"));
    EXPECT_FALSE(m_pView->m_bPlaying);
    EXPECT_FALSE(m_pView->IsDeviceOpen());
    // The decoder was closed before the attempt, with its beeps.
    EXPECT_EQ(m_beeps, DECODER_CLOSE_BEEPS);
}

// ---- The cycle and its end ----

TEST_F(PlaybackTest, ASingleFramePlaysFromTheLastBufferAndTheDeviceClosesAfterTheLastReturn)
{
    const auto frames = SplitFrames(ReadWholeFile(FixturePath("l2-44k-stereo-128.mp2")));
    ASSERT_GT(frames.size(), 10u);
    CTempFile file(frames[0], ".mp2");
    int nClosedHookCalls = 0;
    m_pView->SetDeviceClosedHook([&] {
        ++nClosedHookCalls;
        EXPECT_FALSE(m_pView->m_bPlaying);
        EXPECT_EQ(m_beeps.size(), DECODER_CLOSE_BEEPS.size() + DEVICE_CLOSED_BEEPS.size());
    });
    Open(file.Path());
    EXPECT_EQ(m_pView->m_strStatus,
              Utf8("Фрейм OK. Bitrate = 128   Каналов = 2   Частота ЦАП= 44100   "
                   "Верхняя полоса частот = 27"));
    ASSERT_TRUE(PumpUntilClosed());

    const auto devices = m_pRecorder->Devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].lengths, std::vector<uint32_t>{4608});
    EXPECT_TRUE(devices[0].bytes == WavData(DecodeWithTool(file.Path())));

    // Open, the ten returns (nine empty ones first, the frame last), then the close.
    const auto& notes = m_log.notes;
    ASSERT_EQ(notes.size(), 12u);
    EXPECT_EQ(notes.front().nMessage, MM_WOM_OPEN);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(notes[1 + k].nMessage, MM_WOM_DONE);
        EXPECT_EQ(notes[1 + k].nBuffer, k);
    }
    EXPECT_EQ(notes.back().nMessage, MM_WOM_CLOSE);

    EXPECT_EQ(m_beeps, Concat(DECODER_CLOSE_BEEPS, DEVICE_CLOSED_BEEPS));
    EXPECT_EQ(nClosedHookCalls, 1);
    EXPECT_FALSE(m_pView->m_bPlaying);
    EXPECT_FALSE(StopEnabled());
    EXPECT_EQ(m_pView->m_pPcmBlock, nullptr);
    EXPECT_TRUE(m_pView->m_strStatus.isEmpty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(PlaybackTest, AnEmptyFileStillOpensAndClosesTheDevice)
{
    Open(FixturePath("empty.mp3"));
    // The header fields are still those of a decoder that has read nothing.
    EXPECT_EQ(m_pView->m_strStatus,
              Utf8("Входной битстрим пуст. Bitrate = 0   Каналов = 0   Частота ЦАП= 22050   "
                   "Верхняя полоса частот = 0"));
    ASSERT_TRUE(m_pView->IsDeviceOpen());
    ASSERT_TRUE(PumpUntilClosed());

    const auto devices = m_pRecorder->Devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].format.nSamplesPerSec, 22050u);
    EXPECT_TRUE(devices[0].lengths.empty());
    EXPECT_EQ(m_log.Count(MM_WOM_DONE), 10);
    EXPECT_EQ(m_log.Count(MM_WOM_CLOSE), 1);
    EXPECT_EQ(m_beeps, Concat(DECODER_CLOSE_BEEPS, DEVICE_CLOSED_BEEPS));
    EXPECT_FALSE(m_pView->m_bPlaying);
    EXPECT_TRUE(Boxes().empty());
}

// Frames that do not decode (results 0 and 2) are skipped while the first frame is searched; in
// the middle of the stream each one sends its buffer round empty, and no frame goes missing.
TEST_F(PlaybackTest, HeadersThatStartNoFrameArePassedOverWithoutAGap)
{
    auto frames = SplitFrames(ReadWholeFile(FixturePath("l2-44k-stereo-128.mp2")));
    frames.resize(12);
    const std::vector<uint8_t> original = Join(frames);
    const auto falseJoint = ReservedLayerHeader(true);
    const auto falseStereo = ReservedLayerHeader(false);
    std::vector<std::vector<uint8_t>> parts = {falseJoint, falseStereo};
    for (size_t i = 0; i < frames.size(); ++i) {
        parts.push_back(frames[i]);
        if (i == 2)
            parts.push_back(falseJoint);
        if (i == 5)
            parts.push_back(falseStereo);
    }
    CTempFile file(Join(parts), ".mp2");
    CTempFile originalFile(original, ".mp2");

    Open(file.Path());
    EXPECT_TRUE(m_pView->m_strStatus.startsWith(Utf8("Фрейм OK. Bitrate = 128")));
    ASSERT_TRUE(PumpUntilClosed());

    const auto devices = m_pRecorder->Devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].lengths, std::vector<uint32_t>(12, 4608));
    // Nine empty returns at the start and one per frame: the false headers cost no buffer.
    EXPECT_EQ(m_log.Count(MM_WOM_DONE), 9 + 12);
    const std::vector<uint8_t> expected = WavData(DecodeWithTool(originalFile.Path()));
    ASSERT_EQ(expected.size(), 12u * 4608u);
    EXPECT_TRUE(devices[0].bytes == expected);
    EXPECT_TRUE(devices[0].bytes == WavData(DecodeWithTool(file.Path())));
    EXPECT_TRUE(Boxes().empty());
}

// A Layer III frame whose second granule runs out of main data decodes its first granule and is
// then refused. When such a frame is all a file holds, nothing of it may be played.
TEST_F(PlaybackTest, AFileWithNoGoodFramePlaysNothingOfTheRefusedOne)
{
    Layer3FrameFields frame;
    frame.header.mode = 3;
    frame.gr[1][0].part2_3_length = 4095;
    frame.gr[1][0].big_values = 288;
    frame.gr[1][0].table_select[0] = 24;
    frame.gr[1][0].table_select[1] = 24;
    frame.gr[1][0].table_select[2] = 24;
    CBitWriter w;
    PutLayer3Frame(w, frame, std::vector<uint8_t>(Layer3MainDataBytes(frame.header), 0));
    CTempFile file(w.Bytes());
    {
        auto pDecoder = std::make_unique<CMpegAudioDecoder>();
        ASSERT_TRUE(pDecoder->Open(file.Path()));
        ASSERT_EQ(pDecoder->DecodeFrame(), 0);
        ASSERT_EQ(pDecoder->m_nSamples, 576) << "the frame should leave one granule of PCM";
    }

    Open(file.Path());
    EXPECT_TRUE(m_pView->m_strStatus.startsWith(Utf8("Входной битстрим пуст.")));
    ASSERT_TRUE(PumpUntilClosed());
    const auto devices = m_pRecorder->Devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_TRUE(devices[0].lengths.empty());
    EXPECT_EQ(m_log.Count(MM_WOM_DONE), 10);
}

TEST_F(PlaybackTest, StopResetsAndClosesTheDeviceAndIgnoresTheReturnsThatFollow)
{
    m_pSink->SetStalled(true);
    Open(FixturePath("l3-44k-stereo-128.mp3"));
    ASSERT_TRUE(PumpUntil([this] { return m_log.Count(MM_WOM_DONE) == 9; }));
    PumpUntilQuiet();
    ASSERT_TRUE(StopEnabled());
    const int nInPos = m_pView->m_decoder.m_nInPos;
    const int nFrameBits = m_pView->m_decoder.m_nFrameBits;
    const QString strStatus = m_pView->m_strStatus;
    m_beeps.clear();

    ASSERT_TRUE(m_pView->OnCmdMsg(ID_STOP_PLAYBACK));
    EXPECT_FALSE(m_pView->m_bPlaying);
    EXPECT_FALSE(StopEnabled());
    ASSERT_TRUE(PumpUntilClosed());

    // All ten buffers came back after the stop, and none of them was decoded into or queued.
    EXPECT_EQ(m_log.Count(MM_WOM_DONE), 19);
    EXPECT_EQ(m_log.Count(MM_WOM_CLOSE), 1);
    EXPECT_EQ(m_pView->m_decoder.m_nInPos, nInPos);
    EXPECT_EQ(m_pView->m_decoder.m_nFrameBits, nFrameBits);
    EXPECT_EQ(m_pView->m_strStatus, strStatus);
    EXPECT_EQ(m_beeps, DEVICE_CLOSED_BEEPS);
    EXPECT_EQ(m_pView->m_pPcmBlock, nullptr);
    EXPECT_TRUE(Boxes().empty());

    // Stop is disabled now, and given anyway it does nothing.
    m_beeps.clear();
    ASSERT_TRUE(m_pView->OnCmdMsg(ID_STOP_PLAYBACK));
    PumpUntilQuiet();
    EXPECT_TRUE(m_beeps.empty());
    EXPECT_TRUE(Boxes().empty());
}

// ---- A file chosen while another plays ----

TEST_F(PlaybackTest, AFileChosenWhilePlayingClosesTheEarlierDeviceFirst)
{
    m_pSink->SetStalled(true);
    Open(FixturePath("l3-44k-stereo-128.mp3"));
    ASSERT_TRUE(PumpUntil([this] { return m_log.Count(MM_WOM_DONE) == 9; }));
    PumpUntilQuiet();
    const HWAVEOUT hFirst = m_pView->m_hWaveOut;
    m_beeps.clear();

    m_pSink->SetStalled(false);
    const std::string strSecond = FixturePath("l2-22k-stereo-64.mp2");
    Open(strSecond);
    // By the time the new file is opened the earlier device has closed, with its beeps.
    EXPECT_EQ(m_beeps, Concat(DEVICE_CLOSED_BEEPS, DECODER_CLOSE_BEEPS));
    ASSERT_TRUE(m_pView->IsDeviceOpen());
    EXPECT_NE(m_pView->m_hWaveOut, hFirst);
    EXPECT_EQ(m_pView->m_waveFormat.nSamplesPerSec, 22050u);
    ASSERT_TRUE(PumpUntilClosed());

    // Every notification of the first device came before the first of the second.
    const auto& notes = m_log.notes;
    size_t nFirstOfSecond = notes.size();
    for (size_t i = 0; i < notes.size(); ++i) {
        if (notes[i].hWaveOut != hFirst) {
            nFirstOfSecond = i;
            break;
        }
    }
    ASSERT_LT(nFirstOfSecond, notes.size());
    EXPECT_EQ(notes[nFirstOfSecond - 1].nMessage, MM_WOM_CLOSE);
    for (size_t i = nFirstOfSecond; i < notes.size(); ++i)
        EXPECT_NE(notes[i].hWaveOut, hFirst) << i;

    // The second file played whole: its frames decoded with a decoder that had played
    // another file, so count them rather than compare bytes.
    const auto devices = m_pRecorder->Devices();
    ASSERT_EQ(devices.size(), 1u); // the stalled first device records nothing
    EXPECT_EQ(devices[0].bytes.size(), WavData(DecodeWithTool(strSecond)).size());
    EXPECT_EQ(m_log.Count(MM_WOM_CLOSE), 2);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(PlaybackTest, AFileChosenBeforeTheDeviceReportedOpenReplacesItQuietly)
{
    Open(FixturePath("l3-44k-mono-64.mp3"));
    const std::string strSecond = FixturePath("l2-44k-mono-96.mp2");
    Open(strSecond); // the first device's open notification has not been delivered yet
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_TRUE(Boxes().empty());
    const auto devices = m_pRecorder->Devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_TRUE(devices[0].lengths.empty());
    EXPECT_EQ(devices[1].bytes.size(), WavData(DecodeWithTool(strSecond)).size());
}

TEST_F(PlaybackTest, AFileChosenAfterAFailedStopTriesTheCloseAgain)
{
    m_pSink->SetStalled(true);
    Open(FixturePath("l3-44k-stereo-128.mp3"));
    PumpUntilQuiet();
    m_pSink->FailCall(EWaveOutCall::Close, MMSYSERR_NOMEM);
    ASSERT_TRUE(m_pView->OnCmdMsg(ID_STOP_PLAYBACK));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(m_pView->IsDeviceOpen());

    m_pSink->SetStalled(false);
    Open(FixturePath("l2-16k-mono-32.mp2"));
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(m_log.Count(MM_WOM_CLOSE), 2);
    EXPECT_EQ(m_pView->m_strPathName, QString::fromStdString(FixturePath("l2-16k-mono-32.mp2")));
}

TEST_F(PlaybackTest, AFileChosenWhileTheEarlierDeviceWillNotCloseIsNotOpened)
{
    m_pSink->SetStalled(true);
    const std::string strFirst = FixturePath("l3-44k-stereo-128.mp3");
    Open(strFirst);
    PumpUntilQuiet();
    m_pSink->FailCall(EWaveOutCall::Close, MMSYSERR_NOMEM, -1);
    m_beeps.clear();

    Open(FixturePath("l2-16k-mono-32.mp2"));
    const QStringList texts = m_pDialogs->MessageBoxTexts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], Utf8("Не удалось закрыть ЦАП - waveOutClose.\n\n"
                             "V - Unable to allocate or lock memory - 125."));
    EXPECT_EQ(texts[1], Utf8("Звуковое устройство не закрылось, новый файл не открыт.\n\n"
                             "V - The device of the playback before did not close - 141."));
    EXPECT_EQ(Boxes()[1].strCaption, AfxGetAppTitle());
    // Nothing of the new file was taken: not its name, not the decoder, not the block.
    EXPECT_EQ(m_pView->m_strPathName, QString::fromStdString(strFirst));
    EXPECT_TRUE(m_beeps.empty());
    EXPECT_NE(m_pView->m_pPcmBlock, nullptr);
    EXPECT_FALSE(m_pView->m_bPlaying);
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
        if (nPass > 0)
            m_pSink->FailCall(eCall, MMSYSERR_NOERROR, nPass);
        m_pSink->FailCall(eCall, nCode);
    }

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

TEST_F(PlaybackFailureTest, AReservedSamplingRateIsRefusedByTheDevice)
{
    CTempFile file(SilentLayer2Stream(3, 3), ".mp2");
    Open(file.Path());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].strText,
              Utf8("Не удалось открыть звуковое устройство - 68.\n\n"
                   "V - Attempted to open with an unsupported waveform-audio format - 69."));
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
    s_bFailPcmBlock = true;
    OpenStream();
    s_bFailPcmBlock = false;
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].strText, Utf8("Не хватила оперативной памяти - 27."));
    EXPECT_EQ(Boxes()[0].strCaption, AfxGetAppTitle());
    EXPECT_EQ(m_pView->m_pPcmBlock, nullptr);
    EXPECT_FALSE(m_pView->m_bPlaying);
    EXPECT_FALSE(m_pView->IsDeviceOpen());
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

// ---- In real time ----

// SDL's dummy driver consumes the sound in real time without a sound card: about a second of
// sound plays to its end and the device closes.
TEST_F(PlaybackTest, AShortFilePlaysToItsEndOnTheSdlDummyDriver)
{
    const char* pszOldDriver = std::getenv("SDL_AUDIODRIVER");
    const std::string strOldDriver = pszOldDriver ? pszOldDriver : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    WaveOutSetSink(MakeSdlSink());

    auto frames = SplitFrames(ReadWholeFile(FixturePath("l2-44k-stereo-128.mp2")));
    frames.resize(40); // 40 x 1152 pairs at 44.1 kHz: 1.04 s
    CTempFile file(Join(frames), ".mp2");
    Open(file.Path());
    ASSERT_TRUE(m_pView->IsDeviceOpen());
    EXPECT_TRUE(PumpUntilClosed());
    EXPECT_EQ(m_log.Count(MM_WOM_DONE), 40 + 9);
    EXPECT_FALSE(m_pView->m_bPlaying);
    EXPECT_TRUE(Boxes().empty());

    if (pszOldDriver)
        setenv("SDL_AUDIODRIVER", strOldDriver.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

} // namespace
