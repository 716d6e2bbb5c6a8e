// Showing a picture in an X window over Qt's xcb connection: moves, puts through the socket or
// a shared segment, and the window's visibility and expose reports.
#include "platform/XcbWindowOutput.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// Bits per pixel the server uses for images of nDepth, 0 when it has no format for it or pads
// rows to other than 32 bits.
int BitsPerPixel(const xcb_setup_t* pSetup, std::uint8_t nDepth)
{
    // A depth the server doesn't list ends the loop and gives 0, the same answer as unsuitable
    // padding, so callers test one value only.
    for (auto it = xcb_setup_pixmap_formats_iterator(pSetup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == nDepth)
            return it.data->scanline_pad == 32 ? it.data->bits_per_pixel : 0;
    }
    return 0;
}

// The depth of visual when its pixels are 32-bit words of 0xXXRRGGBB in this machine's byte
// order, else 0.
std::uint8_t DepthOfRgb32Visual(xcb_connection_t* pConnection, xcb_visualid_t visual)
{
    const xcb_setup_t* pSetup = xcb_get_setup(pConnection);
    const bool bHostLsbFirst = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    // The puts send the image's bytes as they lie in memory, without swapping, so a server of the
    // other byte order would mix up the colours.
    if ((pSetup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != bHostLsbFirst)
        return 0;
    // A visual doesn't carry its depth; that belongs to the list it is found in, hence the walk
    // through screens, depths and visuals.
    for (auto screen = xcb_setup_roots_iterator(pSetup); screen.rem; xcb_screen_next(&screen)) {
        for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem;
             xcb_depth_next(&depth)) {
            for (auto it = xcb_depth_visuals_iterator(depth.data); it.rem;
                 xcb_visualtype_next(&it)) {
                const xcb_visualtype_t& v = *it.data;
                if (v.visual_id != visual)
                    continue;
                const bool bRgb = (v._class == XCB_VISUAL_CLASS_TRUE_COLOR ||
                                   v._class == XCB_VISUAL_CLASS_DIRECT_COLOR) &&
                                  v.red_mask == 0xFF0000 && v.green_mask == 0xFF00 &&
                                  v.blue_mask == 0xFF;
                const std::uint8_t nDepth = depth.data->depth;
                // The first visual with this id settles the answer, fit or not. Depths 24 and 32
                // both pass if the server stores their pixels in 32 bits, which is what
                // BYTES_PER_PIXEL counts on.
                return bRgb && nDepth >= 24 && BitsPerPixel(pSetup, nDepth) == 32 ? nDepth : 0;
            }
        }
    }
    return 0;
}

bool OffersSharedMemory(xcb_connection_t* pConnection)
{
    const xcb_query_extension_reply_t* pShm = xcb_get_extension_data(pConnection, &xcb_shm_id);
    return pShm && pShm->present;
}

constexpr std::size_t BYTES_PER_PIXEL = 4;
// The fixed part of a PutImage request.
constexpr std::size_t PUT_IMAGE_HEADER_BYTES = 24;

// The bytes of the pixels inside rc.
std::size_t PixelBytes(const QRect& rc)
{
    return static_cast<std::size_t>(rc.width()) * static_cast<std::size_t>(rc.height()) *
           BYTES_PER_PIXEL;
}

} // namespace

