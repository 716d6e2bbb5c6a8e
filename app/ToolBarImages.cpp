// The toolbar's button images. Each is 15 rows of 16 characters; a character is one pixel:
// '.' is transparent (the button face shows through), the others name palette colours.
#include "app/ToolBarImages.h"

#include <QPixmap>

namespace {

// The sixteen colours, by the character that stands for them.
QRgb PaletteColour(char c)
{
    switch (c) {
    case 'k':
        return qRgb(0, 0, 0); // black
    case 'R':
        return qRgb(128, 0, 0); // dark red
    case 'G':
        return qRgb(0, 128, 0); // dark green
    case 'Y':
        return qRgb(128, 128, 0); // olive
    case 'B':
        return qRgb(0, 0, 128); // navy
    case 'M':
        return qRgb(128, 0, 128); // purple
    case 'C':
        return qRgb(0, 128, 128); // teal
    case 'S':
        return qRgb(128, 128, 128); // grey
    case 's':
        return qRgb(192, 192, 192); // silver
    case 'r':
        return qRgb(255, 0, 0); // red
    case 'g':
        return qRgb(0, 255, 0); // green
    case 'y':
        return qRgb(255, 255, 0); // yellow
    case 'b':
        return qRgb(0, 0, 255); // blue
    case 'm':
        return qRgb(255, 0, 255); // magenta
    case 'c':
        return qRgb(0, 255, 255); // cyan
    case 'w':
        return qRgb(255, 255, 255); // white
    default:
        return qRgba(0, 0, 0, 0); // '.': transparent
    }
}

using Picture = const char* const[TOOLBAR_IMAGE_HEIGHT];

// Button images in toolbar order.
const Picture s_images[TOOLBAR_IMAGE_COUNT] = {
    {// Open an MP3 file: a folder with a note.
     "..........kkk...", "..........k.kk..", "..........k...k.", "..........k.....",
     "........kkk.....", ".kkkk..kkkk.....", "kYYYYk..kk......", "kYYYYYkkkkkkkk..",
     "kYYYYYYYYYYYYk..", "kYYYkkkkkkkkkkkk", "kYYkyyyyyyyyyyk.", "kYkyyyyyyyyyyk..",
     "kkyyyyyyyyyyk...", "kkkkkkkkkkkkk...", "................"},
    {// Play: a green triangle pointing right.
     "................", "................", "....kk..........", "....kgkk........",
     "....kgggkk......", "....kgggggkk....", "....kgggggggkk..", "....kggggggggk..",
     "....kgggggggkk..", "....kgggggkk....", "....kgggkk......", "....kgkk........",
     "....kk..........", "................", "................"},
    {// Stop: a red square.
     "................", "................", "...kkkkkkkkkk...", "...krrrrrrrrk...",
     "...krrrrrrrrk...", "...krrrrrrrrk...", "...krrrrrrrrk...", "...krrrrrrrrk...",
     "...krrrrrrrrk...", "...krrrrrrrrk...", "...krrrrrrrrk...", "...kkkkkkkkkk...",
     "................", "................", "................"},
    {// Pause: two navy bars.
     "................", "................", "...kkkk..kkkk...", "...kBBk..kBBk...",
     "...kBBk..kBBk...", "...kBBk..kBBk...", "...kBBk..kBBk...", "...kBBk..kBBk...",
     "...kBBk..kBBk...", "...kBBk..kBBk...", "...kBBk..kBBk...", "...kkkk..kkkk...",
     "................", "................", "................"},
    {// Upper level up: the upper line marked, a green arrow up.
     "................", ".kkkkkkkkkkkkkk.", "................", ".......kk.......",
     "......kggk......", ".....kggggk.....", "....kggggggk....", "...kkkggggkkk...",
     ".....kggggk.....", ".....kggggk.....", ".....kggggk.....", ".....kkkkkk.....",
     "................", ".S.S.S.S.S.S.S..", "................"},
    {// Upper level down: the upper line marked, a red arrow down.
     "................", ".kkkkkkkkkkkkkk.", "................", ".....kkkkkk.....",
     ".....krrrrk.....", ".....krrrrk.....", ".....krrrrk.....", "...kkkrrrrkkk...",
     "....krrrrrrk....", ".....krrrrk.....", "......krrk......", ".......kk.......",
     "................", ".S.S.S.S.S.S.S..", "................"},
    {// Lower level up: the lower line marked, a green arrow up.
     "................", ".S.S.S.S.S.S.S..", "................", ".......kk.......",
     "......kggk......", ".....kggggk.....", "....kggggggk....", "...kkkggggkkk...",
     ".....kggggk.....", ".....kggggk.....", ".....kggggk.....", ".....kkkkkk.....",
     "................", ".kkkkkkkkkkkkkk.", "................"},
    {// Lower level down: the lower line marked, a red arrow down.
     "................", ".S.S.S.S.S.S.S..", "................", ".....kkkkkk.....",
     ".....krrrrk.....", ".....krrrrk.....", ".....krrrrk.....", "...kkkrrrrkkk...",
     "....krrrrrrk....", ".....krrrrk.....", "......krrk......", ".......kk.......",
     "................", ".kkkkkkkkkkkkkk.", "................"},
    {// Reset the levels: a turning arrow.
     "................", "......BBBB......", "....BB....BB.B..", "...B........BB..",
     "..B........BBB..", "..B.............", ".B..............", ".B..............",
     ".B..............", "..B.........B...", "..B.........B...", "...B.......B....",
     "....BB...BB.....", "......BBB.......", "................"},
    {// Small window: a window whose picture fills only its top left corner.
     "................", ".kkkkkkkkkkkkkk.", ".kBBBBBBBBBBBBk.", ".kkkkkkkkkkkkkk.",
     ".kwwwwwwwwwwwwk.", ".kwrryrrwwwwwwk.", ".kwryyyrwwwwwwk.", ".kwrrrrrwwwwwwk.",
     ".kwwwwwwwwwwwwk.", ".kwwwwwwwwwwwwk.", ".kwwwwwwwwwwwwk.", ".kwwwwwwwwwwwwk.",
     ".kkkkkkkkkkkkkk.", "................", "................"},
    {// Background colour: four colour swatches.
     "................", ".kkkkkk..kkkkkk.", ".krrrrk..kggggk.", ".krrrrk..kggggk.",
     ".krrrrk..kggggk.", ".krrrrk..kggggk.", ".kkkkkk..kkkkkk.", "................",
     ".kkkkkk..kkkkkk.", ".kbbbbk..kyyyyk.", ".kbbbbk..kyyyyk.", ".kbbbbk..kyyyyk.",
     ".kbbbbk..kyyyyk.", ".kkkkkk..kkkkkk.", "................"},
    {// Stereo sonogram: colour lines mirrored about the centre.
     "................", ".kkkkkkkkkkkkkk.", ".kBBbcyrrycbBBk.", ".kBbcyrRRrycbBk.",
     ".kBBbcgyygcbBBk.", ".kBbbcyrrycbbBk.", ".kBBbgyRRygbBBk.", ".kBbcyrrrrycbBk.",
     ".kBBbcgyygcbBBk.", ".kBbbcyrrycbbBk.", ".kBBbcyRRycbBBk.", ".kBbcgyrrygcbBk.",
     ".kBBbcyyyycbBBk.", ".kkkkkkkkkkkkkk.", "................"},
    {// Bonfire: a flame.
     "................", ".......r........", "......rr........", "......rrr.......",
     ".....rrrr..r....", "..r..rryrr.rr...", "..rr.ryyyrrrr...", ".rrrrryyyyrrr...",
     ".rrryyyyyyyrrr..", ".rryyywwyyyyrr..", "..rryywwwyyyrr..", "..rryywwwwyyr...",
     "...rryywwyyrr...", "....RRRRRRRR....", "................"},
    {// Bonfire with sonogram: a flame over colour lines.
     "......r.........", ".....rr...r.....", ".....rrr.rr.....", "..r.rryrrrr.r...",
     "..rrryyyrryrr...", ".rrryyyyyyyrr...", ".rryywwwwyyyrr..", "..rryywwyyyrr...",
     "...RRRRRRRRRR...", "................", ".BbcyrrRRrrycbB.", ".bcgyrRRRRrygcb.",
     ".BbcyrrRRrrycbB.", ".bcgyyrrrryygcb.", "................"},
    {// Small bonfire: a small flame.
     "................", "................", "................", "................",
     "................", "................", ".......r........", "......rr..r.....",
     "......rrrrr.....", ".....rryyrrr....", ".....ryyyyrr....", ".....ryywyyr....",
     "......ryyyr.....", ".....RRRRRRR....", "................"},
    {// Between fences: colour posts between two fences.
     ".k............k.", "kYk..........kYk", "kYk..........kYk", "kYk....g.....kYk",
     "kYk....g.....kYk", "kYk.r..g..b..kYk", "kYk.r..g..b..kYk", "kYk.r.yg..b..kYk",
     "kYk.r.yg.cb..kYk", "kYk.r.yg.cb..kYk", "kYk.r.yg.cbm.kYk", "kYk.r.yg.cbm.kYk",
     "kYk.r.yg.cbm.kYk", "kkkkkkkkkkkkkkkk", "................"},
    {// Between sonograms: two sonograms growing out of the centre.
     "................", ".kkkkkk..kkkkkk.", ".kBbcyk..kycbBk.", ".kbcyrk..krycbk.",
     ".kBbgyk..kygbBk.", ".kbcyrk..krycbk.", ".kBbcrk..krcbBk.", ".kbgyyk..kyygbk.",
     ".kBbcyk..kycbBk.", ".kbcyrk..krycbk.", ".kBbgyk..kygbBk.", ".kbcyrk..krycbk.",
     ".kBbcyk..kycbBk.", ".kkkkkk..kkkkkk.", "................"},
    {// Rolling waves: three waves in the colours of the bands.
     "................", "................", ".rr....rr....rr.", "r..r..r..r..r..r",
     "....rr....rr....", "................", ".gg....gg....gg.", "g..g..g..g..g..g",
     "....gg....gg....", "................", ".bb....bb....bb.", "b..b..b..b..b..b",
     "....bb....bb....", "................", "................"},
    {// Random view selection: a die.
     ".kkkkkkkkkkkkkk.", ".kwwwwwwwwwwwwk.", ".kwrrwwwwwwrrwk.", ".kwrrwwwwwwrrwk.",
     ".kwwwwwwwwwwwwk.", ".kwwwwwwwwwwwwk.", ".kwwwwwrrwwwwwk.", ".kwwwwwrrwwwwwk.",
     ".kwwwwwwwwwwwwk.", ".kwwwwwwwwwwwwk.", ".kwrrwwwwwwrrwk.", ".kwrrwwwwwwrrwk.",
     ".kwwwwwwwwwwwwk.", ".kkkkkkkkkkkkkk.", "................"},
};

} // namespace

