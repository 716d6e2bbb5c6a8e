// Helpers for the platform tests: the Qt application object, a notification target that records
// what reaches it, and a pump that delivers notifications until a condition holds.
#pragma once

#include "WaveOut.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <functional>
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

// A window standing in for the view: records every wave-out notification as it arrives.
class CNotificationRecorder : public QObject
{
public:
    struct SNote
    {
        UINT nMessage;
        HWAVEOUT hWaveOut;
        WAVEHDR* pHeader;
        DWORD dwFlags; // the header's flags when the notification arrived
        DWORD_PTR dwInstance;
        QThread* pThread;
    };

    // Called after recording, inside the delivery, as the view's window procedure would be.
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
        notes.push_back({message.Message(), message.Handle(), message.Header(),
                         message.Header() ? message.Header()->dwFlags : 0, message.Instance(),
                         QThread::currentThread()});
        if (fnOnMessage)
            fnOnMessage(message);
        return true;
    }
};

// Delivers notifications until fnDone holds. The limit only keeps a broken device from hanging
// the test run; it is not a measure of speed.
inline bool PumpUntil(const std::function<bool()>& fnDone, int nLimitMs = 20000)
{
    const auto tLimit = std::chrono::steady_clock::now() + std::chrono::milliseconds(nLimitMs);
    WaveOutDeliverNotifications();
    while (!fnDone()) {
        if (std::chrono::steady_clock::now() >= tLimit)
            return false;
        WaveOutWaitForNotifications(50);
    }
    return true;
}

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
