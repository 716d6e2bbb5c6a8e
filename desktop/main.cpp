// Virelmo: a colour-music player for MPEG audio files.
#include "desktop/VirelmoMain.h"

int main(int argc, char** argv)
{
    return RunVirelmo(argc, argv);
}
