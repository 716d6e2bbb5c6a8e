// The wave-out device's state machine: notifications and their order, queued buffers, reset
// and close, every error code, with the null, stalled and fault-injecting sinks.
#include "FaultInjectingSink.h"
#include "WaveOutTestSupport.h"
#include "platform/AudioOptions.h"

#include <gtest/gtest.h>

#include <QThread>

#include <memory>
#include <vector>

namespace {

// Each test calls the waveOut functions on top of a fault-injecting sink and reads the outcome
// from two places: the flags in the buffer headers, which change as the device works, and the
// notes in m_target, which grow only when the test pumps. This gap lets a test look at the state
// after a call but before the program has heard of it. TearDown brings the device to a closed
// state even when a test stopped halfway.
class WaveOutTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        // The inner null sink is not paced, so buffers come back without waiting for their play
        // time.
        m_pSink = std::make_shared<CFaultInjectingSink>(MakeNullSink(true));
        WaveOutSetSink(m_pSink);
    }

    void TearDown() override
    {
        // No close recorded means the device may still be open, for instance after a failed
        // ASSERT. Faults go first, since one set for Reset or Close would defeat the cleanup, and
        // the reset comes before the close because queued buffers make a close fail with
        // WAVERR_STILLPLAYING.
        if (m_hWaveOut && m_target.Count(MM_WOM_CLOSE) == 0) {
            m_pSink->ClearFaults();
            waveOutReset(m_hWaveOut);
            // A test that closed the device without pumping also gets here. Its handle is already
            // invalid, so this close fails, the wait is skipped and the delivery below brings the
            // close message.
            if (waveOutClose(m_hWaveOut) == MMSYSERR_NOERROR)
                PumpUntil([this] { return m_target.Count(MM_WOM_CLOSE) == 1; });
        }
        // Whatever is pending must be delivered while m_target, a member, still exists.
        WaveOutDeliverNotifications();
        WaveOutSetSink(nullptr);
    }

    // The 77 is the instance value that has to come back with each notification; the first test
    // checks it.
    MMRESULT Open(const WAVEFORMATEX& format = PcmFormat(44100), UINT uDeviceID = WAVE_MAPPER)
    {
        return waveOutOpen(&m_hWaveOut, uDeviceID, &format, &m_target, 77, CALLBACK_WINDOW);
    }

    // Gives the code of the first call that fails. A buffer that could not be prepared is never
    // written.
    MMRESULT PrepareAndWrite(STestBuffer& buffer)
    {
        MMRESULT nResult = waveOutPrepareHeader(m_hWaveOut, &buffer.header, sizeof(WAVEHDR));
        if (nResult != MMSYSERR_NOERROR)
            return nResult;
        return waveOutWrite(m_hWaveOut, &buffer.header, sizeof(WAVEHDR));
    }

    // Accepts more than nCount, since one round of pumping can deliver several messages. Tests
    // that need an exact number check it afterwards.
    bool PumpUntilCount(UINT nMessage, int nCount)
    {
        return PumpUntil([&] { return m_target.Count(nMessage) >= nCount; });
    }

    // Kept here so that a test can change faults and stalling after the sink has been installed.
    std::shared_ptr<CFaultInjectingSink> m_pSink;
    CNotificationRecorder m_target;
    // Closing does not clear this value, so tests can compare it with the handle in the notes or
    // use it as a closed handle. Whether the device is closed is told by the recorded MM_WOM_CLOSE
    // instead.
    HWAVEOUT m_hWaveOut = nullptr;
};

