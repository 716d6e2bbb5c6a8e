// How a window that shows the earlier state of a picture comes to show its new state, worked out
// from the record of what one series of drawing calls changed (CDrawDamage): a few moves of what
// the window already shows, each within a rectangle, and the rectangles to draw again from the
// picture. Moves carry only pixels that nothing drew over, and no rectangle drawn again lies
// where a move puts pixels, so a window system that keeps moved pixels on its side (as X does)
// never has to hand them back before they are drawn over.
#pragma once

#include "platform/DrawDamage.h"

struct SWindowUpdatePlan
{
    static constexpr int MAX_MOVES = 4;
    static constexpr int MAX_REPAINTS = CDrawDamage::MAX_RECTS;

    // The pixels inside the rectangle move by (dx, dy); those that would leave it are dropped,
    // and the strip the move uncovers lies among the repaints.
    struct SMove
    {
        int dx;
        int dy;
        int left;
        int top;
        int right;
        int bottom;
    };

    int nMoves = 0;
    SMove moves[MAX_MOVES];
    int nRepaints = 0;
    int repaints[MAX_REPAINTS][4]; // left, top, right, bottom (exclusive)
    long long nMovedPixels = 0;    // pixels the moves carry
    long long nRepaintPixels = 0;  // pixels drawn again

    // Works out the update for damage. False when the record cannot say what changed (the
    // whole picture must be drawn again); an unchanged picture gives an empty update.
    bool Plan(const CDrawDamage& damage);
};
