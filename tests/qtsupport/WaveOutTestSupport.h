// Helpers for tests of the wave-out device: the Qt application object, a notification target that
// records what reaches it, test buffers, and playing them through an opened device.
#pragma once

#include "EventPump.h"
#include "platform/WaveOut.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

// The program's application object, made once per test program. bGui makes a QGuiApplication
// on the offscreen platform (unless the environment chose one).
inline QCoreApplication& TestApplication(bool bGui = false)
{
    static int s_nArgc = 1;
    static char s_szName[] = "virelmo-platform-test";
    static char* s_argv[] = {s_szName, nullptr};
    if (!QCoreApplication::instance()) {
        if (bGui) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            new QGuiApplication(s_nArgc, s_argv);
        } else {
            new QCoreApplication(s_nArgc, s_argv);
        }
    }
    return *QCoreApplication::instance();
}

// Records every wave-out notification as it arrives: as the notification window itself (standing
// in for the view), or as an event filter installed on the view, before the view handles it.
class CNotificationRecorder : public QObject
{
public:
    struct SNote
    {
        UINT nMessage;
        HWAVEOUT hWaveOut;
        WAVEHDR* pHeader;
        DWORD dwFlags; // the header's flags when the notification arrived
        int nBuffer;   // as the view's filter: the header's dwUser, -1 for open and close
        DWORD_PTR dwInstance;
        QThread* pThread;
    };

    // Called after recording, inside the delivery, as the view's window procedure would be
    // (only when the recorder is the notification window).
    std::function<void(const CWaveOutMessage&)> fnOnMessage;
    std::vector<SNote> notes;

    int Count(UINT nMessage) const
    {
        int n = 0;
        for (const SNote& note : notes)
            n += note.nMessage == nMessage;
        return n;
    }

    bool event(QEvent* pEvent) override
    {
        if (pEvent->type() != CWaveOutMessage::EventType())
            return QObject::event(pEvent);
        const auto& message = *static_cast<CWaveOutMessage*>(pEvent);
        Record(message, false);
        if (fnOnMessage)
            fnOnMessage(message);
        return true;
    }

protected:
    bool eventFilter(QObject* /*pWatched*/, QEvent* pEvent) override
    {
        if (pEvent->type() == CWaveOutMessage::EventType())
            Record(*static_cast<CWaveOutMessage*>(pEvent), true);
        return false;
    }

private:
    // As the notification window the recorder keeps the header's flags (the test owns the
    // header); as the view's filter it keeps the buffer's number (the view owns the header, and
    // its flags are the view's business).
    void Record(const CWaveOutMessage& message, bool bViewFilter)
    {
        const WAVEHDR* pHeader = message.Header();
        const DWORD dwFlags = pHeader && !bViewFilter ? pHeader->dwFlags : 0;
        const int nBuffer = pHeader && bViewFilter ? static_cast<int>(pHeader->dwUser) : -1;
        notes.push_back({message.Message(), message.Handle(), message.Header(), dwFlags, nBuffer,
                         message.Instance(), QThread::currentThread()});
    }
};

inline WAVEFORMATEX PcmFormat(DWORD nRate, WORD nChannels = 2, WORD nBits = 16)
{
    const WORD nBlockAlign = static_cast<WORD>(nChannels * nBits / 8);
    return {WAVE_FORMAT_PCM, nChannels, nRate, nRate * nBlockAlign, nBlockAlign, nBits, 0};
}

// A buffer with its header, filled with a pattern that has no zero byte.
struct STestBuffer
{
    std::vector<char> data;
    WAVEHDR header{};

    explicit STestBuffer(size_t nBytes = 0, int nSeed = 1) : data(nBytes)
    {
        uint32_t nState = 2654435761u * static_cast<uint32_t>(nSeed);
        for (char& c : data) {
            nState = nState * 1664525u + 1013904223u;
            c = static_cast<char>(1 + (nState >> 24) % 255);
        }
        Reset();
    }
    STestBuffer(const STestBuffer&) = delete;
    STestBuffer& operator=(const STestBuffer&) = delete;

    // Fills the header as the view does before preparing it.
    void Reset()
    {
        header = {};
        header.lpData = data.empty() ? nullptr : data.data();
        header.dwBufferLength = static_cast<DWORD>(data.size());
    }
};

// Opens the current sink with format, plays the buffers to their return and closes the device,
// with target as the notification window. Fails the test when a step is refused or hangs.
inline void PlayBuffers(const WAVEFORMATEX& format,
                        std::vector<std::unique_ptr<STestBuffer>>& buffers,
                        CNotificationRecorder& target)
{
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format, &target, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    for (auto& pBuffer : buffers) {
        ASSERT_EQ(waveOutPrepareHeader(h, &pBuffer->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(h, &pBuffer->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    const int nBuffers = static_cast<int>(buffers.size());
    ASSERT_TRUE(PumpUntil([&] { return target.Count(MM_WOM_DONE) == nBuffers; }));
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    ASSERT_TRUE(PumpUntil([&] { return target.Count(MM_WOM_CLOSE) == 1; }));
}