// Gives null when the program doesn't run on X11, the connection is broken, the window is unknown
// or its pixels have another layout. All these checks come before the first change to the window,
// so a null result leaves its event selection untouched.
std::unique_ptr<CXcbWindowOutput> CXcbWindowOutput::Create(std::uintptr_t nWindow)
{
    auto* pX11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!pX11 || nWindow == 0)
        return nullptr;
    xcb_connection_t* pConnection = pX11->connection();
    if (!pConnection || xcb_connection_has_error(pConnection))
        return nullptr;
    const auto window = static_cast<xcb_window_t>(nWindow);
    // This waits for the server's answer. With no place given for an error, a bad window id shows
    // only as a null reply.
    xcb_get_window_attributes_reply_t* pAttributes = xcb_get_window_attributes_reply(
        pConnection, xcb_get_window_attributes(pConnection, window), nullptr);
    if (!pAttributes)
        return nullptr;
    const xcb_visualid_t visual = pAttributes->visual;
    // Qt's own choice of events for the window stays; the visibility reports join it.
    const std::uint32_t nEventMask =
        pAttributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    std::free(pAttributes);
    const std::uint8_t nDepth = DepthOfRgb32Visual(pConnection, visual);
    if (nDepth == 0)
        return nullptr;
    // The mask replaces this connection's whole selection for the window; without the bits read
    // above, Qt would stop getting its own events.
    xcb_change_window_attributes(pConnection, window, XCB_CW_EVENT_MASK, &nEventMask);
    std::unique_ptr<CXcbWindowOutput> pOutput(new CXcbWindowOutput(pConnection, window, nDepth));
    // The application keeps a plain pointer to the filter, so the destructor has to remove it
    // while the application still exists.
    QCoreApplication::instance()->installNativeEventFilter(pOutput.get());
    xcb_flush(pConnection);
    return pOutput;
}

CXcbWindowOutput::CXcbWindowOutput(xcb_connection_t* pConnection, std::uint32_t nWindow,
                                   std::uint8_t nDepth)
    : m_pConnection(pConnection), m_nWindow(nWindow), m_nDepth(nDepth)
{
    // No reports of what a move could not carry: the caller moves only while nothing covers
    // the window, and a report per move would wake the program every step.
    m_nGc = xcb_generate_id(m_pConnection);
    const std::uint32_t nNoExposures = 0;
    xcb_create_gc(m_pConnection, m_nGc, m_nWindow, XCB_GC_GRAPHICS_EXPOSURES, &nNoExposures);
    m_nMaxRequestBytes =
        static_cast<std::size_t>(xcb_get_maximum_request_length(m_pConnection)) * 4;
    m_bSharedMemoryOffered = OffersSharedMemory(m_pConnection);
}

bool CXcbWindowOutput::ServerOffersSharedMemory()
{
    auto* pX11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* pConnection = pX11 ? pX11->connection() : nullptr;
    return pConnection && !xcb_connection_has_error(pConnection) && OffersSharedMemory(pConnection);
}

CXcbWindowOutput::~CXcbWindowOutput()
{
    // Without the application Qt's connection is gone with it; only our mappings are left.
    if (!QCoreApplication::instance()) {
        for (SSegment& segment : m_segments) {
            if (segment.pBytes)
                shmdt(segment.pBytes);
        }
        return;
    }
    QCoreApplication::instance()->removeNativeEventFilter(this);
    for (int n = 0; n < m_nReplies; ++n)
        xcb_discard_reply(m_pConnection, m_replies[n].nSequence);
    // The server reads the puts before it detaches, and keeps its own mapping until then.
    for (SSegment& segment : m_segments) {
        if (segment.nName != 0) {
            xcb_shm_detach(m_pConnection, segment.nName);
            shmdt(segment.pBytes);
        }
    }
    // The picture's image keeps the program's mapping of its block; the server lets go here.
    if (m_bPictureReplyAsked)
        xcb_discard_reply(m_pConnection, m_nPictureReply);
    if (m_nPictureName != 0)
        xcb_shm_detach(m_pConnection, m_nPictureName);
    xcb_free_gc(m_pConnection, m_nGc);
    xcb_flush(m_pConnection);
}

// An empty function turns the reports off, since the event filter tests it before each call.
void CXcbWindowOutput::SetExposeHandler(std::function<void(const QRect&)> fnExposed)
{
    m_fnExposed = std::move(fnExposed);
}

void CXcbWindowOutput::Move(const QRect& rc, int dx, int dy)
{
    // Keeps only pixels that start and end inside rc. With rc covering x 0 to 99 and dx 10, the
    // source is 0 to 89 and lands on 10 to 99; columns 0 to 9 keep their old pixels until a put
    // covers them.
    const QRect rcSource = rc & rc.translated(-dx, -dy);
    if (rcSource.isEmpty())
        return;
    // Source and target may overlap; the server copies as if through a separate buffer. The
    // protocol has 16-bit coordinates, so larger values would be cut by the casts.
    xcb_copy_area(
        m_pConnection, m_nWindow, m_nWindow, m_nGc, static_cast<std::int16_t>(rcSource.x()),
        static_cast<std::int16_t>(rcSource.y()), static_cast<std::int16_t>(rcSource.x() + dx),
        static_cast<std::int16_t>(rcSource.y() + dy), static_cast<std::uint16_t>(rcSource.width()),
        static_cast<std::uint16_t>(rcSource.height()));
}

