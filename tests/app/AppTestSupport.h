// Helpers for the application's tests: a started application with its frame on the offscreen
// screen, with scripted dialogs (behind the application's answering ones), and its settings
// kept in a folder of the test's own.
#pragma once

#include "EventPump.h"
#include "ScriptedDialogs.h"
#include "app/AnsweringDialogs.h"
#include "app/MainFrm.h"
#include "app/VirelmoApp.h"
#include "platform/Beep.h"
#include "platform/WaveSink.h"
#include "view/VirelmoView.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class CAppTestBase : public testing::Test
{
protected:
    // Delivers until the sound device has closed.
    bool PumpUntilClosed(int nLimitMs = 60000)
    {
        return PumpEventsUntil([this] { return !View()->IsDeviceOpen(); }, nLimitMs);
    }

    // Stops what plays and waits for the device to close, as a fixture does before tearing the
    // application down.
    void StopAndWaitForClose(int nLimitMs = 60000)
    {
        if (!m_pApp || !View() || !View()->IsDeviceOpen())
            return;
        if (View()->m_bPlaying)
            View()->OnStopPlayback();
        PumpUntilClosed(nLimitMs);
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_settingsDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        SetScreenSizeOverride(1024, 768);
        m_pScript = std::make_shared<CScriptedDialogs>();
        // The application's own dialogs in front, as the program has them; everything reaches
        // the script.
        SetDialogProvider(std::make_shared<CAnsweringDialogs>(m_pScript));
    }
    void TearDown() override
    {
        if (m_bPlayerStarted)
            StopAndWaitForClose();
        m_pApp.reset();
        SetBeepVolume(1.0); // the player's volume gave the beeps theirs
        SetDialogProvider(nullptr);
        SetScreenSizeOverride(0, 0);
        if (m_bPlayerStarted) {
            WaveOutDeliverNotifications();
            WaveOutSetSink(nullptr);
            SetBeepOutput(m_fnOldBeep);
        }
    }

    // Starts the application as a player the tests drive: the sound goes to pSink (null: none
    // installed, the tests install their own), the beeps are recorded in m_beeps instead of
    // sounding, the view is 320 x 200 and the frame is the active window. TearDown stops what
    // plays, waits for the device to close and puts the sink and the beeps back.
    bool StartPlayer(std::shared_ptr<CWaveSink> pSink)
    {
        m_bPlayerStarted = true;
        m_fnOldBeep = SetBeepOutput([this](int nFrequency, int) { m_beeps.push_back(nFrequency); });
        if (pSink)
            WaveOutSetSink(std::move(pSink));
        if (!Start(CCommandLineInfo(), 320, 200))
            return false;
        Frame()->activateWindow();
        QCoreApplication::processEvents();
        return true;
    }

    // Starts the application as the program does; the frame is shown.
    bool Start(const CCommandLineInfo& cmdInfo = CCommandLineInfo(), int nViewWidth = 0,
               int nViewHeight = 0)
    {
        m_pApp = std::make_unique<CVirelmoApp>();
        m_pApp->SetInitialViewSize(nViewWidth, nViewHeight);
        return m_pApp->InitInstance(cmdInfo) == TRUE;
    }

    CMainFrame* Frame() const { return m_pApp->GetMainWnd(); }
    CVirelmoView* View() const { return m_pApp->GetView(); }

    QTemporaryDir m_settingsDir;
    std::shared_ptr<CScriptedDialogs> m_pScript;
    std::unique_ptr<CVirelmoApp> m_pApp;
    std::vector<int> m_beeps; // the frequency of each beep since StartPlayer (0: a pause)

private:
    bool m_bPlayerStarted = false;
    BeepOutput m_fnOldBeep;
};
