// The playback tests' fixture: one fresh view with scripted dialogs, a recording sink behind a
// fault-injecting one, the beeps it sounds and the notifications it receives; and the streams the
// tests play.
#pragma once

#include "BitWriter.h"
#include "FixtureSignals.h"
#include "Layer3Writer.h"
#include "TestFiles.h"
#include "ToolRunner.h"
#include "WavReader.h"

#include "EventPump.h"
#include "FaultInjectingSink.h"
#include "RecordingSink.h"
#include "ScriptedDialogs.h"
#include "WaveOutTestSupport.h"
#include "platform/Beep.h"
#include "platform/Dialogs.h"
#include "platform/SdlAudio.h"
#include "view/Resource.h"
#include "view/VirelmoView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// While set, the program's nothrow array allocations of exactly the PCM block's size return null
// (PlaybackFixture.cpp); everything else allocates as usual.
extern bool g_bFailPcmBlock;

// Readable QStrings in failure messages.
void PrintTo(const QString& str, std::ostream* pOut);

struct SBeep
{
    int nFrequency;
    int nDuration;
    bool operator==(const SBeep&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SBeep& beep)
{
    return out << beep.nFrequency << " Hz " << beep.nDuration << " ms";
}

inline const std::vector<SBeep> DECODER_CLOSE_BEEPS = {
    {1000, 40}, {2000, 40}, {1000, 40}, {2000, 40}};
inline const std::vector<SBeep> DEVICE_CLOSED_BEEPS = {
    {0, 500},   {1000, 40}, {2000, 40}, {3000, 40}, {4000, 40}, {5000, 40},
    {1000, 40}, {2000, 40}, {3000, 40}, {4000, 40}, {5000, 40}};

inline std::vector<SBeep> Concat(std::vector<SBeep> a, const std::vector<SBeep>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- Streams ----

// A 44.1 kHz Layer II stream of nFrames silent frames (every frame decodes, 1152 pairs each).
inline std::vector<uint8_t> SilentLayer2Stream(int nFrames, int nSamplingIndex = 0)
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
inline std::vector<std::vector<uint8_t>> SplitFrames(const std::vector<uint8_t>& bytes)
{
    std::vector<std::vector<uint8_t>> frames;
    for (size_t nStart : WalkFrameStarts(bytes)) {
        FrameHeaderFields h;
        ReadHeaderFields(&bytes[nStart], &h);
        const size_t nEnd = nStart + static_cast<size_t>(FrameLengthBytes(h));
        if (nEnd > bytes.size())
            break;
        frames.emplace_back(bytes.begin() + nStart, bytes.begin() + nEnd);
    }
    return frames;
}

inline std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& parts)
{
    std::vector<uint8_t> bytes;
    for (const auto& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// A lone header with the reserved layer code: it starts no frame, and the decoder's search passes
// over it to the frame behind it.
inline std::vector<uint8_t> ReservedLayerHeader(bool bJointStereo)
{
    FrameHeaderFields h;
    h.layer = 4;
    h.mode = bJointStereo ? 1 : 0;
    CBitWriter w;
    PutHeader(w, h);
    return w.Bytes();
}

inline std::vector<uint8_t> WavData(const std::vector<uint8_t>& wav)
{
    return wav.size() >= 44 ? std::vector<uint8_t>(wav.begin() + 44, wav.end())
                            : std::vector<uint8_t>();
}

inline QString Utf8(const char* psz)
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
        g_bFailPcmBlock = false;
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

    bool PumpUntilClosed()
    {
        return PumpUntil([this] { return !m_pView->IsDeviceOpen(); });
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
    CNotificationRecorder m_log;
    std::unique_ptr<CVirelmoView> m_pView;
};
