// CMprisService: the player on the desktop's session bus, as the MPRIS media-player interface
// (org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player at /org/mpris/MediaPlayer2), so that
// the desktop's media keys and sound menu can show what plays and stop it.
//
// Of the interface it offers: the playback status (Playing, Paused or Stopped), the current file
// and its length in the metadata, the position, Play, Pause, PlayPause and Stop (what the
// toolbar buttons do; Play when stopped plays the last file again, and CanPlay is true whenever
// there is a file to play or one plays), Seek and SetPosition (as the seek keys do), Next and
// Previous in the queue of files (as the keys do, but Previous more than 3 s into a file goes
// back to its start) with CanGoNext and CanGoPrevious true when they can act, Volume as the gain
// on the PCM, Shuffle and LoopStatus as the queue's order of play, OpenUri for local files,
// Quit, Raise and the full-screen picture. Each is asked of
// the frame's playback controller; the controller's signals and the frame's full-screen signal
// announce the changes of status, metadata, abilities, volume and full screen with
// PropertiesChanged, and jumps of the position with Seeked. A call with arguments of the wrong
// types, or a property set to a value of the wrong type, gets the standard InvalidArgs.
//
// Everything runs on the GUI thread; the frame must outlive the service or be destroyed with it
// (the service then answers as a player with nothing to play).
#pragma once

#include "desktop/DBusObject.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class CMainFrame;
class CPlaybackController;

// The bus name the first running player takes; later ones add ".instance<pid>".
constexpr const char* MPRIS_SERVICE_NAME = "org.mpris.MediaPlayer2.virelmo";
constexpr const char* MPRIS_OBJECT_PATH = "/org/mpris/MediaPlayer2";
constexpr const char* MPRIS_ROOT_INTERFACE = "org.mpris.MediaPlayer2";
constexpr const char* MPRIS_PLAYER_INTERFACE = "org.mpris.MediaPlayer2.Player";

// True when the session has a message bus to connect to: one named in the environment, or the
// usual socket in the user's runtime folder. Without one no bus is started for the player.
bool HasSessionBus();

class CMprisService : public QObject
{
public:
    explicit CMprisService(CMainFrame* pFrame);
    ~CMprisService() override;
    CMprisService(const CMprisService&) = delete;
    CMprisService& operator=(const CMprisService&) = delete;

    // Puts the player on bus under its MPRIS name. False, and nothing registered, when the bus
    // is not connected (no session bus: headless runs, CI) or refuses the object or every name.
    bool Register(const QDBusConnection& bus);
    // The bus name taken by Register; empty when not registered.
    QString ServiceName() const { return m_strServiceName; }

    // What the interface reports, asked of the frame and its playback controller each time.
    QString PlaybackStatus() const;
    QVariantMap Metadata() const;
    bool IsFullScreen() const;
    void SetFullScreen(bool bOn);
    void Raise();
    void Stop();
    // Transport: what the player's commands and keys do.
    bool CanPlay() const;
    bool CanPause() const;
    bool CanSeek() const;
    // The playing position in microseconds.
    qlonglong Position() const;
    void Play();
    void Pause();
    void PlayPause();
    // Moves the position by lOffset microseconds (to the start at most; past the end the
    // playback ends).
    void Seek(qlonglong lOffset);
    // Moves to lPosition microseconds when trackId is the file playing and the position lies
    // within it; otherwise nothing happens, as the interface asks.
    void SetPosition(const QDBusObjectPath& trackId, qlonglong lPosition);
    // The queue: whether there is a next or a previous file, and moving to it.
    bool CanGoNext() const;
    bool CanGoPrevious() const;
    void Next();
    // More than 3 s into a file, back to its start; otherwise the previous file.
    void Previous();
    // Plays the file strUri names (a file: URL); false with the D-Bus error and the reason when
    // it names none (InvalidArgs) or the file cannot be played (Failed).
    bool OpenUri(const QString& strUri, QDBusError::ErrorType* peError, QString* pstrError);
    // Closes the window, which ends the program.
    void Quit();
    // Sends message on the bus the service is registered on.
    void Send(const QDBusMessage& message) { m_bus.send(message); }
    // The volume, as a gain on the PCM from 0 (silence) to 1 (full, the PCM untouched).
    double Volume() const;
    void SetVolume(double dVolume);
    // The order of play: shuffled or not; "None", "Track" (the file again) or "Playlist" (the
    // queue again). An unknown loop status is left alone.
    bool Shuffle() const;
    void SetShuffle(bool bOn);
    QString LoopStatus() const;
    void SetLoopStatus(const QString& strStatus);