TEST_F(WaveOutTest, NotificationsArriveInOrderOnThePumpingThreadWithTheirHeaders)
{
    ASSERT_EQ(waveOutGetNumDevs(), 1u);
    ASSERT_EQ(Open(), MMSYSERR_NOERROR);
    // The empty buffer in the middle has nothing to play but must still keep its place between the
    // others.
    STestBuffer buffers[3] = {STestBuffer(4608, 1), STestBuffer(0), STestBuffer(1536, 3)};
    for (STestBuffer& buffer : buffers)
        ASSERT_EQ(PrepareAndWrite(buffer), MMSYSERR_NOERROR);
    ASSERT_TRUE(PumpUntilCount(MM_WOM_DONE, 3));
    ASSERT_EQ(waveOutClose(m_hWaveOut), MMSYSERR_NOERROR);
    ASSERT_TRUE(PumpUntilCount(MM_WOM_CLOSE, 1));

    const auto& notes = m_target.notes;
    // One open, three returns and one close; the indexes below rely on this.
    ASSERT_EQ(notes.size(), 5u);
    EXPECT_EQ(notes[0].nMessage, MM_WOM_OPEN);
    EXPECT_EQ(notes[0].pHeader, nullptr);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(notes[1 + k].nMessage, MM_WOM_DONE);
        EXPECT_EQ(notes[1 + k].pHeader, &buffers[k].header);
        // When the program hears of a buffer, it is done and no longer queued.
        EXPECT_EQ(notes[1 + k].dwFlags, WHDR_DONE | WHDR_PREPARED);
    }
    EXPECT_EQ(notes[4].nMessage, MM_WOM_CLOSE);
    for (const auto& note : notes) {
        EXPECT_EQ(note.hWaveOut, m_hWaveOut);
        EXPECT_EQ(note.dwInstance, 77u);
        // The sink works on a thread of its own, yet the program must hear of everything on the
        // thread that pumps.
        EXPECT_EQ(note.pThread, QThread::currentThread());
    }
}

// Returns come from the sink's thread faster than they are delivered: far more of them are on
// their way at once than the notifications have places of their own, and every one arrives, in
// order, with its own header.
TEST_F(WaveOutTest, ManyMoreReturnsOnTheirWayThanUsualAllArriveInOrder)
{
    ASSERT_EQ(Open(), MMSYSERR_NOERROR);
    constexpr int BUFFERS = 300;
    std::vector<std::unique_ptr<STestBuffer>> buffers;
    for (int k = 0; k < BUFFERS; ++k) {
        // The sizes run 0, 4, 8, 12, 16 and start again, all whole 4-byte stereo samples, so every
        // fifth buffer is empty.
        buffers.push_back(std::make_unique<STestBuffer>(4 * (k % 5), k + 1));
        ASSERT_EQ(PrepareAndWrite(*buffers.back()), MMSYSERR_NOERROR);
    }
    // No event is delivered meanwhile: the sink's thread, which takes each buffer at once,
    // has by then as a rule posted every return.
    QThread::msleep(200);
    ASSERT_TRUE(PumpUntilCount(MM_WOM_DONE, BUFFERS));
    // The open plus 300 returns. An exact size rules out duplicates and makes note 1 + k the one
    // for buffer k.
    ASSERT_EQ(m_target.notes.size(), static_cast<size_t>(BUFFERS + 1));
    for (int k = 0; k < BUFFERS; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(m_target.notes[1 + k].nMessage, MM_WOM_DONE);
        EXPECT_EQ(m_target.notes[1 + k].pHeader, &buffers[k]->header);
    }
}

