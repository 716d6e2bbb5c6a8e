// The wave-out device: handles, header bookkeeping, the delivery of notifications, and the
// watch for devices that fail for good.
//
// Every notification is posted to one relay object that lives on the GUI thread. When the relay
// receives one it first updates the device's books (a returned buffer stops counting as queued,
// its header is marked done; a close forgets the device) and only then sends the event on to the
// target, so the target's handler sees the device exactly as the notification describes it.
//
// While devices are open the relay also looks at each of them a few times a second: a stream
// that has found its device gone, or a queue that the sink has not taken from for the sink's
// stall limit, marks the device with a lasting fault, which gives every buffer back at once.
#include "platform/PeriodicChore.h"
#include "platform/SdlAudio.h"
#include "platform/WaveOutQueue.h"
#include "platform/WaveSink.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <new>
#include <vector>

namespace {

struct SDevice
{
    HWAVEOUT hWaveOut = nullptr;
    QPointer<QObject> pTarget;
    DWORD_PTR dwInstance = 0;
    bool bClosed = false;
    std::shared_ptr<CWaveSink> pSink;
    // Written buffers whose return has not yet been delivered, in write order.
    std::vector<WAVEHDR*> queued;
    std::unique_ptr<CWaveOutQueue> pQueue;
    std::unique_ptr<CWaveStream> pStream;
};

// How often the relay looks for lasting faults of the open devices.
constexpr int WATCH_INTERVAL_MS = 250;

class CWaveOutRelay : public QObject
{
public:
    bool event(QEvent* pEvent) override;
    // Starts the watch over the open devices, unless it runs.
    void Watch();

private:
    void WatchOpenDevices();

    // While buffers come back, the watch runs in the wakes that deliver them.
    CPeriodicChore m_watch{WATCH_INTERVAL_MS, [this] { WatchOpenDevices(); }};
};

std::mutex s_mutex; // guards the device table and the sink choice
std::map<uintptr_t, std::unique_ptr<SDevice>> s_devices;
uintptr_t s_nNextHandle = 1;
std::shared_ptr<CWaveSink> s_pSink;

CWaveOutRelay* s_pRelay = nullptr; // made on the first open, on the GUI thread; never deleted

std::mutex s_pumpMutex;
std::condition_variable s_pumpWake;
uint64_t s_nPosted = 0;
uint64_t s_nDelivered = 0;

void Post(UINT nMessage, HWAVEOUT hWaveOut, WAVEHDR* pHeader, DWORD_PTR dwInstance)
{
    QCoreApplication::postEvent(s_pRelay,
                                new CWaveOutMessage(nMessage, hWaveOut, pHeader, dwInstance));
    std::lock_guard<std::mutex> lock(s_pumpMutex);
    ++s_nPosted;
    s_pumpWake.notify_all();
}

SDevice* FindOpen(HWAVEOUT hWaveOut)
{
    auto it = s_devices.find(reinterpret_cast<uintptr_t>(hWaveOut));
    if (it == s_devices.end() || it->second->bClosed)
        return nullptr;
    return it->second.get();
}

bool IsQueuedAnywhere(const WAVEHDR* pHeader)
{
    for (const auto& entry : s_devices) {
        const auto& queued = entry.second->queued;
        if (std::find(queued.begin(), queued.end(), pHeader) != queued.end())
            return true;
    }
    return false;
}

// What every call on an open device checks first: an open handle.
MMRESULT CheckDeviceCall(SDevice* pDevice)
{
    return pDevice ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

// What every header call checks first: an open handle, then a whole header.
MMRESULT CheckHeaderCall(SDevice* pDevice, const WAVEHDR* pHeader, UINT cbwh)
{
    MMRESULT nResult = CheckDeviceCall(pDevice);
    if (nResult != MMSYSERR_NOERROR)
        return nResult;
    if (!pHeader || cbwh < sizeof(WAVEHDR) || (!pHeader->lpData && pHeader->dwBufferLength != 0))
        return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

bool IsSupportedFormat(const WAVEFORMATEX& format)
{
    if (format.wFormatTag != WAVE_FORMAT_PCM || format.nSamplesPerSec == 0)
        return false;
    if (format.nChannels < 1 || format.nChannels > 2)
        return false;
    if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16)
        return false;
    const unsigned nBlockAlign = format.nChannels * format.wBitsPerSample / 8u;
    return format.nBlockAlign == nBlockAlign &&
           uint64_t{format.nAvgBytesPerSec} == uint64_t{format.nSamplesPerSec} * nBlockAlign;
}

// Stops every stream still running when the application object goes, so that no sink thread
// outlives it.
void StopAllStreams()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    for (auto& entry : s_devices) {
        SDevice& device = *entry.second;
        if (device.pStream)
            device.pStream->Finish();
        device.pStream.reset();
    }
}

void CWaveOutRelay::Watch()
{
    if (!m_watch.IsActive())
        m_watch.Start();
}

void CWaveOutRelay::WatchOpenDevices()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    bool bAnyOpen = false;
    for (auto& entry : s_devices) {
        SDevice& device = *entry.second;
        if (device.bClosed)
            continue;
        bAnyOpen = true;
        if (device.pQueue->Fault() != EWaveOutFault::None)
            continue;
        EWaveOutFault eFault = device.pStream ? device.pStream->CheckFault() : EWaveOutFault::None;
        if (eFault == EWaveOutFault::None && device.pQueue->IsStalled(device.pSink->StallLimitMs()))
            eFault = EWaveOutFault::Stalled;
        device.pQueue->Fail(eFault);
    }
    if (!bAnyOpen)
        m_watch.Stop();
}

