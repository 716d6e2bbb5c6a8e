// virelmo-screenshot OUT.png [virelmo options]: runs the player with the given options as if
// --exit-when-done were given, and saves a picture of the whole main window to OUT.png when
// the run is complete. Used to make the screenshot in the documentation.
#include "app/MainFrm.h"
#include "app/VirelmoApp.h"
#include "desktop/VirelmoMain.h"

#include <QCoreApplication>
#include <QPixmap>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2 || std::strncmp(argv[1], "-", 1) == 0) {
        std::fprintf(stderr, "usage: virelmo-screenshot OUT.png [virelmo options]\n");
        return 2;
    }
    const QString strOut = QString::fromLocal8Bit(argv[1]);
    std::vector<char*> args{argv[0]};
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    int nArgs = static_cast<int>(args.size());
    args.push_back(nullptr);

    bool bSaved = false;
    const int nResult = RunVirelmo(
        nArgs, args.data(),
        [&](CVirelmoApp& app) {
            if (CMainFrame* pFrame = app.GetMainWnd()) {
                pFrame->OnIdleUpdateCmdUI(); // buttons as they stand now, not 200 ms ago
                bSaved = pFrame->grab().save(strOut, "PNG");
            }
        },
        true);
    if (!bSaved) {
        std::fprintf(stderr, "virelmo-screenshot: no screenshot was saved to %s\n", argv[1]);
        return 3;
    }
    return nResult == 1 ? 0 : nResult; // nothing to play is fine for a screenshot
}
