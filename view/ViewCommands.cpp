// The view's message map: each command id to its handler, and to its update handler.
#include "Resource.h"
#include "VirelmoView.h"

namespace {

// Pairs a command id with the view method that carries it out; the method is stored as a member
// pointer, so it needs a view object to be called on.
struct SCommandEntry
{
    UINT nID;
    void (CVirelmoView::*pfnHandler)();
};

struct SUpdateEntry
{
    UINT nID;
    void (CVirelmoView::*pfnUpdate)(CCmdUI*);
};

// A command runs through OnCmdMsg only if it has a row here. The search takes the first match, so
// a second row with the same id would never be reached.
const SCommandEntry s_commandMap[] = {
    {ID_OPEN_MP3, &CVirelmoView::OnOpenMp3File},
    {ID_STOP_PLAYBACK, &CVirelmoView::OnStopPlayback},
    {ID_UPPER_LEVEL_UP, &CVirelmoView::OnUpperLevelUp},
    {ID_UPPER_LEVEL_DOWN, &CVirelmoView::OnUpperLevelDown},
    {ID_LOWER_LEVEL_UP, &CVirelmoView::OnLowerLevelUp},
    {ID_LOWER_LEVEL_DOWN, &CVirelmoView::OnLowerLevelDown},
    {ID_RESET_LEVELS, &CVirelmoView::OnResetLevels},
    {ID_SMALL_WINDOW, &CVirelmoView::OnSmallWindow},
    {ID_BACKGROUND_COLOUR, &CVirelmoView::OnBackgroundColour},
    {ID_VIEW_SONOGRAM, &CVirelmoView::OnViewSonogram},
    {ID_VIEW_BONFIRE, &CVirelmoView::OnViewBonfire},
    {ID_VIEW_BONFIRE_SONOGRAM, &CVirelmoView::OnViewBonfireSonogram},
    {ID_VIEW_SMALL_BONFIRE, &CVirelmoView::OnViewSmallBonfire},
    {ID_VIEW_SMALL_BONFIRE_TEXTILE, &CVirelmoView::OnViewSmallBonfireTextile},
    {ID_VIEW_ROLLING_WAVES, &CVirelmoView::OnViewRollingWaves},
    {ID_VIEW_FENCES, &CVirelmoView::OnViewFences},
    {ID_VIEW_BETWEEN_SONOGRAMS, &CVirelmoView::OnViewBetweenSonograms},
    {ID_VIEW_RANDOM, &CVirelmoView::OnViewRandom},
    {ID_PAUSE, &CVirelmoView::OnPause},
    {ID_SEEK_BACK, &CVirelmoView::OnSeekBack},
    {ID_SEEK_FORWARD, &CVirelmoView::OnSeekForward},
    {ID_SEEK_BACK_MINUTE, &CVirelmoView::OnSeekBackMinute},
    {ID_SEEK_FORWARD_MINUTE, &CVirelmoView::OnSeekForwardMinute},
    {ID_SEEK_START, &CVirelmoView::OnSeekStart},
    {ID_VOLUME_UP, &CVirelmoView::OnVolumeUp},
    {ID_VOLUME_DOWN, &CVirelmoView::OnVolumeDown},
};

// Commands such as ID_OPEN_MP3 and ID_VOLUME_UP have no row here, so nothing in this table can
// disable them. The five seek commands share OnUpdateSeek and are therefore enabled or disabled
// together by CanSeek.
const SUpdateEntry s_updateMap[] = {
    {ID_STOP_PLAYBACK, &CVirelmoView::OnUpdateStopPlayback},
    {ID_SMALL_WINDOW, &CVirelmoView::OnUpdateSmallWindow},
    {ID_VIEW_SONOGRAM, &CVirelmoView::OnUpdateViewSonogram},
    {ID_VIEW_BONFIRE, &CVirelmoView::OnUpdateViewBonfire},
    {ID_VIEW_BONFIRE_SONOGRAM, &CVirelmoView::OnUpdateViewBonfireSonogram},
    {ID_VIEW_SMALL_BONFIRE, &CVirelmoView::OnUpdateViewSmallBonfire},
    {ID_VIEW_SMALL_BONFIRE_TEXTILE, &CVirelmoView::OnUpdateViewSmallBonfireTextile},
    {ID_VIEW_ROLLING_WAVES, &CVirelmoView::OnUpdateViewRollingWaves},
    {ID_VIEW_FENCES, &CVirelmoView::OnUpdateViewFences},
    {ID_VIEW_BETWEEN_SONOGRAMS, &CVirelmoView::OnUpdateViewBetweenSonograms},
    {ID_VIEW_RANDOM, &CVirelmoView::OnUpdateViewRandom},
    {ID_PAUSE, &CVirelmoView::OnUpdatePause},
    {ID_SEEK_BACK, &CVirelmoView::OnUpdateSeek},
    {ID_SEEK_FORWARD, &CVirelmoView::OnUpdateSeek},
    {ID_SEEK_BACK_MINUTE, &CVirelmoView::OnUpdateSeek},
    {ID_SEEK_FORWARD_MINUTE, &CVirelmoView::OnUpdateSeek},
    {ID_SEEK_START, &CVirelmoView::OnUpdateSeek},
};

// Returns a pointer into the constant table, which the caller must not free, or null for an id
// without a row.
const SCommandEntry* FindCommand(UINT nID)
{
    for (const SCommandEntry& entry : s_commandMap) {
        if (entry.nID == nID)
            return &entry;
    }
    return nullptr;
}

const SUpdateEntry* FindUpdate(UINT nID)
{
    for (const SUpdateEntry& entry : s_updateMap) {
        if (entry.nID == nID)
            return &entry;
    }
    return nullptr;
}

} // namespace

// True means the id has a command row, not that its handler ran: a disabled command also returns
// true.
bool CVirelmoView::OnCmdMsg(UINT nID)
{
    const SCommandEntry* pEntry = FindCommand(nID);
    if (!pEntry)
        return false;
    // A command its update handler disables does not run, as when its menu item is greyed.
    CRecordingCmdUI state(nID);
    // The result is ignored because a command without an update row is normal; its state then
    // stays as constructed. With nothing playing, ID_PAUSE reaches OnUpdatePause, which passes
    // false to Enable, so OnPause is skipped.
    OnUpdateCmdMsg(nID, &state);
    if (state.m_bEnabled)
        (this->*pEntry->pfnHandler)();
    return true;
}

// Serves OnCmdMsg as well as outside callers. An id without a row returns false and leaves pCmdUI
// untouched; otherwise pCmdUI must not be null, since the handlers call through it.
bool CVirelmoView::OnUpdateCmdMsg(UINT nID, CCmdUI* pCmdUI)
{
    const SUpdateEntry* pEntry = FindUpdate(nID);
    if (!pEntry)
        return false;
    (this->*pEntry->pfnUpdate)(pCmdUI);
    return true;
}

// Looks at the command table alone, so a command that is disabled at the moment still counts, as
// does ID_VIEW_SMALL_BONFIRE_TEXTILE, whose handler is empty.
bool CVirelmoView::HasCommandHandler(UINT nID)
{
    return FindCommand(nID) != nullptr;
}
