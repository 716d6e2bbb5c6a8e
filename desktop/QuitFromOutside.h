// Ending the program from outside its window (SIGINT, SIGTERM, the desktop's Quit) as its Exit
// command does: the main window closes, which finishes the outputs and removes temporary files.
//
// A box or dialog open at that moment runs an event loop of its own under the command that
// opened it; closing the window from inside that loop would leave the program waiting on the
// box, with no person to answer it at a logout. So the boxes open are dismissed first, as if
// cancelled, and the window closes once their loops have returned.
#pragma once

class QWidget;

// Dismisses the modal boxes and dialogs open, then closes pWindow. Returns at once: the work is
// done from the event loop, a box per turn (a command may open another box once one returns),
// and at most MAX_BOXES_DISMISSED boxes before the window closes all the same.
void CloseDismissingBoxes(QWidget* pWindow);

constexpr int MAX_BOXES_DISMISSED = 50;