void CXcbWindowOutput::Put(const CRingSurface& surface, const QRect& rc)
{
    const QRect rcPicture = rc & QRect(QPoint(0, 0), surface.Size());
    if (rcPicture.isEmpty())
        return;
    if (PixelBytes(rcPicture) > MAX_SOCKET_PUT_BYTES &&
        (PutFromSharedPicture(surface, rcPicture) ||
         (m_bSharedMemoryOffered && PutThroughSharedMemory(surface, rcPicture))))
        return;
    PutThroughSocket(surface, rcPicture);
}

void CXcbWindowOutput::Put(const CRingSurface& surface, const QRect* pRects, int nRects)
{
    const QRect rcAll(QPoint(0, 0), surface.Size());
    bool bAllShared = false;
    if (IsSharedPicture(surface.Image())) {
        for (int n = 0; n < nRects && !bAllShared; ++n)
            bAllShared = PixelBytes(pRects[n] & rcAll) > MAX_SOCKET_PUT_BYTES;
    }
    for (int n = 0; n < nRects; ++n) {
        const QRect rc = pRects[n] & rcAll;
        if (rc.isEmpty() || (bAllShared && PutFromSharedPicture(surface, rc)))
            continue;
        Put(surface, rc);
    }
}

void CXcbWindowOutput::Flush()
{
    if (m_bPicturePutInStep) {
        // One reply for every put from the picture up to here: only the newest is waited for.
        if (m_bPictureReplyAsked)
            xcb_discard_reply(m_pConnection, m_nPictureReply);
        m_nPictureReply = xcb_get_input_focus(m_pConnection).sequence;
        m_bPictureReplyAsked = true;
        m_bPicturePutInStep = false;
    }
    if (m_bSharedPutInStep) {
        m_segments[m_nSharedStep % SHARED_SEGMENTS].nLastStep = m_nSharedStep;
        if (m_nSharedStep % SHARED_SEGMENTS == SHARED_SEGMENTS - 1)
            AskForReply(m_nSharedStep);
        ++m_nSharedStep;
        m_bSharedPutInStep = false;
    }
    xcb_flush(m_pConnection);
}

void CXcbWindowOutput::PutThroughSocket(const CRingSurface& surface, const QRect& rc)
{
    const QImage& image = surface.Image();
    surface.ForEachPiece(rc, [&](const QPoint& ptBefore, const QRect& rcImage) {
        const int nLeft = rc.left() + ptBefore.x();
        const int nTop = rc.top() + ptBefore.y();
        const auto nRowBytes = static_cast<std::size_t>(rcImage.width()) * BYTES_PER_PIXEL;
        if (static_cast<std::size_t>(image.bytesPerLine()) == nRowBytes || rcImage.height() == 1) {
            // Whole rows of the image follow each other, and a single row is one run: sent
            // from where they lie.
            PutImageRows(image.constScanLine(rcImage.top()) +
                             static_cast<std::size_t>(rcImage.left()) * BYTES_PER_PIXEL,
                         nLeft, nTop, rcImage.width(), rcImage.height());
            return;
        }
        if (m_packed.size() < nRowBytes)
            m_packed.resize(std::max(nRowBytes, MAX_SOCKET_PUT_BYTES));
        const int nChunkRows = static_cast<int>(m_packed.size() / nRowBytes);
        for (int y = 0; y < rcImage.height(); y += nChunkRows) {
            const int nRows = std::min(nChunkRows, rcImage.height() - y);
            for (int i = 0; i < nRows; ++i) {
                const uchar* pRow = image.constScanLine(rcImage.top() + y + i);
                std::memcpy(m_packed.data() + static_cast<std::size_t>(i) * nRowBytes,
                            pRow + static_cast<std::size_t>(rcImage.left()) * BYTES_PER_PIXEL,
                            nRowBytes);
            }
            PutImageRows(m_packed.data(), nLeft, nTop + y, rcImage.width(), nRows);
        }
    });
}

