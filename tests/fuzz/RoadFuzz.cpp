// libFuzzer target for the road of one frame: the input is decoded as an MPEG audio file and,
// after every frame, the view analyses the decoder's spectral lines and paints once in every
// drawing mode onto a surface of a size the input chooses, while level commands, the small
// window and the choice of mode by sound event follow commands taken from the input.
//
// Input layout: six bytes of settings, then the file, then the command bytes (their count is
// one of the settings), one per frame, used in turn.
//   0..1  surface width  - 1 (mod 1300): 1 .. 1300 pixels
//   2..3  surface height - 1 (mod 700):  1 .. 700 pixels
//   4     bits 0..2 background colour (one of eight, black among them); bit 3 the small window;
//         bit 4 the choice of mode by sound event; bit 5 odd values written into the lines
//   5     number of command bytes at the end of the input
// A command byte: bits 0..2 a level command (none, upper up, upper down, lower up, lower down,
// reset, small window on or off, mode by sound event on or off); bits 3..5 with the frame number
// the line for the odd value; bits 6..7 which odd value.
#include "FuzzInputFile.h"
#include "decoder/MpegAudioDecoder.h"
#include "framework/Document.h"
#include "platform/Gdi.h"
#include "view/VirelmoView.h"

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <unistd.h>

namespace {

constexpr size_t SETTINGS_BYTES = 6;
constexpr int MAX_WIDTH = 1300;
constexpr int MAX_HEIGHT = 700;
constexpr int MAX_FRAMES = 400;

constexpr COLORREF BACKGROUNDS[8] = {0x000000, 0x400000, 0x004000, 0x000040,
                                     0xFFFFFF, 0x808080, 0x0000FF, 0x123456};

// Values no decoded frame should hold, written into the lines to show that the picture's
// arithmetic copes with them anyway.
constexpr double ODD_VALUES[4] = {std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(), 1e300, 4.9e-324};

// The application lives until the process ends: destroying it among the other statics at exit
// would outlive what it uses.
void StartQt()
{
    static QApplication* s_pApp = nullptr;
    if (s_pApp)
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int s_argc = 1;
    static char s_name[] = "virelmo-road-fuzz";
    static char* s_argv[] = {s_name, nullptr};
    s_pApp = new QApplication(s_argc, s_argv);
}

// The one view of the run, brought back for every input to the state a new view has after its
// initial update: building a view builds a decoder, whose tables cost more than most inputs.
CVirelmoView& FreshView(int nWidth, int nHeight)
{
    static CDocument s_document;
    static CVirelmoView* s_pView = nullptr;
    if (!s_pView) {
        s_pView = new CVirelmoView;
        s_pView->SetDocument(&s_document);
    }
    CVirelmoView& view = *s_pView;
    view.m_decoder.ResetStreamState();
    CVirelmoView::s_dEventThreshold = 1.0;
    view.m_bFileChosen = 0;
    for (int ch = 0; ch < 2; ++ch) {
        view.m_dTotalLevel[ch] = -1000.0;
        view.m_dPrevTotalLevel[ch] = -1000.0;
        for (int band = 0; band < 3; ++band) {
            view.m_dBandLevel[band][ch] = -100.0;
            view.m_dColourVector[band][ch] = 0.0;
            view.m_dBandRise[band][ch] = 0.0;
        }
    }
    view.m_nViewMode = VIEW_BONFIRE_SONOGRAM;
    view.m_nSmallWidth = 98;
    view.m_nSmallHeight = 65;
    view.resize(nWidth, nHeight);
    view.OnInitialUpdate();
    view.OnResetLevels();
    return view;
}

int Setting(const uint8_t* pData, int nAt)
{
    return (pData[nAt] << 8) | pData[nAt + 1];
}

void RunCommand(CVirelmoView& view, int nCommand)
{
    switch (nCommand & 7) {
    case 1:
        view.OnUpperLevelUp();
        break;
    case 2:
        view.OnUpperLevelDown();
        break;
    case 3:
        view.OnLowerLevelUp();
        break;
    case 4:
        view.OnLowerLevelDown();
        break;
    case 5:
        view.OnResetLevels();
        break;
    case 6:
        view.OnSmallWindow();
        break;
    case 7:
        view.OnViewRandom();
        break;
    default:
        break;
    }
}

// One paint in every drawing mode, each chosen by its command as the user would.
void PaintEveryMode(CVirelmoView& view, QImage& surface)
{
    void (CVirelmoView::*const modes[])() = {
        &CVirelmoView::OnViewSonogram,        &CVirelmoView::OnViewBonfireSonogram,
        &CVirelmoView::OnViewBonfire,         &CVirelmoView::OnViewSmallBonfire,
        &CVirelmoView::OnViewRollingWaves,    &CVirelmoView::OnViewFences,
        &CVirelmoView::OnViewBetweenSonograms};
    for (auto fnMode : modes) {
        (view.*fnMode)();
        CDC dc(&surface);
        view.OnDraw(&dc);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < SETTINGS_BYTES)
        return 0;
    StartQt();
    const int nWidth = 1 + Setting(pData, 0) % MAX_WIDTH;
    const int nHeight = 1 + Setting(pData, 2) % MAX_HEIGHT;
    const int nFlags = pData[4];
    const size_t nCommands = std::min<size_t>(pData[5], nSize - SETTINGS_BYTES);
    const uint8_t* pFile = pData + SETTINGS_BYTES;
    const size_t nFileBytes = nSize - SETTINGS_BYTES - nCommands;
    const uint8_t* pCommands = pFile + nFileBytes;

    const std::string& strPath = WriteFuzzInput(pFile, nFileBytes);
    CVirelmoView& view = FreshView(nWidth, nHeight);
    view.m_crBackground = BACKGROUNDS[nFlags & 7];
    view.m_bSmallWindow = (nFlags & 8) != 0;
    view.m_bRandomView = (nFlags & 16) != 0;
    // The surface is kept while inputs ask for the same size (mutations mostly keep it): a new
    // one for every input had the kernel map and clear up to 3.6 MB each time.
    static QImage s_surface;
    if (s_surface.width() != nWidth || s_surface.height() != nHeight)
        s_surface = QImage(nWidth, nHeight, QImage::Format_RGB32);
    QImage& surface = s_surface;
    surface.fill(0);

    CMpegAudioDecoder& decoder = view.m_decoder;
    if (!decoder.Open(strPath))
        return 0;
    for (int nFrame = 0; nFrame < MAX_FRAMES; ++nFrame) {
        const int nResult = decoder.DecodeFrame();
        if (nResult == CMpegAudioDecoder::FRAME_INPUT_ENDED)
            break;
        if (nResult == CMpegAudioDecoder::FRAME_DECODED &&
            (decoder.m_nSamples < 0 || decoder.m_nSamples > 1152))
            __builtin_trap();
        if (nCommands > 0) {
            const int nCommand = pCommands[nFrame % nCommands];
            RunCommand(view, nCommand);
            if (nFlags & 32) {
                const int nLine = (((nCommand >> 3) & 7) * 72 + nFrame) % SPECTRUM_LINES;
                const double dValue = ODD_VALUES[nCommand >> 6];
                decoder.m_dSpectrum[nFrame & 1][(nFrame >> 1) & 1][nLine] = dValue;
            }
        }
        PaintEveryMode(view, surface);
        if (decoder.m_nStreamEnd)
            break;
    }
    decoder.Close();
    return 0;
}
