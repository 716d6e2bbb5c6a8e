// Gapless joins: the next file of a queue follows the one playing in the same stream of buffers,
// without the device closing in between, and the encoder's padding and delays at the join are
// left out to the sample. The file joined is decoded while the device still plays the end of the
// one before; it becomes the file playing (its time, its caption, the listener's news) when its
// first sample is heard.
#include "platform/StreamAddress.h"
#include "view/VirelmoView.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace {

// How soon the moment a file joined is heard is looked at again when the device cannot tell it
// yet, and at the latest.
constexpr int JOIN_RETRY_MS = 10;
constexpr int JOIN_WAIT_LIMIT_MS = 1000;

} // namespace

void CVirelmoView::StartTrim(const SGaplessTrim& trim, bool bSkipStart, bool bJoinsNext)
{
    m_fileTrim = trim;
    m_bFileJoinsNext = bJoinsNext;
    const SGaplessTrim applied{bSkipStart ? trim.nSkipStart : 0, bJoinsNext ? trim.nDropEnd : 0};
    if (applied.nSkipStart <= 0 && applied.nDropEnd <= 0) {
        // Played whole, exactly as decoded.
        m_pTrimmer.reset();
        return;
    }
    if (m_pTrimmer)
        m_pTrimmer->Reset(applied);
    else
        m_pTrimmer = std::make_unique<CGaplessTrimmer>(applied);
}

DWORD CVirelmoView::CopyTrimmedFrame(int k, int nPairs)
{
    const long long nSkipBefore = m_pTrimmer->SkipLeft();
    // The sound held back from earlier frames goes to the device before this frame's.
    const uint64_t nLeadBytes = 4 * static_cast<uint64_t>(m_pTrimmer->HeldPairs());
    const std::span<const int16_t> pcm = m_pTrimmer->Add(m_decoder.m_pcmBuffer, nPairs);
    const int nOut = static_cast<int>(pcm.size() / 2);
    const DWORD nBytes = 4 * static_cast<DWORD>(nOut);
    std::memcpy(m_pPcmBuf[k], pcm.data(), nBytes);
    ApplyPcmGain(m_pPcmBuf[k], 2 * nOut, m_nGain);
    // A frame skipped whole is never heard, and draws nothing.
    if (nPairs > nSkipBefore - m_pTrimmer->SkipLeft())
        KeepFrameLines(nBytes, nLeadBytes);
    else
        m_pHeardFrames->AddQueuedBytes(nBytes);
    return nBytes;
}

DWORD CVirelmoView::CopyHeldEnd(int k)
{
    if (!m_pTrimmer || m_pTrimmer->HeldPairs() == 0)
        return 0;
    const std::span<const int16_t> pcm = m_pTrimmer->Release();
    const int nOut = static_cast<int>(pcm.size() / 2);
    const DWORD nBytes = 4 * static_cast<DWORD>(nOut);
    std::memcpy(m_pPcmBuf[k], pcm.data(), nBytes);
    ApplyPcmGain(m_pPcmBuf[k], 2 * nOut, m_nGain);
    m_pHeardFrames->AddQueuedBytes(nBytes);
    return nBytes;
}

bool CVirelmoView::HoldEndForJoin()
{
    if (!m_bPlaying || !m_hWaveOut || m_bDeviceClosing || m_bStreamInput)
        return false;
    if (m_bFileJoinsNext)
        return true;
    // Once the end has been decoded, its padding is on its way to the device.
    if (m_decoder.m_nStreamEnd || m_bEndOffered)
        return false;
    m_bFileJoinsNext = true;
    if (m_fileTrim.nDropEnd <= 0)
        return true;
    // A file played whole so far has no trim yet: one that skips nothing more.
    if (m_pTrimmer)
        m_pTrimmer->HoldEnd(m_fileTrim.nDropEnd);
    else
        m_pTrimmer = std::make_unique<CGaplessTrimmer>(SGaplessTrim{0, m_fileTrim.nDropEnd});
    return true;
}

bool CVirelmoView::OfferJoin()
{
    // Once per end, and only once the file joined before is the file playing.
    if (m_bEndOffered || m_join.bPending)
        return false;
    m_bEndOffered = true;
    if (m_bStreamInput || !m_pListener)
        return false;
    m_bOfferingEnd = true;
    const bool bJoined = m_pListener->OnStreamEnding();
    m_bOfferingEnd = false;
    return bJoined;
}