// Expects rows packed without gaps and nWidth above 0. Splits them to fit the request limit: at
// 262,140 bytes, rows of 1,000 pixels go 65 to a request, so 150 rows go as 65, 65 and 20.
void CXcbWindowOutput::PutImageRows(const std::uint8_t* pRows, int nLeft, int nTop, int nWidth,
                                    int nRows)
{
    const auto nRowBytes = static_cast<std::size_t>(nWidth) * BYTES_PER_PIXEL;
    // Past this test at least one row fits, so nRequestRows is 1 or more and the loop ends.
    if (nRowBytes + PUT_IMAGE_HEADER_BYTES > m_nMaxRequestBytes)
        return; // a row wider than the server takes in one request
    const int nRequestRows =
        static_cast<int>((m_nMaxRequestBytes - PUT_IMAGE_HEADER_BYTES) / nRowBytes);
    for (int y = 0; y < nRows; y += nRequestRows) {
        const int nCount = std::min(nRequestRows, nRows - y);
        xcb_put_image(m_pConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_nWindow, m_nGc,
                      static_cast<std::uint16_t>(nWidth), static_cast<std::uint16_t>(nCount),
                      static_cast<std::int16_t>(nLeft), static_cast<std::int16_t>(nTop + y), 0,
                      m_nDepth, static_cast<std::uint32_t>(nRowBytes * nCount),
                      pRows + static_cast<std::size_t>(y) * nRowBytes);
    }
}

bool CXcbWindowOutput::PutThroughSharedMemory(const CRingSurface& surface, const QRect& rc)
{
    const QSize szPicture = surface.Size();
    const auto nStride = static_cast<std::size_t>(szPicture.width()) * BYTES_PER_PIXEL;
    SSegment& segment = m_segments[m_nSharedStep % SHARED_SEGMENTS];
    // The puts of one step read separate rectangles of its segment; the step that used the
    // segment before must be read through.
    if (!m_bSharedPutInStep)
        WaitForStepsRead(segment.nLastStep);
    if (!EnsureSharedSegment(segment, nStride * static_cast<std::size_t>(szPicture.height())))
        return false;
    m_bSharedPutInStep = true;
    // The segment holds the picture with its rows in order.
    const QImage& image = surface.Image();
    surface.ForEachPiece(rc, [&](const QPoint& ptBefore, const QRect& rcImage) {
        const auto nRowBytes = static_cast<std::size_t>(rcImage.width()) * BYTES_PER_PIXEL;
        const auto nToBytes = static_cast<std::size_t>(rc.left() + ptBefore.x()) * BYTES_PER_PIXEL;
        const auto nFromBytes = static_cast<std::size_t>(rcImage.left()) * BYTES_PER_PIXEL;
        for (int i = 0; i < rcImage.height(); ++i) {
            const auto nRow = static_cast<std::size_t>(rc.top() + ptBefore.y() + i);
            std::memcpy(segment.pBytes + nRow * nStride + nToBytes,
                        image.constScanLine(rcImage.top() + i) + nFromBytes, nRowBytes);
        }
    });
    xcb_shm_put_image(
        m_pConnection, m_nWindow, m_nGc, static_cast<std::uint16_t>(szPicture.width()),
        static_cast<std::uint16_t>(szPicture.height()), static_cast<std::uint16_t>(rc.left()),
        static_cast<std::uint16_t>(rc.top()), static_cast<std::uint16_t>(rc.width()),
        static_cast<std::uint16_t>(rc.height()), static_cast<std::int16_t>(rc.left()),
        static_cast<std::int16_t>(rc.top()), m_nDepth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment.nName,
        0);
    return true;
}

bool CXcbWindowOutput::EnsureSharedSegment(SSegment& segment, std::size_t nBytes)
{
    if (segment.nName != 0 && segment.nBytes >= nBytes)
        return true;
    // The picture grew: every segment is made again at its new size when next used.
    if (segment.nName != 0)
        ReleaseSharedSegments();
    std::uint32_t nName = 0;
    std::uint8_t* pAttached = nullptr;
    if (!AttachSegment(nBytes, &nName, &pAttached)) {
        m_bSharedMemoryOffered = false;
        return false;
    }
    segment.nName = nName;
    segment.pBytes = pAttached;
    segment.nBytes = nBytes;
    segment.nLastStep = -1;
    return true;
}