// The buffer cycle of a player: each returned buffer is unprepared and written again at once;
// at the end, each return attempts a close, which succeeds exactly on the last return.
TEST_F(WaveOutTest, EachReturnCanBeRequeuedAndTheCloseOnTheLastReturnSucceeds)
{
    ASSERT_EQ(Open(), MMSYSERR_NOERROR);
    constexpr int BUFFERS = 10;
    // Only the last of the ten holds data, so the empty buffers around it must wait their turn in
    // each round.
    std::vector<std::unique_ptr<STestBuffer>> buffers;
    for (int k = 0; k < BUFFERS; ++k)
        buffers.push_back(std::make_unique<STestBuffer>(k == 9 ? 4608 : 0, k + 1));
    // The 10 first writes and 30 refills make 40 returns in all; the last 10 find no refills left
    // and try to close.
    int nRefills = 3 * BUFFERS; // returns that get their buffer written again
    std::vector<MMRESULT> closeResults;
    // This runs inside the delivery of a notification, so the device has to accept unprepare,
    // prepare, write and close from there. A buffer that still counted as queued would be refused
    // with WAVERR_STILLPLAYING.
    m_target.fnOnMessage = [&](const CWaveOutMessage& message) {
        if (message.Message() != MM_WOM_DONE)
            return;
        EXPECT_EQ(waveOutUnprepareHeader(m_hWaveOut, message.Header(), sizeof(WAVEHDR)),
                  MMSYSERR_NOERROR);
        if (nRefills > 0) {
            --nRefills;
            EXPECT_EQ(waveOutPrepareHeader(m_hWaveOut, message.Header(), sizeof(WAVEHDR)),
                      MMSYSERR_NOERROR);
            EXPECT_EQ(waveOutWrite(m_hWaveOut, message.Header(), sizeof(WAVEHDR)),
                      MMSYSERR_NOERROR);
        } else {
            // On the first of these ten returns nine others are still undelivered, so the close is
            // refused even if the sink has finished with them all.
            closeResults.push_back(waveOutClose(m_hWaveOut));
        }
    };
    for (auto& pBuffer : buffers)
        ASSERT_EQ(PrepareAndWrite(*pBuffer), MMSYSERR_NOERROR);
    ASSERT_TRUE(PumpUntilCount(MM_WOM_CLOSE, 1));

    EXPECT_EQ(m_target.Count(MM_WOM_DONE), 4 * BUFFERS);
    ASSERT_EQ(closeResults.size(), static_cast<size_t>(BUFFERS));
    for (int k = 0; k + 1 < BUFFERS; ++k)
        EXPECT_EQ(closeResults[k], WAVERR_STILLPLAYING) << k;
    EXPECT_EQ(closeResults.back(), MMSYSERR_NOERROR);
    // The close message comes after the last return although the close was called while that
    // return was being handled.
    EXPECT_EQ(m_target.notes.back().nMessage, MM_WOM_CLOSE);
}

TEST_F(WaveOutTest, CloseIsRefusedUntilTheLastReturnHasBeenDelivered)
{
    ASSERT_EQ(Open(), MMSYSERR_NOERROR);
    STestBuffer buffer(4608);
    ASSERT_EQ(PrepareAndWrite(buffer), MMSYSERR_NOERROR);
    // The sink may have consumed it already, but the program has not heard so yet.
    EXPECT_EQ(waveOutClose(m_hWaveOut), WAVERR_STILLPLAYING);
    ASSERT_TRUE(PumpUntilCount(MM_WOM_DONE, 1));
    EXPECT_EQ(waveOutClose(m_hWaveOut), MMSYSERR_NOERROR);
    ASSERT_TRUE(PumpUntilCount(MM_WOM_CLOSE, 1));
    // One open, one return and one close: the refused close sent no message.
    EXPECT_EQ(m_target.notes.size(), 3u);
}