bool CWaveOutRelay::event(QEvent* pEvent)
{
    if (pEvent->type() != CWaveOutMessage::EventType())
        return QObject::event(pEvent);
    auto* pMessage = static_cast<CWaveOutMessage*>(pEvent);
    QPointer<QObject> pTarget;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        auto it = s_devices.find(reinterpret_cast<uintptr_t>(pMessage->Handle()));
        if (it != s_devices.end()) {
            SDevice& device = *it->second;
            pTarget = device.pTarget;
            WAVEHDR* pHeader = pMessage->Header();
            auto pos = std::find(device.queued.begin(), device.queued.end(), pHeader);
            if (pMessage->Message() == MM_WOM_DONE && pos != device.queued.end()) {
                device.queued.erase(pos);
                pHeader->dwFlags = (pHeader->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
            }
            if (pMessage->Message() == MM_WOM_CLOSE)
                s_devices.erase(it);
        }
    }
    {
        std::lock_guard<std::mutex> lock(s_pumpMutex);
        ++s_nDelivered;
    }
    if (pTarget)
        QCoreApplication::sendEvent(pTarget.data(), pMessage);
    m_watch.RunIfNearlyDue();
    return true;
}

// Places for the messages on their way. A device has at most its buffers' returns and its open
// and close notifications on their way at once; these cover several such devices.
constexpr int MESSAGE_PLACES = 64;

struct SMessagePlace
{
    alignas(CWaveOutMessage) unsigned char bytes[sizeof(CWaveOutMessage)];
};

SMessagePlace s_messagePlaces[MESSAGE_PLACES];
std::atomic<bool> s_bMessagePlaceTaken[MESSAGE_PLACES];

} // namespace

void* CWaveOutMessage::operator new(std::size_t nBytes)
{
    // Messages are delivered in the order they come, so the first places are as a rule free.
    if (nBytes == sizeof(CWaveOutMessage)) {
        for (int n = 0; n < MESSAGE_PLACES; ++n) {
            if (!s_bMessagePlaceTaken[n].load(std::memory_order_relaxed) &&
                !s_bMessagePlaceTaken[n].exchange(true, std::memory_order_acquire))
                return s_messagePlaces[n].bytes;
        }
    }
    return ::operator new(nBytes);
}

void CWaveOutMessage::operator delete(void* p) noexcept
{
    const auto nAddress = reinterpret_cast<std::uintptr_t>(p);
    const auto nFirst = reinterpret_cast<std::uintptr_t>(s_messagePlaces);
    if (nAddress >= nFirst && nAddress < nFirst + sizeof(s_messagePlaces)) {
        s_bMessagePlaceTaken[(nAddress - nFirst) / sizeof(SMessagePlace)].store(
            false, std::memory_order_release);
        return;
    }
    ::operator delete(p);
}

CWaveOutMessage::CWaveOutMessage(UINT nMessage, HWAVEOUT hWaveOut, WAVEHDR* pHeader,
                                 DWORD_PTR dwInstance)
    : QEvent(EventType()), m_nMessage(nMessage), m_hWaveOut(hWaveOut), m_pHeader(pHeader),
      m_dwInstance(dwInstance)
{}