bool CXcbWindowOutput::AttachSegment(std::size_t nBytes, std::uint32_t* pName,
                                     std::uint8_t** ppBytes)
{
    const int nId = shmget(IPC_PRIVATE, nBytes, IPC_CREAT | 0600);
    if (nId < 0)
        return false;
    void* pAttached = shmat(nId, nullptr, 0);
    if (pAttached == reinterpret_cast<void*>(-1)) {
        shmctl(nId, IPC_RMID, nullptr);
        return false;
    }
    // The server attaches it (read only) before the answer comes; marked for removal then, it
    // goes once both sides have let go of it. A server on another machine cannot attach it.
    const std::uint32_t nName = xcb_generate_id(m_pConnection);
    xcb_generic_error_t* pError = xcb_request_check(
        m_pConnection,
        xcb_shm_attach_checked(m_pConnection, nName, static_cast<std::uint32_t>(nId), 1));
    shmctl(nId, IPC_RMID, nullptr);
    if (pError) {
        std::free(pError);
        shmdt(pAttached);
        return false;
    }
    *pName = nName;
    *ppBytes = static_cast<std::uint8_t*>(pAttached);
    return true;
}

QImage CXcbWindowOutput::NewSharedPicture(const QSize& szPicture)
{
    if (!m_bSharedMemoryOffered || szPicture.isEmpty())
        return {};
    const auto nBytesPerLine = static_cast<std::size_t>(PictureBytesPerLine(szPicture.width()));
    const auto nBytes = nBytesPerLine * static_cast<std::size_t>(szPicture.height());
    std::uint32_t nName = 0;
    std::uint8_t* pBytes = nullptr;
    if (!AttachSegment(nBytes, &nName, &pBytes)) {
        m_bSharedMemoryOffered = false; // a server that cannot map this program's memory
        return {};
    }
    // The server reads the earlier picture's puts before it lets go of that block.
    if (m_nPictureName != 0)
        xcb_shm_detach(m_pConnection, m_nPictureName);
    // The image owns the program's mapping; its last copy unmaps it and lets the block go, so
    // that a later block mapped at the same place is not taken for it.
    auto* pOwner = new std::shared_ptr<SPictureBlock>(new SPictureBlock{pBytes});
    m_nPictureName = nName;
    m_pPicture = *pOwner;
    const auto fnRelease = [](void* pInfo) {
        auto* pBlock = static_cast<std::shared_ptr<SPictureBlock>*>(pInfo);
        shmdt((*pBlock)->pBytes);
        delete pBlock;
    };
    return QImage(pBytes, szPicture.width(), szPicture.height(),
                  static_cast<qsizetype>(nBytesPerLine), QImage::Format_RGB32, fnRelease, pOwner);
}

bool CXcbWindowOutput::IsSharedPicture(const QImage& image) const
{
    const std::shared_ptr<SPictureBlock> pPicture = m_pPicture.lock();
    return pPicture && image.constBits() == pPicture->pBytes;
}

bool CXcbWindowOutput::PutFromSharedPicture(const CRingSurface& surface, const QRect& rc)
{
    const QImage& image = surface.Image();
    if (!IsSharedPicture(image) || image.bytesPerLine() / BYTES_PER_PIXEL > UINT16_MAX ||
        image.height() > UINT16_MAX)
        return false;
    // The server reads the rows where the ring keeps them, as one image bytesPerLine() / 4
    // pixels wide (the rows' unused ends are never shown).
    const auto nTotalWidth = static_cast<std::uint16_t>(image.bytesPerLine() / BYTES_PER_PIXEL);
    const auto nTotalHeight = static_cast<std::uint16_t>(image.height());
    surface.ForEachPiece(rc, [&](const QPoint& ptBefore, const QRect& rcImage) {
        xcb_shm_put_image(m_pConnection, m_nWindow, m_nGc, nTotalWidth, nTotalHeight,
                          static_cast<std::uint16_t>(rcImage.left()),
                          static_cast<std::uint16_t>(rcImage.top()),
                          static_cast<std::uint16_t>(rcImage.width()),
                          static_cast<std::uint16_t>(rcImage.height()),
                          static_cast<std::int16_t>(rc.left() + ptBefore.x()),
                          static_cast<std::int16_t>(rc.top() + ptBefore.y()), m_nDepth,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, 0, m_nPictureName, 0);
    });
    m_bPicturePutInStep = true;
    return true;
}