TEST_F(WaveOutTest, ResetReturnsEveryQueuedBufferInOrderAndTheDeviceThenCloses)
{
    // A stalled sink takes nothing, so it is the reset and not playing that gives the buffers
    // back.
    m_pSink->SetStalled(true);
    ASSERT_EQ(Open(), MMSYSERR_NOERROR);
    STestBuffer buffers[4] = {STestBuffer(4608, 1), STestBuffer(2304, 2), STestBuffer(0),
                              STestBuffer(1536, 4)};
    for (STestBuffer& buffer : buffers)
        ASSERT_EQ(PrepareAndWrite(buffer), MMSYSERR_NOERROR);
    WaveOutDeliverNotifications();
    // A stalled device returns nothing, not even the empty buffer queued behind the others.
    EXPECT_EQ(m_target.Count(MM_WOM_DONE), 0);
    // The flags agree with the missing notification: the empty buffer is still queued and not yet
    // done.
    EXPECT_EQ(buffers[2].header.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);

    ASSERT_EQ(waveOutReset(m_hWaveOut), MMSYSERR_NOERROR);
    // The flags change within the reset itself; the test has not pumped since. That is why the
    // unprepare below works before any return has been announced.
    for (STestBuffer& buffer : buffers)
        EXPECT_EQ(buffer.header.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(waveOutUnprepareHeader(m_hWaveOut, &buffers[0].header, sizeof(WAVEHDR)),
              MMSYSERR_NOERROR);
    // After a reset the close does not wait for the test to pump the four returns. This differs
    // from a buffer that was played, where the close is refused until its return is delivered.
    ASSERT_EQ(waveOutClose(m_hWaveOut), MMSYSERR_NOERROR);
    ASSERT_TRUE(PumpUntilCount(MM_WOM_CLOSE, 1));

    const auto& notes = m_target.notes;
    // The open, four returns and the close. The returns still come before the close message,
    // though the device was closed before the test pumped.
    ASSERT_EQ(notes.size(), 6u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(notes[1 + k].nMessage, MM_WOM_DONE);
        EXPECT_EQ(notes[1 + k].pHeader, &buffers[k].header);
    }
    EXPECT_EQ(notes[5].nMessage, MM_WOM_CLOSE);
}

TEST_F(WaveOutTest, ZeroLengthBufferComesBackWithoutBeingPlayed)
{
    // With nothing in front of it the empty buffer comes back even from a stalled sink. In the
    // reset test above it stays, because it is queued behind buffers with data.
    m_pSink->SetStalled(true);
    ASSERT_EQ(Open(), MMSYSERR_NOERROR);
    STestBuffer empty(0);
    ASSERT_EQ(PrepareAndWrite(empty), MMSYSERR_NOERROR);
    ASSERT_TRUE(PumpUntilCount(MM_WOM_DONE, 1));
    EXPECT_EQ(m_target.notes.back().pHeader, &empty.header);
    EXPECT_EQ(waveOutClose(m_hWaveOut), MMSYSERR_NOERROR);
}

TEST_F(WaveOutTest, HeaderRulesWhileQueuedAndAfterReturn)
{
    // The stall keeps the buffer queued for as long as the test needs; with a running sink the
    // checks for WAVERR_STILLPLAYING would be a race.
    m_pSink->SetStalled(true);
    ASSERT_EQ(Open(), MMSYSERR_NOERROR);
    STestBuffer buffer(4608);
    const UINT cb = sizeof(WAVEHDR);

    EXPECT_EQ(waveOutWrite(m_hWaveOut, &buffer.header, cb), WAVERR_UNPREPARED);
    ASSERT_EQ(waveOutPrepareHeader(m_hWaveOut, &buffer.header, cb), MMSYSERR_NOERROR);
    EXPECT_EQ(buffer.header.dwFlags, WHDR_PREPARED);
    ASSERT_EQ(waveOutWrite(m_hWaveOut, &buffer.header, cb), MMSYSERR_NOERROR);
    EXPECT_EQ(buffer.header.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);

    // While WHDR_INQUEUE is set the header belongs to the device: it can't be queued twice,
    // prepared again or unprepared.
    EXPECT_EQ(waveOutWrite(m_hWaveOut, &buffer.header, cb), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutPrepareHeader(m_hWaveOut, &buffer.header, cb), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutUnprepareHeader(m_hWaveOut, &buffer.header, cb), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(m_hWaveOut), WAVERR_STILLPLAYING);

    ASSERT_EQ(waveOutReset(m_hWaveOut), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutUnprepareHeader(m_hWaveOut, &buffer.header, cb), MMSYSERR_NOERROR);
    // Unprepare clears only WHDR_PREPARED. The done flag stays, and the header needs a new prepare
    // before the next write.
    EXPECT_EQ(buffer.header.dwFlags, WHDR_DONE);
    EXPECT_EQ(waveOutWrite(m_hWaveOut, &buffer.header, cb), WAVERR_UNPREPARED);

    // Malformed headers.
    EXPECT_EQ(waveOutPrepareHeader(m_hWaveOut, nullptr, cb), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutPrepareHeader(m_hWaveOut, &buffer.header, cb - 1), MMSYSERR_INVALPARAM);
    WAVEHDR noData{};
    // A length of 16 with a null data pointer contradicts itself, so the prepare refuses it.
    noData.dwBufferLength = 16;
    EXPECT_EQ(waveOutPrepareHeader(m_hWaveOut, &noData, cb), MMSYSERR_INVALPARAM);

    // The reset returned the buffer once; its notification arrives while the buffer exists.
    WaveOutDeliverNotifications();
    EXPECT_EQ(m_target.Count(MM_WOM_DONE), 1);
}

TEST_F(WaveOutTest, CallsOnClosedOrUnknownHandlesGiveInvalidHandle)
{
    ASSERT_EQ(Open(), MMSYSERR_NOERROR);
    const HWAVEOUT hClosed = m_hWaveOut;
    ASSERT_EQ(waveOutClose(hClosed), MMSYSERR_NOERROR);

    STestBuffer buffer(64);
    const UINT cb = sizeof(WAVEHDR);
    // A handle that was valid, a null one and a value that no open returned.
    for (HWAVEOUT h : {hClosed, HWAVEOUT{nullptr}, reinterpret_cast<HWAVEOUT>(0x5eed)}) {
        SCOPED_TRACE(reinterpret_cast<uintptr_t>(h));
        EXPECT_EQ(waveOutPrepareHeader(h, &buffer.header, cb), MMSYSERR_INVALHANDLE);
        // Set by hand because the prepare above was refused. Without the flag the write could fail
        // as unprepared and would say nothing about the handle check.
        buffer.header.dwFlags = WHDR_PREPARED;
        EXPECT_EQ(waveOutWrite(h, &buffer.header, cb), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutUnprepareHeader(h, &buffer.header, cb), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutReset(h), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutClose(h), MMSYSERR_INVALHANDLE);
    }
    // Still invalid after the close notification has been delivered.
    ASSERT_TRUE(PumpUntilCount(MM_WOM_CLOSE, 1));
    EXPECT_EQ(waveOutClose(hClosed), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveOutTest, OpenRefusesBadFormatsDevicesAndArguments)
{
    struct Case
    {
        const char* pszName;
        WAVEFORMATEX format;
        MMRESULT nExpected;
    };
    WAVEFORMATEX badAlign = PcmFormat(44100);
    // Stereo at 16 bits takes 2 * 16 / 8 = 4 bytes for each sample pair, so 2 contradicts the
    // other fields.
    badAlign.nBlockAlign = 2;
    WAVEFORMATEX badRate = PcmFormat(44100);
    // The right value is 44100 * 4 = 176400 bytes a second.
    badRate.nAvgBytesPerSec = 44100;
    WAVEFORMATEX notPcm = PcmFormat(44100);
    notPcm.wFormatTag = 3;
    const Case cases[] = {
        {"rate 0", PcmFormat(0), WAVERR_BADFORMAT},
        {"no channels", PcmFormat(44100, 0), WAVERR_BADFORMAT},
        {"three channels", PcmFormat(44100, 3), WAVERR_BADFORMAT},
        {"12 bits", PcmFormat(44100, 2, 12), WAVERR_BADFORMAT},
        {"24 bits", PcmFormat(44100, 2, 24), WAVERR_BADFORMAT},
        {"not PCM", notPcm, WAVERR_BADFORMAT},
        {"block align", badAlign, WAVERR_BADFORMAT},
        {"byte rate", badRate, WAVERR_BADFORMAT},
        {"22050 stereo 16", PcmFormat(22050), MMSYSERR_NOERROR},
        {"8000 mono 8", PcmFormat(8000, 1, 8), MMSYSERR_NOERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        HWAVEOUT h = nullptr;
        EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &c.format, &m_target, 0, CALLBACK_WINDOW),
                  c.nExpected);
        // A format that is accepted must be closed at once, since only one device can be open at a
        // time. A refused one must leave the handle null.
        if (c.nExpected == MMSYSERR_NOERROR)
            EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
        else
            EXPECT_EQ(h, nullptr);
    }

    const WAVEFORMATEX format = PcmFormat(44100);
    HWAVEOUT h = nullptr;
    // With one device the only index is 0, so 1 is out of range.
    EXPECT_EQ(waveOutOpen(&h, 1, &format, &m_target, 0, CALLBACK_WINDOW), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format, &m_target, 0, 0), MMSYSERR_INVALFLAG);
    EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format, nullptr, 0, CALLBACK_WINDOW),
              MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, nullptr, &m_target, 0, CALLBACK_WINDOW),
              MMSYSERR_INVALPARAM);
    m_pSink->SetDeviceCount(0);
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format, &m_target, 0, CALLBACK_WINDOW),
              MMSYSERR_NODRIVER);

    // Only the successful opens were announced, each with its close.
    ASSERT_TRUE(PumpUntilCount(MM_WOM_CLOSE, 2));
    EXPECT_EQ(m_target.Count(MM_WOM_OPEN), 2);
    // Two opens and two closes from the two good formats; the refused calls sent nothing at all.
    EXPECT_EQ(m_target.notes.size(), 4u);
}

