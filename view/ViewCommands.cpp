// The view's message map: each command id to its handler, and to its update handler.
#include "framework/CommandTable.h"
#include "view/Resource.h"
#include "view/VirelmoView.h"

namespace {

using CViewCommands = CCommandTable<CVirelmoView>;

// Ties each command number to the view method that runs it and, where a third member is given, to
// the one that sets its menu state. OnCmdMsg, OnUpdateCmdMsg and HasCommandHandler all answer from
// this one table, so a new command needs a row here to be recognised. The five seek rows share
// OnUpdateSeek, so CanSeek enables or disables them together.
const CViewCommands::SEntry s_commandEntries[] = {
    {ID_OPEN_MP3, &CVirelmoView::OnOpenMp3File},
    {ID_STOP_PLAYBACK, &CVirelmoView::OnStopPlayback, &CVirelmoView::OnUpdateStopPlayback},
    {ID_UPPER_LEVEL_UP, &CVirelmoView::OnUpperLevelUp},
    {ID_UPPER_LEVEL_DOWN, &CVirelmoView::OnUpperLevelDown},
    {ID_LOWER_LEVEL_UP, &CVirelmoView::OnLowerLevelUp},
    {ID_LOWER_LEVEL_DOWN, &CVirelmoView::OnLowerLevelDown},
    {ID_RESET_LEVELS, &CVirelmoView::OnResetLevels},
    {ID_SMALL_WINDOW, &CVirelmoView::OnSmallWindow, &CVirelmoView::OnUpdateSmallWindow},
    {ID_BACKGROUND_COLOUR, &CVirelmoView::OnBackgroundColour},
    {ID_VIEW_SONOGRAM, &CVirelmoView::OnViewSonogram, &CVirelmoView::OnUpdateViewSonogram},
    {ID_VIEW_BONFIRE, &CVirelmoView::OnViewBonfire, &CVirelmoView::OnUpdateViewBonfire},
    {ID_VIEW_BONFIRE_SONOGRAM, &CVirelmoView::OnViewBonfireSonogram,
     &CVirelmoView::OnUpdateViewBonfireSonogram},
    {ID_VIEW_SMALL_BONFIRE, &CVirelmoView::OnViewSmallBonfire,
     &CVirelmoView::OnUpdateViewSmallBonfire},
    {ID_VIEW_SMALL_BONFIRE_TEXTILE, &CVirelmoView::OnViewSmallBonfireTextile,
     &CVirelmoView::OnUpdateViewSmallBonfireTextile},
    {ID_VIEW_ROLLING_WAVES, &CVirelmoView::OnViewRollingWaves,
     &CVirelmoView::OnUpdateViewRollingWaves},
    {ID_VIEW_FENCES, &CVirelmoView::OnViewFences, &CVirelmoView::OnUpdateViewFences},
    {ID_VIEW_BETWEEN_SONOGRAMS, &CVirelmoView::OnViewBetweenSonograms,
     &CVirelmoView::OnUpdateViewBetweenSonograms},
    {ID_VIEW_RANDOM, &CVirelmoView::OnViewRandom, &CVirelmoView::OnUpdateViewRandom},
    {ID_PAUSE, &CVirelmoView::OnPause, &CVirelmoView::OnUpdatePause},
    {ID_SEEK_BACK, &CVirelmoView::OnSeekBack, &CVirelmoView::OnUpdateSeek},
    {ID_SEEK_FORWARD, &CVirelmoView::OnSeekForward, &CVirelmoView::OnUpdateSeek},
    {ID_SEEK_BACK_MINUTE, &CVirelmoView::OnSeekBackMinute, &CVirelmoView::OnUpdateSeek},
    {ID_SEEK_FORWARD_MINUTE, &CVirelmoView::OnSeekForwardMinute, &CVirelmoView::OnUpdateSeek},
    {ID_SEEK_START, &CVirelmoView::OnSeekStart, &CVirelmoView::OnUpdateSeek},
    {ID_VOLUME_UP, &CVirelmoView::OnVolumeUp},
    {ID_VOLUME_DOWN, &CVirelmoView::OnVolumeDown},
    {ID_PICTURE_EARLIER, &CVirelmoView::OnPictureEarlier},
    {ID_PICTURE_LATER, &CVirelmoView::OnPictureLater},
};

const CViewCommands s_commands(s_commandEntries);

} // namespace

// Returns whether the number belongs to this view, not whether its handler ran: ID_PAUSE with no
// device open is disabled by OnUpdatePause, so OnPause is skipped, yet the result is true.
bool CVirelmoView::OnCmdMsg(UINT nID)
{
    if (!s_commands.Handles(nID))
        return false;
    // A command its update handler disables does not run, as when its menu item is greyed.
    CRecordingCmdUI state(nID);
    // The return value is ignored; only the recorded m_bEnabled decides. Handlers that set just a
    // check mark, such as OnUpdateViewSonogram, leave it as the recorder started it.
    OnUpdateCmdMsg(nID, &state);
    if (state.m_bEnabled)
        s_commands.Run(this, nID);
    return true;
}

// Also called by OnCmdMsg before a command runs, so an update handler should only report state
// through pCmdUI and not change the playback or the view.
bool CVirelmoView::OnUpdateCmdMsg(UINT nID, CCmdUI* pCmdUI)
{
    return s_commands.Update(this, nID, pCmdUI);
}

// Looks the number up without running anything, so a command that is currently disabled still
// counts as having a handler.
bool CVirelmoView::HasCommandHandler(UINT nID)
{
    return s_commands.Handles(nID);
}
