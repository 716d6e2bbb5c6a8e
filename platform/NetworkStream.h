// CNetworkStream: reads an MP3 stream (an internet radio station, or a file on a web server)
// over HTTP or HTTPS with Qt Network's sockets on the GUI thread, into a CByteStream that the
// decoder reads. SHOUTcast stations that answer "ICY 200 OK" play as others do. It asks for the
// station's titles (Icy-MetaData) and takes their blocks out of the audio, follows at most a
// few redirects (never from https to http), verifies HTTPS certificates against the system's,
// and bounds everything the server controls: the answer's head, the metadata blocks, the
// titles, the redirects, the time to the first byte and the time between bytes. A connection
// that drops is opened again a bounded number of times, with growing waits.
//
// An answer that is a playlist (by its content type, or by the address's .pls, .m3u or .m3u8
// where the type is not audio) is not audio: its text is gathered, at most MAX_PLAYLIST_BYTES,
// and the stream ends in the state PLAYLIST with the text in PlaylistText.
//
// The byte store passed in must remain live while this object exists. Reading stops while the
// store is full and goes on when the caller has taken bytes and calls Pump. Stop (and the
// destructor) returns at once whatever the network does; nothing is signalled after it.
//
// Its waits (for the first byte, between bytes, before a reconnection) run on Qt's timers
// unless it is given others (SetWaitTimers), as a test gives it timers on a clock of its own.
#pragma once

#include "platform/StreamAddress.h"
#include "platform/WaitTimer.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class CByteStream;
class CHttpGet;

class CNetworkStream : public QObject
{
    Q_OBJECT

public:
    // What the reader allows a server; the defaults suit a real station.
    struct SLimits
    {
        int nMaxRedirects = 5;
        // From the request to the first byte of audio, or to the end of a playlist (the
        // answer's head itself is bounded in size by CHttpAnswerHead).
        int nFirstByteMs = 10000;
        int nStallMs = 20000;        // without a byte while streaming: the connection has dropped
        int nMaxReconnects = 5;      // tries after a drop before the stream is given up
        int nReconnectWaitMs = 1000; // before the first try; each further wait doubles
        int nMaxTitleChars = 256;    // longer titles are cut
        // Bytes the socket may hold before the reader takes them; bounds memory while the
        // decoder's store is full.
        qint64 nReadBufferBytes = 64 * 1024;
        qint64 nMaxPlaylistBytes = MAX_PLAYLIST_BYTES; // a playlist answer's text, at most
    };

    enum class EState
    {
        IDLE,
        CONNECTING,   // a request is out; no audio yet
        STREAMING,    // audio arrives
        RECONNECTING, // waiting to try again after a drop
        ENDED,        // the stream ran to its end; the store is marked ended
        PLAYLIST,     // the answer was a playlist, now whole in PlaylistText; the store is
                      // marked ended and holds nothing
        FAILED        // given up (ErrorText says why); the store is marked ended
    };

    CNetworkStream(CByteStream* pStore, QObject* pParent = nullptr);
    ~CNetworkStream() override;
    CNetworkStream(const CNetworkStream&) = delete;
    CNetworkStream& operator=(const CNetworkStream&) = delete;

    void SetLimits(const SLimits& limits) { m_limits = limits; }
    // The timers its waits run on from now (a wait under way is dropped, so call it before
    // Start); timers must outlive this object.
    void SetWaitTimers(CWaitTimers& timers);
    const SLimits& Limits() const { return m_limits; }

    // Starts reading url (http or https) into the store, which is reset first.
    void Start(const QUrl& url);
    // Aborts at once: the store is marked ended and nothing more is signalled.
    void Stop();
    // Takes what Qt holds for the reply into the store as far as it has room; the caller calls
    // it after taking bytes from a store that was full.
    void Pump();