TEST_F(WaveOutTest, InjectedFaultsFailTheCallWithoutEffect)
{
    const UINT cb = sizeof(WAVEHDR);
    for (MMRESULT nCode : {MMSYSERR_ALLOCATED, MMSYSERR_NODRIVER, MMSYSERR_NOMEM}) {
        SCOPED_TRACE(nCode);
        // A fault set without a count serves a single call, so after the three rounds the open
        // below succeeds.
        m_pSink->FailCall(EWaveOutCall::Open, nCode);
        HWAVEOUT h = nullptr;
        const WAVEFORMATEX format = PcmFormat(44100);
        EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format, &m_target, 0, CALLBACK_WINDOW), nCode);
        EXPECT_EQ(h, nullptr);
    }
    m_pSink->SetStalled(true);
    ASSERT_EQ(Open(), MMSYSERR_NOERROR);
    STestBuffer buffer(4608);

    m_pSink->FailCall(EWaveOutCall::PrepareHeader, MMSYSERR_NOMEM);
    EXPECT_EQ(waveOutPrepareHeader(m_hWaveOut, &buffer.header, cb), MMSYSERR_NOMEM);
    EXPECT_EQ(buffer.header.dwFlags, 0u);
    ASSERT_EQ(waveOutPrepareHeader(m_hWaveOut, &buffer.header, cb), MMSYSERR_NOERROR);

    // Faults for the same call line up and are used in the order they were set, one for each
    // write.
    m_pSink->FailCall(EWaveOutCall::Write, MMSYSERR_INVALHANDLE);
    m_pSink->FailCall(EWaveOutCall::Write, WAVERR_UNPREPARED);
    EXPECT_EQ(waveOutWrite(m_hWaveOut, &buffer.header, cb), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutWrite(m_hWaveOut, &buffer.header, cb), WAVERR_UNPREPARED);
    // Prepared but not queued: the refused writes left no trace, so the close below has nothing to
    // wait for.
    EXPECT_EQ(buffer.header.dwFlags, WHDR_PREPARED);
    EXPECT_EQ(waveOutClose(m_hWaveOut), MMSYSERR_NOERROR) << "nothing was queued";
    ASSERT_TRUE(PumpUntilCount(MM_WOM_CLOSE, 1));

    ASSERT_EQ(Open(), MMSYSERR_NOERROR);
    // No new prepare is needed on the second device: the header still carries WHDR_PREPARED from
    // the first.
    ASSERT_EQ(waveOutWrite(m_hWaveOut, &buffer.header, cb), MMSYSERR_NOERROR);
    m_pSink->FailCall(EWaveOutCall::Reset, MMSYSERR_NODRIVER);
    EXPECT_EQ(waveOutReset(m_hWaveOut), MMSYSERR_NODRIVER);
    // A failed reset gives nothing back, so the buffer is still queued and the next reset can
    // return it.
    EXPECT_EQ(buffer.header.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
    ASSERT_EQ(waveOutReset(m_hWaveOut), MMSYSERR_NOERROR);

    m_pSink->FailCall(EWaveOutCall::UnprepareHeader, WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutUnprepareHeader(m_hWaveOut, &buffer.header, cb), WAVERR_STILLPLAYING);
    // Masked because the reset has also set WHDR_DONE; only the prepared flag matters here.
    EXPECT_EQ(buffer.header.dwFlags & WHDR_PREPARED, WHDR_PREPARED);

    // A failing close leaves the device open and usable; a fault for every call stays.
    m_pSink->FailCall(EWaveOutCall::Close, MMSYSERR_NOMEM, -1);
    EXPECT_EQ(waveOutClose(m_hWaveOut), MMSYSERR_NOMEM);
    EXPECT_EQ(waveOutClose(m_hWaveOut), MMSYSERR_NOMEM);
    // The lasting fault is tied to Close alone, so the reset still works on the open device.
    EXPECT_EQ(waveOutReset(m_hWaveOut), MMSYSERR_NOERROR);
    m_pSink->ClearFaults();
    EXPECT_EQ(waveOutClose(m_hWaveOut), MMSYSERR_NOERROR);
    // One close for each of the two devices; the failed attempts announced none.
    ASSERT_TRUE(PumpUntilCount(MM_WOM_CLOSE, 2));
    EXPECT_EQ(m_target.Count(MM_WOM_OPEN), 2);
}

