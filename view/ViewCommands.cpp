// The view's message map: each command id to its handler, and to its update handler.
#include "Resource.h"
#include "VirelmoView.h"

bool CVirelmoView::OnCmdMsg(UINT nID)
{
    switch (nID) {
    case ID_OPEN_MP3:
        OnOpenMp3File();
        return true;
    case ID_STOP_PLAYBACK:
        // A disabled command does not run, as when its menu item is greyed.
        if (m_bPlaying)
            OnStopPlayback();
        return true;
    case ID_UPPER_LEVEL_UP:
        OnUpperLevelUp();
        return true;
    case ID_UPPER_LEVEL_DOWN:
        OnUpperLevelDown();
        return true;
    case ID_LOWER_LEVEL_UP:
        OnLowerLevelUp();
        return true;
    case ID_LOWER_LEVEL_DOWN:
        OnLowerLevelDown();
        return true;
    case ID_RESET_LEVELS:
        OnResetLevels();
        return true;
    case ID_SMALL_WINDOW:
        OnSmallWindow();
        return true;
    case ID_BACKGROUND_COLOUR:
        OnBackgroundColour();
        return true;
    case ID_VIEW_SONOGRAM:
        OnViewSonogram();
        return true;
    case ID_VIEW_BONFIRE:
        OnViewBonfire();
        return true;
    case ID_VIEW_BONFIRE_SONOGRAM:
        OnViewBonfireSonogram();
        return true;
    case ID_VIEW_SMALL_BONFIRE:
        OnViewSmallBonfire();
        return true;
    case ID_VIEW_SMALL_BONFIRE_TEXTILE:
        OnViewSmallBonfireTextile();
        return true;
    case ID_VIEW_ROLLING_WAVES:
        OnViewRollingWaves();
        return true;
    case ID_VIEW_FENCES:
        OnViewFences();
        return true;
    case ID_VIEW_BETWEEN_SONOGRAMS:
        OnViewBetweenSonograms();
        return true;
    case ID_VIEW_RANDOM:
        OnViewRandom();
        return true;
    default:
        return false;
    }
}

bool CVirelmoView::OnUpdateCmdMsg(UINT nID, CCmdUI* pCmdUI)
{
    switch (nID) {
    case ID_STOP_PLAYBACK:
        OnUpdateStopPlayback(pCmdUI);
        return true;
    case ID_SMALL_WINDOW:
        OnUpdateSmallWindow(pCmdUI);
        return true;
    case ID_VIEW_SONOGRAM:
        OnUpdateViewSonogram(pCmdUI);
        return true;
    case ID_VIEW_BONFIRE:
        OnUpdateViewBonfire(pCmdUI);
        return true;
    case ID_VIEW_BONFIRE_SONOGRAM:
        OnUpdateViewBonfireSonogram(pCmdUI);
        return true;
    case ID_VIEW_SMALL_BONFIRE:
        OnUpdateViewSmallBonfire(pCmdUI);
        return true;
    case ID_VIEW_SMALL_BONFIRE_TEXTILE:
        OnUpdateViewSmallBonfireTextile(pCmdUI);
        return true;
    case ID_VIEW_ROLLING_WAVES:
        OnUpdateViewRollingWaves(pCmdUI);
        return true;
    case ID_VIEW_FENCES:
        OnUpdateViewFences(pCmdUI);
        return true;
    case ID_VIEW_BETWEEN_SONOGRAMS:
        OnUpdateViewBetweenSonograms(pCmdUI);
        return true;
    case ID_VIEW_RANDOM:
        OnUpdateViewRandom(pCmdUI);
        return true;
    default:
        return false;
    }
}
