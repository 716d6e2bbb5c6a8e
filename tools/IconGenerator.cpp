// virelmo-icons DIR NAME: writes the application icon as DIR/NAME.svg (scalable) and
// DIR/NAME.png (48 x 48 pixels), for installation into the icon theme.
#include "app/AppIcon.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

// Makes the folder, then writes the SVG and the PNG in turn, stopping at the first failure; an SVG
// already written stays when the PNG fails.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: virelmo-icons DIR NAME\n");
        return 2;
    }
    // Must precede the application object, whose constructor picks the platform plugin; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const QString strName = QString::fromLocal8Bit(argv[2]);
    // Also succeeds when the folder already exists.
    if (!QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "virelmo-icons: cannot make the folder %s\n", argv[1]);
        return 1;
    }

    QFile svg(dir.filePath(strName + QStringLiteral(".svg")));
    // The flush brings errors in buffered data out here, while they can still change the exit
    // status.
    if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        svg.write(AppIconSvg().toUtf8()) < 0 || !svg.flush()) {
        std::fprintf(stderr, "virelmo-icons: cannot write %s\n", qPrintable(svg.fileName()));
        return 1;
    }
    const QString strPng = dir.filePath(strName + QStringLiteral(".png"));
    if (!AppIconImage(48).save(strPng, "PNG")) {
        std::fprintf(stderr, "virelmo-icons: cannot write %s\n", qPrintable(strPng));
        return 1;
    }
    return 0;
}