SOpenResult CVirelmoView::JoinFile(const QString& strPath, SOpenOptions options)
{
    if (!m_bOfferingEnd || !m_bPlaying || !m_hWaveOut || m_bDeviceClosing || m_bStreamInput ||
        m_join.bPending || ClassifyAddress(strPath) != EAddressKind::LOCAL_PATH)
        return {EOpenOutcome::NotJoined, QString(), QString()};
    // A file at another rate needs a device of its own: it opens after this one has closed.
    // Its first frame tells, without the decoder, whose frames the device still plays.
    OpenIndexOf(strPath, m_pJoinIndex.get());
    const int nRate = m_pJoinIndex->FirstFrame().nSamplingRate;
    if (m_pJoinIndex->Source() != CMpegStreamIndex::ESource::None && nRate > 0 &&
        static_cast<DWORD>(nRate) != m_waveFormat.nSamplesPerSec) {
        m_pJoinIndex->Close();
        return {EOpenOutcome::NotJoined, QString(), QString()};
    }
    // The decoder's input is replaced without its closing beeps: the playback goes on.
    if (options.bFreshStream)
        m_decoder.ResetStreamState();
    const QString strRefusal = OpenDecoderInput(strPath);
    if (!strRefusal.isEmpty()) {
        m_pJoinIndex->Close();
        return CannotOpenResult(strPath, strRefusal);
    }
    int nResult;
    do {
        nResult = m_decoder.DecodeFrame();
    } while (nResult != CMpegAudioDecoder::FRAME_DECODED && !m_decoder.m_nStreamEnd);
    if (nResult != CMpegAudioDecoder::FRAME_DECODED) {
        m_pJoinIndex->Close();
        return {EOpenOutcome::NoMpegAudio, AfxGetAppTitle(), NoMpegAudioText(strPath)};
    }

    // The end of the file before: what its trim held back is its padding, and frames that
    // start in it will not be heard.
    const uint64_t nJoinByte = m_pHeardFrames->QueuedBytes();
    m_pHeardFrames->DropFrom(nJoinByte);
    m_pHeardFrames->StartFile();
    m_join.bPending = true;
    m_join.strPath = strPath;
    m_join.nFirstByte = nJoinByte;
    // The joined file's time counts from its first sample heard.
    m_join.nPositionSamples = -static_cast<long long>(nJoinByte / 4);
    m_join.heardTrim = m_fileTrim;
    m_join.bHeardJoinsNext = m_bFileJoinsNext;
    StartTrim(m_pJoinIndex->GaplessTrim(), true, options.bJoinsNext);
    m_bEndOffered = false;
    m_bFirstFrameFound = true;
    // Buffers the end of the file before took out of the cycle go round again.
    RequeueIdleBuffers();
    CheckJoinHeard();
    return {EOpenOutcome::Playing, QString(), QString()};
}

void CVirelmoView::CheckJoinHeard()
{
    if (!m_join.bPending || !m_hWaveOut)
        return;
    const auto tNow = ClockNow();
    uint64_t nHeard = 0;
    if (WaveOutGetHeardBytes(m_hWaveOut, tNow, &nHeard) == MMSYSERR_NOERROR &&
        IsJoinHeard(nHeard)) {
        CompleteJoin();
        return;
    }
    // Looked at again when the device says the first sample is heard, a little after.
    int nWaitMs = JOIN_RETRY_MS;
    std::chrono::steady_clock::time_point tHeard;
    if (WaveOutGetHeardTime(m_hWaveOut, m_join.nFirstByte + 1, &tHeard) == MMSYSERR_NOERROR &&
        tHeard > tNow) {
        const auto nUs =
            std::chrono::duration_cast<std::chrono::microseconds>(tHeard - tNow).count();
        nWaitMs = static_cast<int>(std::min<long long>((nUs + 999) / 1000, JOIN_WAIT_LIMIT_MS));
    }
    m_joinTimer.start(std::max(1, nWaitMs));
}

void CVirelmoView::CompleteJoin()
{
    m_join.bPending = false;
    m_joinTimer.stop();
    std::swap(m_pStreamIndex, m_pJoinIndex);
    m_pJoinIndex->Close();
    m_strPathName = m_join.strPath;
    m_join.strPath.clear();
    m_nPositionSamples = m_join.nPositionSamples;
    if (m_pListener)
        m_pListener->OnJoinedFileHeard(m_strPathName);
}

void CVirelmoView::ForgetJoin()
{
    m_join.bPending = false;
    m_join.strPath.clear();
    m_joinTimer.stop();
    m_pJoinIndex->Close();
}

bool CVirelmoView::ReturnToHeardFile()
{
    const SPendingJoin join = m_join;
    ForgetJoin();
    // Its end is offered again when it comes.
    m_bEndOffered = false;
    m_decoder.ResetStreamState();
    if (!OpenDecoderInput(m_strPathName).isEmpty())
        return false;
    StartTrim(join.heardTrim, false, join.bHeardJoinsNext);
    return true;
}
