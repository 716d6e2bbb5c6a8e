// CToneQueue: tones played one after another on a thread of the queue's own, so that whoever
// asks for a tone goes on at once (the window keeps painting and answering while a closing
// signal sounds).
//
// One thread serves the queue for as long as tones come; it starts with the first tone and ends
// in Finish (or the destructor), after the tones already queued have played. A tone added after
// that starts the thread again.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// What turns a tone into sound. Called on the queue's thread only, one call at a time.
class CToneSounder
{
public:
    virtual ~CToneSounder() = default;
    // Sounds nFrequency Hz (0 or less: a pause) for nDuration ms at dVolume (0 silent .. 1 full
    // loudness) and returns when the tone has
    // ended, or so near its end that the next tone can follow without a gap.
    virtual void Sound(int nFrequency, int nDuration, double dVolume) = 0;
    // No tone is left to sound: let the last one finish and give back what was held for it.
    virtual void Rest() {}
};

class CToneQueue
{
public:
    // Tones that wait at most; a caller adding beyond them waits for room.
    static constexpr int CAPACITY = 64;

    explicit CToneQueue(std::unique_ptr<CToneSounder> pSounder);
    // Plays the queued tones to their end and joins the thread.
    ~CToneQueue();
    CToneQueue(const CToneQueue&) = delete;
    CToneQueue& operator=(const CToneQueue&) = delete;

    // Queues a tone at dVolume (0 .. 1) and returns at once (tones of no length are left out).
    void Add(int nFrequency, int nDuration, double dVolume = 1.0);
    // The same, but a tone that finds the queue full is left out (false) instead of waiting.
    bool AddIfRoom(int nFrequency, int nDuration, double dVolume = 1.0);
    // True when no tone is queued or sounding and the sounder has rested.
    bool IsIdle() const;
    // Waits until the queue is idle, at most nLimitMs; returns whether it is.
    bool WaitUntilIdle(int nLimitMs);
    // Lets the queued tones play, then ends the thread. Returns when it has ended.
    void Finish();

private:
    struct STone
    {
        int nFrequency;
        int nDuration;
        double dVolume;
    };

    bool Queue(int nFrequency, int nDuration, double dVolume, bool bWaitForRoom);
    void Serve();
    bool IsIdleLocked() const { return m_nCount == 0 && !m_bBusy; }

    std::unique_ptr<CToneSounder> m_pSounder;
    mutable std::mutex m_mutex;
    std::condition_variable m_cvWork;    // a tone came, or the thread is to end
    std::condition_variable m_cvChanged; // a tone was taken, or the queue went idle
    STone m_tones[CAPACITY];
    int m_nFirst = 0;        // index of the oldest tone waiting
    int m_nCount = 0;        // tones waiting
    bool m_bBusy = false;    // a tone is sounding, or the sounder is resting after the last
    bool m_bEnding = false;  // the thread ends once nothing waits
    bool m_bServing = false; // the thread runs and will take the tones added
    std::thread m_thread;
};