void CXcbWindowOutput::WaitForPictureRead()
{
    if (m_bPicturePutInStep)
        Flush();
    if (!m_bPictureReplyAsked)
        return;
    m_bPictureReplyAsked = false;
    TakeReply(m_nPictureReply);
}

void CXcbWindowOutput::TakeReply(unsigned int nSequence)
{
    xcb_get_input_focus_cookie_t cookie;
    cookie.sequence = nSequence;
    std::free(xcb_get_input_focus_reply(m_pConnection, cookie, nullptr));
}

void CXcbWindowOutput::ReleaseSharedSegments()
{
    long long nLastStep = -1;
    for (const SSegment& segment : m_segments)
        nLastStep = std::max(nLastStep, segment.nLastStep);
    // The server works through requests in order, so waiting for the highest step covers the steps
    // of all segments.
    WaitForStepsRead(nLastStep);
    for (SSegment& segment : m_segments) {
        if (segment.nName != 0) {
            xcb_shm_detach(m_pConnection, segment.nName);
            shmdt(segment.pBytes);
        }
        segment = SSegment();
    }
}

// The input focus itself is of no interest: its reply shows that the server has handled every
// request sent earlier. The puts of nStep must therefore be issued before this call.
void CXcbWindowOutput::AskForReply(long long nStep)
{
    // The list is full: collecting the oldest reply makes room for the new one.
    if (m_nReplies == static_cast<int>(std::size(m_replies)))
        WaitForStepsRead(m_replies[0].nStep);
    m_replies[m_nReplies++] = {nStep, xcb_get_input_focus(m_pConnection).sequence};
}

void CXcbWindowOutput::WaitForStepsRead(long long nStep)
{
    while (m_nStepsRead < nStep) {
        // No reply asked for since: one for everything sent so far.
        if (m_nReplies == 0)
            AskForReply(m_nSharedStep - 1);
        const SReplyWait wait = m_replies[0];
        std::copy(m_replies + 1, m_replies + m_nReplies, m_replies);
        --m_nReplies;
        TakeReply(wait.nSequence);
        m_nStepsRead = std::max(m_nStepsRead, wait.nStep);
    }
}

// Returns false for every event, so Qt goes on to handle each one as usual.
bool CXcbWindowOutput::nativeEventFilter(const QByteArray& eventType, void* pMessage,
                                         qintptr* /*pResult*/)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* pEvent = static_cast<const xcb_generic_event_t*>(pMessage);
    // The top bit only marks events that another client sent; masking it off handles them like the
    // server's own.
    switch (pEvent->response_type & 0x7F) {
    case XCB_VISIBILITY_NOTIFY: {
        const auto* pVisibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(pEvent);
        // Partly covered counts as covered, because a copy within the window can't fetch pixels
        // that lie under another window.
        if (pVisibility->window == m_nWindow)
            m_bUnobscured = pVisibility->state == XCB_VISIBILITY_UNOBSCURED;
        break;
    }
    case XCB_UNMAP_NOTIFY: {
        const auto* pUnmap = reinterpret_cast<const xcb_unmap_notify_event_t*>(pEvent);
        // Hiding a window brings no visibility report, so the flag is cleared here; the next
        // report after it is shown again sets it.
        if (pUnmap->window == m_nWindow)
            m_bUnobscured = false;
        break;
    }
    case XCB_EXPOSE: {
        const auto* pExpose = reinterpret_cast<const xcb_expose_event_t*>(pEvent);
        // One uncovering may arrive as several events; each rectangle is passed on by itself, in
        // window coordinates.
        if (pExpose->window == m_nWindow && m_fnExposed)
            m_fnExposed(QRect(pExpose->x, pExpose->y, pExpose->width, pExpose->height));
        break;
    }
    default:
        break;
    }
    return false;
}
