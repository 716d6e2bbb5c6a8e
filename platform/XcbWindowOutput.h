// Shows a picture in an X window by speaking to the X server over Qt's own connection: it moves
// what the window already shows within the window and sends the rest of what changed, small
// rectangles through the socket and large ones through a shared memory segment.
//
// Qt's backing store would copy every paint into an image of its own, wait for the server before
// painting where it last sent pixels through shared memory, and move a scrolled picture twice on
// the server's side (in its pixmap, then into the window). Here a sonogram step is one move in
// the window and one row through the socket, with nothing to wait for.
//
// Moving pixels within a window carries only what is on screen: the output asks the server to
// report when something covers the window, and the caller shows steps another way meanwhile.
#pragma once

#include "RingSurface.h"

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
    // Sends what was asked for to the server.
    void Flush();

    bool nativeEventFilter(const QByteArray& eventType, void* pMessage, qintptr* pResult) override;

    // Rectangles up to this many bytes go through the socket; larger ones through shared memory
    // where the server offers it.
    static constexpr std::size_t MAX_SOCKET_PUT_BYTES = 64 * 1024;

private:
    CXcbWindowOutput(xcb_connection_t* pConnection, std::uint32_t nWindow, std::uint8_t nDepth);
    void PutThroughSocket(const CRingSurface& surface, const QRect& rc);
    void PutImageRows(const std::uint8_t* pRows, int nLeft, int nTop, int nWidth, int nRows);
    bool PutThroughSharedMemory(const CRingSurface& surface, const QRect& rc);
    bool EnsureSharedSegment(std::size_t nBytes);
    void ReleaseSharedSegment();
    void WaitForSharedPut();

    xcb_connection_t* m_pConnection;
    std::uint32_t m_nWindow;
    std::uint8_t m_nDepth;
    std::uint32_t m_nGc = 0;
    std::size_t m_nMaxRequestBytes = 0;
    bool m_bUnobscured = false;
    std::function<void(const QRect&)> m_fnExposed;
    // Rows of a rectangle narrower than the picture, packed for one request; kept between puts.
    std::vector<std::uint8_t> m_packed;

    // The shared segment: a picture-sized image the server reads a put from. A reply asked for
    // right after each put tells that the server is done reading before the segment is written
    // again.
    bool m_bSharedMemoryOffered = false;
    std::uint32_t m_nSegment = 0; // the server's name for it, 0 while there is none
    std::uint8_t* m_pSegment = nullptr;
    std::size_t m_nSegmentBytes = 0;
    bool m_bSharedPutInStep = false;  // a put since the last Flush() reads the segment
    bool m_bSharedPutPending = false; // the reply that tells the server is done is awaited
    unsigned int m_nSharedPutSequence = 0;
};
