// What the view tells about its playback: the result of opening a file, and the listener that
// hears of each playback event (one per view; the application's playback controller).
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// What became of an open: the file plays, or why not, with the words of the box that said so.
enum class EOpenOutcome
{
    Playing,       // the device is open and the first frame is on its way to it
    NoMpegAudio,   // not a frame in the file (the device may be open; it closes at once)
    CannotOpen,    // the file could not be opened
    DeviceRefused, // the sound device (or the one before it) refused, or memory ran out
    // Not joined to the file playing (CVirelmoView::JoinFile): it needs a device of another
    // rate, or it is a stream. It opens as a playback of its own once the device has closed.
    NotJoined,
};

struct SOpenResult
{
    EOpenOutcome eOutcome = EOpenOutcome::CannotOpen;
    // The box's caption (the application's title for the program's own boxes) and text;
    // empty when the file plays.
    QString strCaption;
    QString strText;

    bool IsPlaying() const { return eOutcome == EOpenOutcome::Playing; }
    // The box's words in one line: its caption, or the first line of its text when the box
    // has the application's title.
    QString Reason(const QString& strAppTitle) const
    {
        return strCaption.isEmpty() || strCaption == strAppTitle
                   ? strText.section(QLatin1Char('\n'), 0, 0)
                   : strCaption;
    }
};

// How an open goes about it.
struct SOpenOptions
{
    // No box: the result alone tells what went wrong (a queue notes the files it skips), and
    // a file without MPEG audio is not told in a box when its device closes.
    bool bQuiet = false;
    // Nothing of the file played before (filter memories, bit reservoir) reaches the first
    // frames of this one, as if it were the first file opened.
    bool bFreshStream = false;
    // Another file is to follow this one without a break (JoinFile): the encoder's padding at
    // its end is held back as it plays, so that the join can leave it out.
    bool bJoinsNext = false;
};

// A playlist that a stream's address gave in place of sound: its text (whole), the address it
// came from after redirects (its relative entries are taken from there) and its content type.
struct SFetchedPlaylist
{
    QByteArray text;
    QUrl url;
    QString strContentType;
};

// The view's playback events, each on the GUI thread as it happens. The listener must outlive
// the view or be taken off it (SetPlaybackListener(nullptr)) before it goes.
class CPlaybackListener
{
public:
    virtual ~CPlaybackListener() = default;

    // A file was chosen and its open has run, with this result (also when it failed).
    virtual void OnFileOpened(const QString& strPath, const SOpenResult& result) = 0;
    // The pause command has held the device, or let it go on.
    virtual void OnPlaybackPaused(bool bPaused) = 0;
    // The playback has moved to dSeconds.
    virtual void OnPlaybackSeeked(double dSeconds) = 0;
    // The gain on the PCM has changed (0 .. 1).
    virtual void OnVolumeChanged(double dVolume) = 0;
    // The device has closed, before the closing signal: bStreamEnded when the stream ran to its
    // end, false after the stop command. True when playback goes on with another file (opened
    // by then, or about to be): the closing signal then waits for the end of that.
    virtual bool OnDeviceClosed(bool bStreamEnded) = 0;
    // The playback has ended: the closing signal has sounded.
    virtual void OnPlaybackFinished() = 0;
    // A stream playing has sent a new title (or its station's name).
    virtual void OnStreamTitleChanged() {}
    // The stream strPath is a playlist: true when the listener plays its entries in the
    // stream's place (the view then does nothing more for this stream); otherwise
    // *pstrRefusal may give the box's text, and the view ends the stream as one that failed.
    virtual bool OnStreamPlaylist(const QString& /*strPath*/, const SFetchedPlaylist& /*playlist*/,
                                  QString* /*pstrRefusal*/)
    {
        return false;
    }
    // The open command's dialog gave strPath: true when the listener plays it itself (a
    // playlist, whose entries it queues); the view then opens nothing.
    virtual bool OnFileChosen(const QString& /*strPath*/) { return false; }
    // The file playing has been decoded to its end while the device still holds its last
    // buffers: true when the listener has joined the next file to it (CVirelmoView::JoinFile),
    // which then follows without a break; false lets the stream end as it would alone.
    virtual bool OnStreamEnding() { return false; }
    // The file joined last has begun to be heard: it is the file playing now.
    virtual void OnJoinedFileHeard(const QString& /*strPath*/) {}
};
