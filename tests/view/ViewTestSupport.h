// Helpers for the picture's tests: a view of a chosen client size with a document, a fixed
// screen, its own surface and direct paints, and fixed spectra.
#pragma once

#include "GoldenPicture.h"
#include "TestFiles.h"
#include "framework/Document.h"
#include "view/VirelmoView.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Every view test sees a 1920 x 1080 screen (so the colour history holds 960 columns) and
// starts with the program-wide event threshold at 1 dB.
class CViewTestBase : public testing::Test
{
protected:
    void SetUp() override
    {
        SetScreenSizeOverride(1920, 1080);
        CVirelmoView::s_dEventThreshold = 1.0;
    }
    void TearDown() override { SetScreenSizeOverride(0, 0); }
};

// A hidden view of nWidth x nHeight client pixels, attached to an empty document, after its
// initial update and a reset (as when the window is first shown and sized), painting into its
// own surface that starts in the background colour.
class CTestView
{
public:
    CTestView(int nWidth, int nHeight) : m_pView(std::make_unique<CVirelmoView>())
    {
        m_pView->resize(nWidth, nHeight);
        m_pView->SetDocument(&m_document);
        m_pView->OnInitialUpdate();
        m_pView->OnResetLevels();
        m_surface.Reset(QImage(nWidth, nHeight, QImage::Format_RGB32));
        Fill(m_pView->m_crBackground);
    }

    CVirelmoView& View() { return *m_pView; }
    CVirelmoView* operator->() { return m_pView.get(); }
    // The picture with its rows in order (the paints keep them as a ring, as the view does).
    QImage& Surface()
    {
        m_surface.Straighten();
        return m_surface.Image();
    }

    void Fill(COLORREF cr) { Surface().fill(PixelFromColorRef(cr)); }

    // One paint on a fresh DC, as the widget's paint event does.
    void Paint()
    {
        CDC dc(&m_surface);
        m_pView->OnDraw(&dc);
    }

    COLORREF Pixel(int x, int y) { return ColorRefFromPixel(Surface().pixel(x, y)); }

    // Lines as the decoder leaves them for a frame of nGranules x nChannels.
    void SetSpectrum(int nGranules, int nChannels, double (*fnLine)(int gr, int ch, int i))
    {
        CMpegAudioDecoder& dec = m_pView->m_decoder;
        for (int gr = 0; gr < 2; ++gr)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < SPECTRUM_LINES; ++i)
                    dec.m_dSpectrum[gr][ch][i] = fnLine(gr, ch, i);
        dec.m_nSpectrumGranules = nGranules;
        dec.m_nSpectrumChannels = nChannels;
    }

    void SetAllLines(double dValue, int nGranules = 2, int nChannels = 2)
    {
        CMpegAudioDecoder& dec = m_pView->m_decoder;
        for (auto& granule : dec.m_dSpectrum)
            for (auto& channel : granule)
                for (double& x : channel)
                    x = dValue;
        dec.m_nSpectrumGranules = nGranules;
        dec.m_nSpectrumChannels = nChannels;
    }

private:
    CDocument m_document; // the view paints only when it has one; it never looks inside
    std::unique_ptr<CVirelmoView> m_pView;
    CRingSurface m_surface;
};