QEvent::Type CWaveOutMessage::EventType()
{
    static const auto s_type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return s_type;
}

void WaveOutSetSink(std::shared_ptr<CWaveSink> pSink)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_pSink = std::move(pSink);
}

std::shared_ptr<CWaveSink> WaveOutGetSink()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!s_pSink)
        s_pSink = MakeSdlSink();
    return s_pSink;
}

UINT waveOutGetNumDevs()
{
    return WaveOutGetSink()->DeviceCount();
}

MMRESULT waveOutOpen(LPHWAVEOUT phwo, UINT uDeviceID, const WAVEFORMATEX* pwfx, HWND hwndCallback,
                     DWORD_PTR dwInstance, DWORD fdwOpen)
{
    std::shared_ptr<CWaveSink> pSink = WaveOutGetSink();
    if (fdwOpen != CALLBACK_WINDOW)
        return MMSYSERR_INVALFLAG;
    if (!phwo || !pwfx || !hwndCallback || hwndCallback->thread() != QThread::currentThread())
        return MMSYSERR_INVALPARAM;
    if (!s_pRelay) {
        s_pRelay = new (std::nothrow) CWaveOutRelay;
        if (!s_pRelay)
            return MMSYSERR_NOMEM;
        qAddPostRoutine(StopAllStreams);
    }
    if (s_pRelay->thread() != QThread::currentThread())
        return MMSYSERR_INVALPARAM;

    const UINT nDevices = pSink->DeviceCount();
    if (nDevices == 0)
        return MMSYSERR_NODRIVER;
    if (uDeviceID != WAVE_MAPPER && uDeviceID >= nDevices)
        return MMSYSERR_BADDEVICEID;
    if (!IsSupportedFormat(*pwfx))
        return WAVERR_BADFORMAT;

    std::unique_ptr<SDevice> pDevice(new (std::nothrow) SDevice);
    if (!pDevice)
        return MMSYSERR_NOMEM;
    std::lock_guard<std::mutex> lock(s_mutex);
    const HWAVEOUT hWaveOut = reinterpret_cast<HWAVEOUT>(s_nNextHandle);
    pDevice->hWaveOut = hWaveOut;
    pDevice->pTarget = hwndCallback;
    pDevice->dwInstance = dwInstance;
    pDevice->pSink = pSink;
    pDevice->pQueue.reset(new (std::nothrow)
                              CWaveOutQueue([hWaveOut, dwInstance](WAVEHDR* pHeader) {
                                  Post(MM_WOM_DONE, hWaveOut, pHeader, dwInstance);
                              }));
    if (!pDevice->pQueue)
        return MMSYSERR_NOMEM;
    pDevice->pQueue->SetByteRate(pwfx->nAvgBytesPerSec);
    const MMRESULT nResult = pSink->Start(*pwfx, pDevice->pQueue.get(), &pDevice->pStream);
    if (nResult != MMSYSERR_NOERROR)
        return nResult;
    ++s_nNextHandle;
    s_devices[reinterpret_cast<uintptr_t>(hWaveOut)] = std::move(pDevice);
    *phwo = hWaveOut;
    Post(MM_WOM_OPEN, hWaveOut, nullptr, dwInstance);
    s_pRelay->Watch();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    MMRESULT nResult = CheckHeaderCall(FindOpen(hwo), pwh, cbwh);
    if (nResult != MMSYSERR_NOERROR)
        return nResult;
    if (IsQueuedAnywhere(pwh))
        return WAVERR_STILLPLAYING;
    pwh->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    MMRESULT nResult = CheckHeaderCall(FindOpen(hwo), pwh, cbwh);
    if (nResult != MMSYSERR_NOERROR)
        return nResult;
    if (IsQueuedAnywhere(pwh))
        return WAVERR_STILLPLAYING;
    pwh->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    SDevice* pDevice = FindOpen(hwo);
    MMRESULT nResult = CheckHeaderCall(pDevice, pwh, cbwh);
    if (nResult != MMSYSERR_NOERROR)
        return nResult;
    if (!(pwh->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (IsQueuedAnywhere(pwh))
        return WAVERR_STILLPLAYING;
    // A device that failed for good takes nothing more.
    if (pDevice->pQueue->Fault() != EWaveOutFault::None)
        return MMSYSERR_NODRIVER;
    pwh->dwFlags = (pwh->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    pDevice->queued.push_back(pwh);
    pDevice->pQueue->Push(pwh);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT hwo)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    SDevice* pDevice = FindOpen(hwo);
    MMRESULT nResult = CheckDeviceCall(pDevice);
    if (nResult != MMSYSERR_NOERROR)
        return nResult;
    // Buffers the sink still holds are returned now; those whose return is already on its way
    // simply stop counting as queued.
    pDevice->pQueue->ReturnAll();
    for (WAVEHDR* pHeader : pDevice->queued)
        pHeader->dwFlags = (pHeader->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    pDevice->queued.clear();
    return MMSYSERR_NOERROR;
}

namespace {

MMRESULT SetDevicePaused(HWAVEOUT hwo, bool bPaused)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    SDevice* pDevice = FindOpen(hwo);
    MMRESULT nResult = CheckDeviceCall(pDevice);
    if (nResult != MMSYSERR_NOERROR)
        return nResult;
    pDevice->pQueue->SetPaused(bPaused);
    if (pDevice->pStream)
        pDevice->pStream->Pause(bPaused);
    return MMSYSERR_NOERROR;
}

} // namespace

MMRESULT waveOutPause(HWAVEOUT hwo)
{
    return SetDevicePaused(hwo, true);
}

MMRESULT waveOutRestart(HWAVEOUT hwo)
{
    return SetDevicePaused(hwo, false);
}

MMRESULT waveOutClose(HWAVEOUT hwo)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    SDevice* pDevice = FindOpen(hwo);
    MMRESULT nResult = CheckDeviceCall(pDevice);
    if (nResult != MMSYSERR_NOERROR)
        return nResult;
    if (!pDevice->queued.empty())
        return WAVERR_STILLPLAYING;
    // A sink that cannot finish its output has said why on stderr; the device closes anyway,
    // since the program has nothing left to retry with.
    if (pDevice->pStream)
        pDevice->pStream->Finish();
    pDevice->pStream.reset();
    pDevice->bClosed = true;
    Post(MM_WOM_CLOSE, hwo, nullptr, pDevice->dwInstance);
    return MMSYSERR_NOERROR;
}

EWaveOutFault WaveOutGetFault(HWAVEOUT hwo, QString* pstrReason)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (pstrReason)
        pstrReason->clear();
    SDevice* pDevice = FindOpen(hwo);
    return pDevice ? pDevice->pQueue->Fault(pstrReason) : EWaveOutFault::None;
}