TEST_F(WaveOutTest, RealTimeNullSinkReturnsBuffersInOrder)
{
    // Replaces the sink from SetUp, so m_pSink has no part in this test.
    WaveOutSetSink(MakeNullSink(false));
    ASSERT_EQ(Open(PcmFormat(8000, 1, 8)), MMSYSERR_NOERROR);
    // At 8000 bytes a second each 40-byte buffer plays for 5 ms. The empty one between them must
    // not overtake the first.
    STestBuffer buffers[3] = {STestBuffer(40, 1), STestBuffer(0), STestBuffer(40, 3)};
    for (STestBuffer& buffer : buffers)
        ASSERT_EQ(PrepareAndWrite(buffer), MMSYSERR_NOERROR);
    ASSERT_TRUE(PumpUntilCount(MM_WOM_DONE, 3));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(m_target.notes[1 + k].pHeader, &buffers[k].header);
}

TEST(AudioSinkOption, ParsesTheThreeSinksAndRejectsOthers)
{
    struct Case
    {
        const char* pszOutput;
        bool bOk;
        EAudioSink eSink;
        const char* pszPath;
    };
    // Only the first colon separates the kind from the path, so "wav:a:b.wav" gives the path
    // "a:b.wav". A missing path is an error, and names must match in case.
    const Case cases[] = {
        {"sdl", true, EAudioSink::Sdl, ""},
        {"null", true, EAudioSink::Null, ""},
        {"wav:/tmp/out.wav", true, EAudioSink::Wav, "/tmp/out.wav"},
        {"wav:a:b.wav", true, EAudioSink::Wav, "a:b.wav"},
        {"wav:", false, EAudioSink::Sdl, ""},
        {"wav", false, EAudioSink::Sdl, ""},
        {"SDL", false, EAudioSink::Sdl, ""},
        {"", false, EAudioSink::Sdl, ""},
        {"pulse", false, EAudioSink::Sdl, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszOutput);
        SAudioOptions options;
        QString strError;
        EXPECT_EQ(ParseAudioSink(QString::fromUtf8(c.pszOutput), &options, &strError), c.bOk);
        // The options are new for each case, so a refused text must leave them at Sdl with an
        // empty path.
        EXPECT_EQ(options.eSink, c.eSink);
        EXPECT_EQ(options.strWavPath, QString::fromUtf8(c.pszPath));
        // An error text is given exactly when parsing fails.
        EXPECT_EQ(strError.isEmpty(), c.bOk);
    }
}

} // namespace