    // Announces the properties that have changed since the last call (on each of the
    // controller's and the frame's signals while registered).
    void AnnounceChanges();

private:
    void Unregister();
    CPlaybackController* Player() const;
    void SeekToSeconds(double dSeconds);
    // Announces the place played to as a jump of the position.
    void AnnounceSeek();

    QPointer<CMainFrame> m_pFrame;
    // The object on the bus, served by this service's adaptors.
    CDBusObject m_dbusObject{this};
    QDBusConnection m_bus;
    QString m_strServiceName;
    // What was last announced.
    QString m_strLastStatus;
    QVariantMap m_lastMetadata;
    bool m_bLastFullScreen = false;
    bool m_bLastCanPlay = false;
    bool m_bLastCanPause = false;
    bool m_bLastCanSeek = false;
    bool m_bLastCanGoNext = false;
    bool m_bLastCanGoPrevious = false;
    double m_dLastVolume = 1.0;
    bool m_bLastShuffle = false;
    QString m_strLastLoopStatus;
};

// org.mpris.MediaPlayer2: the player as an application.
class CMprisRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool Fullscreen READ Fullscreen WRITE SetFullscreen)
    Q_PROPERTY(bool CanSetFullscreen READ CanSetFullscreen)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

public:
    explicit CMprisRootAdaptor(CMprisService* pService);

    bool CanQuit() const { return true; }
    bool Fullscreen() const;
    void SetFullscreen(bool bOn);
    bool CanSetFullscreen() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const;
    QString DesktopEntry() const;
    // Local files of MPEG audio are opened by URI (OpenUri).
    QStringList SupportedUriSchemes() const
    {
        return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")};
    }
    QStringList SupportedMimeTypes() const { return {QStringLiteral("audio/mpeg")}; }

public slots:
    void Raise();
    void Quit();

private:
    CMprisService* m_pService;
};

// org.mpris.MediaPlayer2.Player: the playback.
class CMprisPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPause)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)
    Q_PROPERTY(bool Shuffle READ Shuffle WRITE SetShuffle)
    Q_PROPERTY(QString LoopStatus READ LoopStatus WRITE SetLoopStatus)

public:
    explicit CMprisPlayerAdaptor(CMprisService* pService);

    QString PlaybackStatus() const;
    QVariantMap Metadata() const;
    // The sound plays at its own rate, which is fixed.
    double Rate() const { return 1.0; }
    void SetRate(double) {}
    double Volume() const;
    void SetVolume(double dVolume);
    qlonglong Position() const;
    bool CanPlay() const;
    bool CanPause() const;
    bool CanSeek() const;
    bool CanGoNext() const;
    bool CanGoPrevious() const;
    bool CanControl() const { return true; }
    bool Shuffle() const;
    void SetShuffle(bool bOn);
    QString LoopStatus() const;
    void SetLoopStatus(const QString& strStatus);

public slots:
    void Stop();
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Play();
    void Seek(qlonglong Offset);
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position);
    // Answers a URI it cannot play with an error reply to message, the call.
    void OpenUri(const QString& Uri, const QDBusMessage& message);

signals:
    void Seeked(qlonglong Position);

private:
    CMprisService* m_pService;
};