MMRESULT WaveOutGetHeardBytes(HWAVEOUT hwo, std::chrono::steady_clock::time_point t,
                              uint64_t* pnBytes)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    SDevice* pDevice = FindOpen(hwo);
    if (!pDevice || !pnBytes)
        return pDevice ? MMSYSERR_INVALPARAM : MMSYSERR_INVALHANDLE;
    *pnBytes = pDevice->pQueue->HeardBytes(t);
    return MMSYSERR_NOERROR;
}

MMRESULT WaveOutGetHeardTime(HWAVEOUT hwo, uint64_t nByte,
                             std::chrono::steady_clock::time_point* ptHeard)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    SDevice* pDevice = FindOpen(hwo);
    if (!pDevice || !ptHeard)
        return pDevice ? MMSYSERR_INVALPARAM : MMSYSERR_INVALHANDLE;
    *ptHeard = pDevice->pQueue->HeardTime(nByte);
    return MMSYSERR_NOERROR;
}

int WaveOutDeliverNotifications()
{
    if (!s_pRelay || s_pRelay->thread() != QThread::currentThread())
        return 0;
    uint64_t nBefore;
    {
        std::lock_guard<std::mutex> lock(s_pumpMutex);
        nBefore = s_nDelivered;
    }
    QCoreApplication::sendPostedEvents(s_pRelay, CWaveOutMessage::EventType());
    std::lock_guard<std::mutex> lock(s_pumpMutex);
    return static_cast<int>(s_nDelivered - nBefore);
}

bool WaveOutNotificationsPending()
{
    std::lock_guard<std::mutex> lock(s_pumpMutex);
    return s_nPosted > s_nDelivered;
}

int WaveOutWaitForNotifications(int nTimeoutMs)
{
    {
        std::unique_lock<std::mutex> lock(s_pumpMutex);
        s_pumpWake.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                            [] { return s_nPosted > s_nDelivered; });
    }
    return WaveOutDeliverNotifications();
}
