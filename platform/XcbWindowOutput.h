// Shows a picture in an X window by speaking to the X server over Qt's own connection: it moves
// what the window already shows within the window and sends the rest of what changed, small
// rectangles through the socket and large ones through shared memory: straight from the picture
// where the picture was made by the output (NewSharedPicture), else copied into segments.
//
// Qt's backing store would copy every paint into an image of its own, wait for the server before
// painting where it last sent pixels through shared memory, and move a scrolled picture twice on
// the server's side (in its pixmap, then into the window). Here a sonogram step is one move in
// the window and one row through the socket, with nothing to wait for.
//
// Moving pixels within a window carries only what is on screen: the output asks the server to
// report when something covers the window, and the caller shows steps another way meanwhile.
#pragma once

#include "platform/RingSurface.h"

#include <QAbstractNativeEventFilter>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct xcb_connection_t;

class CXcbWindowOutput : public QAbstractNativeEventFilter
{
public:
    // The output for the X window nWindow; null unless the application runs on X through xcb
    // and the window keeps its pixels as 32-bit words of 0xXXRRGGBB in this machine's byte
    // order (the layout of a QImage::Format_RGB32 picture).
    static std::unique_ptr<CXcbWindowOutput> Create(std::uintptr_t nWindow);
    // The X server the application speaks to offers shared memory (false off X).
    static bool ServerOffersSharedMemory();
    ~CXcbWindowOutput() override;
    CXcbWindowOutput(const CXcbWindowOutput&) = delete;
    CXcbWindowOutput& operator=(const CXcbWindowOutput&) = delete;

    std::uintptr_t Window() const { return m_nWindow; }
    // The server last reported the window viewable and covered by nothing; moves within it then
    // carry exactly what it shows.
    bool IsUnobscured() const { return m_bUnobscured; }
    // fnExposed runs for each rectangle of the window the server asks to be drawn again, just
    // before Qt handles the request (which shows what Qt's backing store holds).
    void SetExposeHandler(std::function<void(const QRect&)> fnExposed);

    // The pixels inside rc move by (dx, dy); those that would leave rc are dropped.
    void Move(const QRect& rc, int dx, int dy);
    // Shows the rectangle rc of the picture at the same place in the window.
    void Put(const CRingSurface& surface, const QRect& rc);
    // Shows the rectangles of the picture at the same places in the window. When one of them is
    // large enough to go through the shared picture, they all do: the reply that follows such a
    // put is asked for anyway, and a put from the picture costs the program neither a copy nor
    // a write of the pixels to the socket.
    void Put(const CRingSurface& surface, const QRect* pRects, int nRects);
    // Sends what was asked for to the server.
    void Flush();

    // A picture laid out as NewPictureImage lays it out, in a block the server maps as well:
    // large rectangles of it are put from where they lie, with no copy. The output keeps the
    // server's mapping of the newest such picture only; an older one still draws and shows, as
    // a plain picture. Null where the server cannot share memory with the program.
    QImage NewSharedPicture(const QSize& szPicture);
    // True while image is the newest shared picture's block.
    bool IsSharedPicture(const QImage& image) const;
    // Waits until the server has read every put from the shared picture (as a rule long done:
    // the reply that tells was asked for with the step's puts). The picture's pixels must not
    // change before, or the window could show some of the next step's.
    void WaitForPictureRead();

    bool nativeEventFilter(const QByteArray& eventType, void* pMessage, qintptr* pResult) override;

    // Rectangles up to this many bytes go through the socket; larger ones through shared memory
    // where the server offers it.
    static constexpr std::size_t MAX_SOCKET_PUT_BYTES = 16 * 1024;

private:
    CXcbWindowOutput(xcb_connection_t* pConnection, std::uint32_t nWindow, std::uint8_t nDepth);
    void PutThroughSocket(const CRingSurface& surface, const QRect& rc);
    void PutImageRows(const std::uint8_t* pRows, int nLeft, int nTop, int nWidth, int nRows);
    bool PutThroughSharedMemory(const CRingSurface& surface, const QRect& rc);
    bool PutFromSharedPicture(const CRingSurface& surface, const QRect& rc);
    // Makes a segment of nBytes that the server has attached (read only); false where it cannot.
    bool AttachSegment(std::size_t nBytes, std::uint32_t* pName, std::uint8_t** ppBytes);

    xcb_connection_t* m_pConnection;
    std::uint32_t m_nWindow;
    std::uint8_t m_nDepth;
    std::uint32_t m_nGc = 0;
    std::size_t m_nMaxRequestBytes = 0;
    bool m_bUnobscured = false;
    std::function<void(const QRect&)> m_fnExposed;
    // Rows of a rectangle narrower than the picture, packed for one request; kept between puts.
    std::vector<std::uint8_t> m_packed;

    // Shared segments, each a picture-sized image the server reads puts from, taken in turn by
    // the steps that use one. Before a segment is written again the server must be done with
    // the step that last used it; a reply asked for after every SHARED_SEGMENTS-th such step
    // tells, and has as a rule long arrived when it is needed (each reply wakes Qt's event
    // thread, which is why not every step asks for one).
    static constexpr int SHARED_SEGMENTS = 3;
    struct SSegment
    {
        std::uint32_t nName = 0; // the server's name for it, 0 while there is none
        std::uint8_t* pBytes = nullptr;
        std::size_t nBytes = 0;
        long long nLastStep = -1; // the last step that put from it
    };
    struct SReplyWait
    {
        long long nStep; // every put up to the end of this step comes before the reply
        unsigned int nSequence;
    };
    bool m_bSharedMemoryOffered = false;
    SSegment m_segments[SHARED_SEGMENTS];
    long long m_nSharedStep = 0;     // steps that used a segment so far
    bool m_bSharedPutInStep = false; // the step being sent uses segment m_nSharedStep % count
    long long m_nStepsRead = -1;     // the server is done with the puts of steps up to this one
    SReplyWait m_replies[SHARED_SEGMENTS + 1];
    int m_nReplies = 0; // replies asked for and not yet taken, oldest first
    bool EnsureSharedSegment(SSegment& segment, std::size_t nBytes);

    // The newest shared picture: the server's name for its block, and the block itself, which
    // the picture's image owns alone (it expires here when the image's last copy goes).
    struct SPictureBlock
    {
        std::uint8_t* pBytes = nullptr;
    };
    std::uint32_t m_nPictureName = 0;
    std::weak_ptr<SPictureBlock> m_pPicture;
    bool m_bPicturePutInStep = false; // the step being sent put from the picture
    bool m_bPictureReplyAsked = false;
    unsigned int m_nPictureReply = 0; // comes after every put from the picture so far
    void AskForReply(long long nStep);
    // Waits for the reply to the GetInputFocus request nSequence: the server has then done
    // everything sent before it.
    void TakeReply(unsigned int nSequence);
    void WaitForStepsRead(long long nStep);
    void ReleaseSharedSegments();
};
