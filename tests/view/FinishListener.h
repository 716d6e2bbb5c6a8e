// A playback listener for the view's tests: it listens to a view while it lives, runs a
// function when the playback has ended and lets every other event pass.
#pragma once

#include "view/PlaybackEvents.h"
#include "view/VirelmoView.h"

#include <functional>
#include <utility>

class CFinishListener : public CPlaybackListener
{
public:
    CFinishListener(CVirelmoView* pView, std::function<void()> fnFinished)
        : m_pView(pView), m_fnFinished(std::move(fnFinished))
    {
        m_pView->SetPlaybackListener(this);
    }
    ~CFinishListener() override { m_pView->SetPlaybackListener(nullptr); }
    CFinishListener(const CFinishListener&) = delete;
    CFinishListener& operator=(const CFinishListener&) = delete;

    void OnFileOpened(const QString&, const SOpenResult&) override {}
    void OnPlaybackPaused(bool) override {}
    void OnPlaybackSeeked(double) override {}
    void OnVolumeChanged(double) override {}
    bool OnDeviceClosed(bool) override { return false; }
    void OnPlaybackFinished() override { m_fnFinished(); }

private:
    CVirelmoView* m_pView;
    std::function<void()> m_fnFinished;
};