QImage ToolBarImage(int nImage)
{
    if (nImage < 0 || nImage >= TOOLBAR_IMAGE_COUNT)
        return QImage();
    QImage image(TOOLBAR_IMAGE_WIDTH, TOOLBAR_IMAGE_HEIGHT, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < TOOLBAR_IMAGE_HEIGHT; ++y) {
        const char* pszRow = s_images[nImage][y];
        for (int x = 0; x < TOOLBAR_IMAGE_WIDTH && pszRow[x] != '\0'; ++x)
            image.setPixel(x, y, PaletteColour(pszRow[x]));
    }
    return image;
}

QImage ToolBarBitmap()
{
    QImage strip(TOOLBAR_IMAGE_WIDTH * TOOLBAR_IMAGE_COUNT, TOOLBAR_IMAGE_HEIGHT,
                 QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    for (int n = 0; n < TOOLBAR_IMAGE_COUNT; ++n) {
        const QImage image = ToolBarImage(n);
        for (int y = 0; y < TOOLBAR_IMAGE_HEIGHT; ++y) {
            for (int x = 0; x < TOOLBAR_IMAGE_WIDTH; ++x)
                strip.setPixel(n * TOOLBAR_IMAGE_WIDTH + x, y, image.pixel(x, y));
        }
    }
    return strip;
}

QIcon ToolBarIcon(int nImage)
{
    const QImage image = ToolBarImage(nImage);
    QIcon icon;
    if (image.isNull())
        return icon;
    for (int nScale = 1; nScale <= 4; ++nScale) {
        QPixmap pixmap = QPixmap::fromImage(
            image.scaled(image.size() * nScale, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        pixmap.setDevicePixelRatio(nScale);
        icon.addPixmap(pixmap);
    }
    return icon;
}