    EState State() const { return m_eState; }
    QUrl Url() const { return m_url; }
    // The address the last answer came from, after its redirects.
    QUrl AnswerUrl() const { return m_answerUrl; }
    // The text of a playlist the server answered with (State PLAYLIST).
    QByteArray PlaylistText() const { return m_playlistText; }
    // The station's name (icy-name) and the title now playing (StreamTitle), empty until sent.
    QString StationName() const { return m_strStationName; }
    QString StreamTitle() const { return m_strStreamTitle; }
    // The content type the server gave, lowercase without parameters ("audio/mpeg").
    QString ContentType() const { return m_strContentType; }
    // True when the content type is one MPEG audio is served as, or none was given.
    bool ContentTypeMayBeMpeg() const;
    // The bitrate the server announced (icy-br) in kbit/s, 0 when none.
    int AnnouncedBitrate() const { return m_nAnnouncedBitrate; }
    // Why the stream failed: a Russian sentence, an empty line and an English line.
    QString ErrorText() const { return m_strError; }
    // Reconnections since Start.
    int Reconnects() const { return m_nReconnects; }

signals:
    // The store holds more bytes, or has been marked ended (State is ENDED or FAILED then).
    void BytesArrived();
    // The headers of a connection have come (StationName, ContentType are set).
    void Connected();
    void StreamTitleChanged(const QString& strTitle);
    // A dropped connection is to be opened again after nWaitMs (try nTry of the most allowed).
    void Reconnecting(int nTry, int nWaitMs);
    // The stream is over: State says whether it ended or failed.
    void Finished();

private:
    void OpenConnection();
    // Asks for url: the stream's address, or where a redirect of this connection points.
    void Request(const QUrl& url);
    void DropReply();
    void OnHeadArrived();
    // The answer is a redirect: its target is asked for, within the limits.
    void FollowRedirect();
    void OnReadyRead();
    void OnReplyFinished();
    void OnFirstByteTimeout();
    void OnStallTimeout();
    // The connection has gone (a drop, a stall): try again or give up.
    void ConnectionLost(const QString& strWhy);
    void Fail(const QString& strText);
    // The stream is over as eEnd (ENDED or PLAYLIST) says.
    void End(EState eEnd);
    // Takes raw bytes of the body: audio into the store, metadata blocks parsed.
    void TakeBody(const char* pData, qint64 nBytes);
    void TakeMetadata(const QByteArray& block);
    // Gathers the bytes of a playlist answer; false when it has failed for its size.
    bool TakePlaylist();
    QString ReplyErrorText(CHttpGet* pReply) const;
    // "Поток ... не открыт: <strWhy>." with the English line and the error number.
    QString OpenFailedText(const QString& strWhy, const QString& strEnglish, int nNumber) const;

    CByteStream* m_pStore;
    SLimits m_limits;
    QPointer<CHttpGet> m_pReply;
    QUrl m_answerUrl;         // the address asked for last, after the redirects so far
    int m_nRedirects = 0;     // followed on this connection
    bool m_bPlaylist = false; // this answer is a playlist, gathered in m_playlistText
    QByteArray m_playlistText;
    std::unique_ptr<CWaitTimer> m_pFirstByteTimer;
    std::unique_ptr<CWaitTimer> m_pStallTimer;
    std::unique_ptr<CWaitTimer> m_pReconnectTimer;
    EState m_eState = EState::IDLE;
    QUrl m_url;
    QString m_strStationName;
    QString m_strStreamTitle;
    QString m_strContentType;
    int m_nAnnouncedBitrate = 0;
    QString m_strError;
    int m_nReconnects = 0;
    bool m_bBodyStarted = false; // this connection has delivered audio
    // A file served with its length: a drop resumes from where it broke off (Range), and the
    // last byte ends the stream.
    qint64 m_nContentLength = -1; // of the whole file; -1 when not given
    qint64 m_nBodyOffset = 0;     // bytes of the body taken before this connection
    qint64 m_nBodyTaken = 0;      // bytes of the body (metadata included) taken on this one
    qint64 m_nSkipBytes = 0;      // bytes of this body already taken before (a server that
                                  // answered a resumption with the whole file)
    // Icy metadata: a block after every m_nMetaInt audio bytes, a length byte (x 16) first.
    qint64 m_nMetaInt = 0;
    qint64 m_nAudioLeft = 0; // audio bytes before the next length byte
    int m_nMetaLeft = -1;    // metadata bytes still to come; -1 while audio flows
    QByteArray m_metadata;   // the block being gathered, at most 16 x 255 bytes
    char m_readBuffer[16384];
};
