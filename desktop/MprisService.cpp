// The MPRIS media-player interface on the session bus.
#include "desktop/MprisService.h"

#include "app/AppResource.h"
#include "app/MainFrm.h"
#include "desktop/DBusProperties.h"
#include "desktop/QuitFromOutside.h"
#include "platform/Dialogs.h"
#include "platform/StreamAddress.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>

#include <cmath>

namespace {

// The standard D-Bus interface whose PropertiesChanged signal AnnounceChanges sends; it belongs to
// neither of the two MPRIS interfaces, which are named only as the signal's first argument.
const char* const PROPERTIES_INTERFACE = "org.freedesktop.DBus.Properties";

} // namespace

// Looks only at the environment and the file system and connects to nothing, so true means that a
// bus should be there, not that it answers; Register still checks the connection.
bool HasSessionBus()
{
    // A variable that is set but empty counts as not set, and the search goes on to the runtime
    // folder.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString strRuntime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // With XDG_RUNTIME_DIR as /run/user/1000 this looks for /run/user/1000/bus. The test for an
    // empty folder comes first, else /bus at the root of the file system would be looked for.
    return !strRuntime.isEmpty() && QFileInfo::exists(strRuntime + QStringLiteral("/bus"));
}

// Builds the adaptors and connects the signals, but puts nothing on the bus: m_bus is a
// placeholder until Register replaces it, and AnnounceChanges and AnnounceSeek send nothing before
// then. A null frame, or one without a controller, is allowed; the getters then give their
// defaults, such as "Stopped", no metadata and volume 1.0.
CMprisService::CMprisService(CMainFrame* pFrame) : m_pFrame(pFrame), m_bus(QString())
{
    // The adaptors are made on the heap without being kept, because their parent, this service,
    // owns them and deletes them.
    new CMprisRootAdaptor(this);
    new CMprisPlayerAdaptor(this);
    // The player plays at the stream's own rate: another is refused, not ignored.
    new CDBusPropertiesAdaptor(
        this, [this]() { return m_bus; },
        [](const QString& strInterface, const QString& strName, const QVariant& value) {
            // Setting Rate to 1.0 passes and reaches SetRate, which does nothing; 1.5 gets the
            // text as its refusal. Other properties, and those of the root interface, get the
            // empty string and are not held back here.
            return strInterface == QLatin1String(MPRIS_PLAYER_INTERFACE) &&
                           strName == QLatin1String("Rate") && value.toDouble() != 1.0
                       ? QStringLiteral("The player plays at rate 1.0 only")
                       : QString();
        });
    if (!m_pFrame)
        return;
    // Each change of the playback, as the controller tells it, is compared with what was last
    // announced; connected to this service, the connections end with it.
    connect(m_pFrame, &CMainFrame::FullScreenChanged, this, &CMprisService::AnnounceChanges);
    connect(m_pFrame, &CMainFrame::NowPlayingChanged, this, &CMprisService::AnnounceChanges);
    // The controller is asked for once, here, so its signals are followed only if the frame
    // already has it when the service is made.
    CPlaybackController* pPlayer = m_pFrame->Player();
    if (!pPlayer)
        return;
    // The braced list compiles only while these three signals have the same pointer-to-member
    // type; a signal with other parameters needs a connect of its own.
    for (auto pSignal : {&CPlaybackController::Paused, &CPlaybackController::Resumed,
                         &CPlaybackController::Stopped})
        connect(pPlayer, pSignal, this, &CMprisService::AnnounceChanges);
    // One action may set off several of these signals. That costs no extra messages, since
    // AnnounceChanges sends only what differs from the values it last stored.
    connect(pPlayer, &CPlaybackController::Started, this, &CMprisService::AnnounceChanges);
    connect(pPlayer, &CPlaybackController::TrackChanged, this, &CMprisService::AnnounceChanges);
    connect(pPlayer, &CPlaybackController::VolumeChanged, this, &CMprisService::AnnounceChanges);
    connect(pPlayer, &CPlaybackController::ModesChanged, this, &CMprisService::AnnounceChanges);
    connect(pPlayer, &CPlaybackController::QueueChanged, this, &CMprisService::AnnounceChanges);
    // A jump has a path of its own because AnnounceChanges does not look at the position.
    connect(pPlayer, &CPlaybackController::Seeked, this, &CMprisService::AnnounceSeek);
}

CMprisService::~CMprisService()
{
    Unregister();
}

bool CMprisService::Register(const QDBusConnection& bus)
{
    // Lets Register be called again, for another bus say: the old name and object go first, even
    // if the new registration then fails.
    Unregister();
    if (!bus.isConnected())
        return false;
    // The copy refers to the same connection; it is needed because registering is not possible
    // through the const reference.
    QDBusConnection connection = bus;
    // The object goes on the bus before the name, so that a program that sees the name appear
    // already finds the object there.
    if (!connection.registerVirtualObject(QString::fromLatin1(MPRIS_OBJECT_PATH), &m_dbusObject))
        return false;
    // A second player running at the same time takes a name of its own.
    QString strName = QString::fromLatin1(MPRIS_SERVICE_NAME);
    if (!connection.registerService(strName)) {
        // Process 4242 becomes org.mpris.MediaPlayer2.virelmo.instance4242. The prefix
        // org.mpris.MediaPlayer2. must stay, as desktops find players by it.
        strName += QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
        if (!connection.registerService(strName)) {
            // Takes the object back, so that a refusal of both names leaves nothing behind. The
            // members are still untouched here, and the service counts as not registered.
            connection.unregisterObject(QString::fromLatin1(MPRIS_OBJECT_PATH));
            return false;
        }
    }
    m_bus = connection;
    m_strServiceName = strName;
    // Takes the present state as already announced, since a program that finds the player now
    // reads the properties itself. Without this the next AnnounceChanges would compare with
    // defaults, or with values from an earlier registration. A property added to AnnounceChanges
    // needs its starting value here too.
    m_strLastStatus = PlaybackStatus();
    m_lastMetadata = Metadata();
    m_bLastFullScreen = IsFullScreen();
    m_bLastCanPlay = CanPlay();
    m_bLastCanPause = CanPause();
    m_bLastCanSeek = CanSeek();
    m_bLastCanGoNext = CanGoNext();
    m_bLastCanGoPrevious = CanGoPrevious();
    m_dLastVolume = Volume();
    m_bLastShuffle = Shuffle();
    m_strLastLoopStatus = LoopStatus();
    return true;
}

void CMprisService::Unregister()
{
    // The service name doubles as the mark of being registered, so a second call, such as the
    // destructor's, does nothing.
    if (m_strServiceName.isEmpty())
        return;
    // The reverse of Register: the name goes before the object, so the name never stands without
    // its object.
    m_bus.unregisterService(m_strServiceName);
    m_bus.unregisterObject(QString::fromLatin1(MPRIS_OBJECT_PATH));
    m_strServiceName.clear();
    m_bus = QDBusConnection(QString());
}

// Null once the frame has been destroyed, since m_pFrame is a QPointer, or when the frame has no
// controller. Each caller has to check, and should ask again rather than keep the pointer.
CPlaybackController* CMprisService::Player() const
{
    return m_pFrame ? m_pFrame->Player() : nullptr;
}

// IsPlaying is asked first because it holds during a pause too; IsPaused only tells the two
// playing states apart.
QString CMprisService::PlaybackStatus() const
{
    const CPlaybackController* pPlayer = Player();
    if (!pPlayer || !pPlayer->IsPlaying())
        return QStringLiteral("Stopped");
    return pPlayer->IsPaused() ? QStringLiteral("Paused") : QStringLiteral("Playing");
}

// Built anew at each call, as AnnounceChanges compares the whole map with the last one. It is
// empty when there is no current file. A non-empty path also proves that the frame exists, which
// is why m_pFrame is used below without a check.
QVariantMap CMprisService::Metadata() const
{
    const CPlaybackController* pPlayer = Player();
    const QString strPath = pPlayer ? pPlayer->CurrentFile() : QString();
    if (strPath.isEmpty())
        return QVariantMap();
    // The track id stands for the file: an object path may hold only letters, digits and _.
    const QByteArray hash =
        QCryptographicHash::hash(strPath.toUtf8(), QCryptographicHash::Sha1).toHex();
    QVariantMap metadata;
    metadata.insert(
        QStringLiteral("mpris:trackid"),
        QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/virelmo/Virelmo/track_") +
                                            QString::fromLatin1(hash))));
    // A stream's address is a URL already; a local path has to be turned into one, which also
    // escapes characters such as # that would otherwise cut it short.
    metadata.insert(QStringLiteral("xesam:url"),
                    pPlayer->IsStream() ? strPath : QUrl::fromLocalFile(strPath).toString());
    // What the tags say; the file's name stands for a title they do not give.
    const STrackTags& tags = m_pFrame->NowPlayingTags();
    metadata.insert(QStringLiteral("xesam:title"),
                    tags.strTitle.isEmpty() ? QFileInfo(strPath).fileName() : tags.strTitle);
    // MPRIS defines the artist as a list of strings, so even a single name goes in a QStringList;
    // the album is a plain string. Tags that are empty are left out rather than sent empty.
    if (!tags.strArtist.isEmpty())
        metadata.insert(QStringLiteral("xesam:artist"), QStringList{tags.strArtist});
    if (!tags.strAlbum.isEmpty())
        metadata.insert(QStringLiteral("xesam:album"), tags.strAlbum);
    const QString strArtUrl = m_pFrame->NowPlayingArtUrl();
    if (!strArtUrl.isEmpty())
        metadata.insert(QStringLiteral("mpris:artUrl"), strArtUrl);
    // The length: the stream's own while the file plays, else what the tags' reader worked out.
    if (pPlayer->Length() > 0.0)
        metadata.insert(QStringLiteral("mpris:length"),
                        static_cast<qlonglong>(std::llround(pPlayer->Length() * 1e6)));
    else if (tags.nLengthMicroseconds > 0)
        metadata.insert(QStringLiteral("mpris:length"),
                        static_cast<qlonglong>(tags.nLengthMicroseconds));
    return metadata;
}

bool CMprisService::IsFullScreen() const
{
    return m_pFrame && m_pFrame->IsFullScreenView();
}

// Announces by itself although FullScreenChanged may have done so already; the second comparison
// then finds no difference and sends nothing. The other commands that end in AnnounceChanges work
// the same way.
void CMprisService::SetFullScreen(bool bOn)
{
    if (m_pFrame)
        m_pFrame->SetFullScreenView(bOn);
    AnnounceChanges();
}

void CMprisService::Raise()
{
    if (!m_pFrame)
        return;
    // Clears only the minimized flag, so a maximized or full-screen window comes back as it was.
    // raise() alone changes the stacking order and would not bring back a minimized window.
    m_pFrame->setWindowState(m_pFrame->windowState() & ~Qt::WindowMinimized);
    m_pFrame->show();
    m_pFrame->raise();
    m_pFrame->activateWindow();
}

void CMprisService::Stop()
{
    // As the toolbar button gives it: nothing happens when nothing plays.
    if (CPlaybackController* pPlayer = Player())
        pPlayer->Stop();
    AnnounceChanges();
}

bool CMprisService::CanPlay() const
{
    // The desktop hides a player that cannot play, so it says it can while it plays too.
    const CPlaybackController* pPlayer = Player();
    return pPlayer && (pPlayer->IsPlaying() || !pPlayer->CurrentFile().isEmpty());
}

// Stays true during a pause, since IsPlaying does; it turns false only when the playback stops.
bool CMprisService::CanPause() const
{
    const CPlaybackController* pPlayer = Player();
    return pPlayer && pPlayer->IsPlaying();
}

bool CMprisService::CanSeek() const
{
    const CPlaybackController* pPlayer = Player();
    return pPlayer && pPlayer->CanSeek();
}

qlonglong CMprisService::Position() const
{
    const CPlaybackController* pPlayer = Player();
    // The controller counts in seconds, MPRIS in microseconds: 1.25 s gives 1250000. Rounding
    // keeps a product that lands just below a whole number from losing a microsecond.
    return pPlayer ? static_cast<qlonglong>(std::llround(pPlayer->Position() * 1e6)) : 0;
}

void CMprisService::Play()
{
    if (CPlaybackController* pPlayer = Player())
        pPlayer->Play();
    AnnounceChanges();
}

void CMprisService::Pause()
{
    if (CPlaybackController* pPlayer = Player())
        pPlayer->Pause();
    AnnounceChanges();
}

// A paused file still counts as playing, so TogglePause resumes it; only a stopped player goes
// through Play, which starts the file again.
void CMprisService::PlayPause()
{
    CPlaybackController* pPlayer = Player();
    if (pPlayer && pPlayer->IsPlaying())
        pPlayer->TogglePause();
    else
        Play();
    AnnounceChanges();
}

void CMprisService::SeekToSeconds(double dSeconds)
{
    // The controller's Seeked signal announces the jump.
    if (CPlaybackController* pPlayer = Player())
        pPlayer->SeekTo(dSeconds);
}

// The offset is relative and may be negative: at 30 s, -5000000 asks for 25.0 s. The sum goes on
// as it is, and limits at either end are left to the controller.
void CMprisService::Seek(qlonglong lOffset)
{
    const CPlaybackController* pPlayer = Player();
    if (pPlayer && pPlayer->CanSeek())
        SeekToSeconds(pPlayer->Position() + static_cast<double>(lOffset) / 1e6);
}

void CMprisService::SetPosition(const QDBusObjectPath& trackId, qlonglong lPosition)
{
    const CPlaybackController* pPlayer = Player();
    if (!pPlayer || !pPlayer->CanSeek())
        return;
    // A request may arrive after the track has changed, so its id is compared with that of the
    // file playing now; otherwise the jump would land in the wrong file. With no metadata the
    // value is an empty path, which no id from the bus equals.
    const QVariant currentId = Metadata().value(QStringLiteral("mpris:trackid"));
    // Both ends are allowed: in a file of 180 s, 0 and 180000000 are taken, while -1 and 180000001
    // are ignored without an error.
    if (currentId.value<QDBusObjectPath>() != trackId || lPosition < 0 ||
        static_cast<double>(lPosition) > pPlayer->Length() * 1e6)
        return;
    SeekToSeconds(static_cast<double>(lPosition) / 1e6);
}

// Programs work out the running position themselves from the last one they know, so they must be
// told of a jump. The new position is read when the signal arrives, which relies on the controller
// having moved before it emits Seeked.
void CMprisService::AnnounceSeek()
{
    if (m_strServiceName.isEmpty() || !Player())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(MPRIS_OBJECT_PATH),
                                                     QString::fromLatin1(MPRIS_PLAYER_INTERFACE),
                                                     QStringLiteral("Seeked"));
    // Must stay a qlonglong, as the signal's argument is a 64-bit integer on the bus.
    signal << Position();
    m_bus.send(signal);
}

bool CMprisService::CanGoNext() const
{
    const CPlaybackController* pPlayer = Player();
    return pPlayer && pPlayer->HasNext();
}

bool CMprisService::CanGoPrevious() const
{
    const CPlaybackController* pPlayer = Player();
    return pPlayer && pPlayer->HasPrevious();
}

void CMprisService::Next()
{
    // As the key gives it: nothing happens when there is no next file.
    if (CPlaybackController* pPlayer = Player())
        pPlayer->Next();
    AnnounceChanges();
}

void CMprisService::Previous()
{
    if (CPlaybackController* pPlayer = Player())
        pPlayer->RestartOrPrevious();
    AnnounceChanges();
}

// Both pointers must be valid. *peError is set ahead of each group of checks, so a return from
// within them carries the right kind; after a success it still holds Failed and means nothing.
bool CMprisService::OpenUri(const QString& strUri, QDBusError::ErrorType* peError,
                            QString* pstrError)
{
    const QUrl url(strUri);
    CPlaybackController* pPlayer = Player();
    *peError = QDBusError::InvalidArgs;
    // An http or https address plays as a stream.
    const bool bStream = ClassifyAddress(strUri) == EAddressKind::STREAM;
    if (!bStream && (!url.isLocalFile() || url.toLocalFile().isEmpty())) {
        *pstrError =
            QStringLiteral("Only file:, http: and https: URIs can be opened: %1").arg(strUri);
        return false;
    }
    *peError = QDBusError::Failed;
    if (!pPlayer) {
        *pstrError = QStringLiteral("The player has no window to play in");
        return false;
    }
    // No box: the caller waits for the answer, which says why instead.
    const SOpenResult result =
        pPlayer->OpenFile(bStream ? StreamUrlOf(strUri).toString() : url.toLocalFile(), true);
    // Comes before the result is looked at, because a failed attempt may also have changed the
    // status or the current file.
    AnnounceChanges();
    if (result.IsPlaying())
        return true;
    *pstrError = result.Reason(AfxGetAppTitle());
    // Adds the detail only when the result has a caption other than the program's title.
    // simplified() turns line breaks and runs of spaces into single spaces, so the error stays on
    // one line.
    if (!result.strCaption.isEmpty() && result.strCaption != AfxGetAppTitle())
        *pstrError += QStringLiteral(": ") + result.strText.simplified();
    return false;
}

void CMprisService::Quit()
{
    // After the answer has gone: the window's close ends the program, boxes open or not.
    CloseDismissingBoxes(m_pFrame);
}

double CMprisService::Volume() const
{
    const CPlaybackController* pPlayer = Player();
    return pPlayer ? pPlayer->Volume() : 1.0;
}

void CMprisService::SetVolume(double dVolume)
{
    if (CPlaybackController* pPlayer = Player())
        pPlayer->SetVolume(dVolume);
    AnnounceChanges();
}

bool CMprisService::Shuffle() const
{
    const CPlaybackController* pPlayer = Player();
    return pPlayer && pPlayer->IsShuffled();
}

// Unlike SetVolume, this makes no announcement of its own and leaves that to the controller's
// ModesChanged, which the constructor connects; SetLoopStatus does the same.
void CMprisService::SetShuffle(bool bOn)
{
    if (CPlaybackController* pPlayer = Player())
        pPlayer->SetShuffled(bOn);
}

QString CMprisService::LoopStatus() const
{
    const CPlaybackController* pPlayer = Player();
    // A missing controller is treated as no repeat. The switch has no default, so a compiler that
    // checks enums can point out a repeat mode added later; until it is handled it reads as
    // "None".
    switch (pPlayer ? pPlayer->Repeat() : CPlaybackController::ERepeat::None) {
    case CPlaybackController::ERepeat::Queue:
        return QStringLiteral("Playlist");
    case CPlaybackController::ERepeat::File:
        return QStringLiteral("Track");
    case CPlaybackController::ERepeat::None:
        break;
    }
    return QStringLiteral("None");
}

// The inverse of LoopStatus, so the two lists of names must be kept in step. The comparison is
// case-sensitive: "playlist" changes nothing.
void CMprisService::SetLoopStatus(const QString& strStatus)
{
    CPlaybackController* pPlayer = Player();
    if (!pPlayer)
        return;
    if (strStatus == QLatin1String("None"))
        pPlayer->SetRepeat(CPlaybackController::ERepeat::None);
    else if (strStatus == QLatin1String("Track"))
        pPlayer->SetRepeat(CPlaybackController::ERepeat::File);
    else if (strStatus == QLatin1String("Playlist"))
        pPlayer->SetRepeat(CPlaybackController::ERepeat::Queue);
}

// Compares each property with its stored value, stores the new one and gathers the differences,
// sending at most one signal for each interface. Pausing a file, with all else the same, sends
// just PlaybackStatus "Paused" for the player interface. Position is left out because it changes
// all the time; jumps go through AnnounceSeek.
void CMprisService::AnnounceChanges()
{
    if (m_strServiceName.isEmpty())
        return;
    QVariantMap player;
    // Stores and gathers in one step. bLast is a reference to the member, so the next call
    // compares with the value gathered here.
    const auto fnAbility = [&player](const char* pszName, bool bNow, bool& bLast) {
        if (bNow != bLast) {
            bLast = bNow;
            player.insert(QString::fromLatin1(pszName), bNow);
        }
    };
    fnAbility("CanPlay", CanPlay(), m_bLastCanPlay);
    fnAbility("CanPause", CanPause(), m_bLastCanPause);
    fnAbility("CanSeek", CanSeek(), m_bLastCanSeek);
    fnAbility("CanGoNext", CanGoNext(), m_bLastCanGoNext);
    fnAbility("CanGoPrevious", CanGoPrevious(), m_bLastCanGoPrevious);
    const QString strStatus = PlaybackStatus();
    if (strStatus != m_strLastStatus) {
        m_strLastStatus = strStatus;
        player.insert(QStringLiteral("PlaybackStatus"), strStatus);
    }
    const QVariantMap metadata = Metadata();
    // One changed entry, such as a length that becomes known later, sends the whole map again,
    // because Metadata is a single property.
    if (metadata != m_lastMetadata) {
        m_lastMetadata = metadata;
        player.insert(QStringLiteral("Metadata"), metadata);
    }
    const double dVolume = Volume();
    if (dVolume != m_dLastVolume) {
        m_dLastVolume = dVolume;
        player.insert(QStringLiteral("Volume"), dVolume);
    }
    fnAbility("Shuffle", Shuffle(), m_bLastShuffle);
    const QString strLoop = LoopStatus();
    if (strLoop != m_strLastLoopStatus) {
        m_strLastLoopStatus = strLoop;
        player.insert(QStringLiteral("LoopStatus"), strLoop);
    }
    // Kept apart from the player's map because a PropertiesChanged signal speaks for one interface
    // only.
    QVariantMap root;
    const bool bFullScreen = IsFullScreen();
    if (bFullScreen != m_bLastFullScreen) {
        m_bLastFullScreen = bFullScreen;
        root.insert(QStringLiteral("Fullscreen"), bFullScreen);
    }
    const auto fnAnnounce = [this](const char* pszInterface, const QVariantMap& changed) {
        if (changed.isEmpty())
            return;
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(MPRIS_OBJECT_PATH),
                                                         QString::fromLatin1(PROPERTIES_INTERFACE),
                                                         QStringLiteral("PropertiesChanged"));
        // The standard's three arguments: the interface, the changed properties with their values,
        // and the names of those changed without a value. The last is empty because the values are
        // sent along, but it has to be there for the signature to match.
        signal << QString::fromLatin1(pszInterface) << changed << QStringList();
        m_bus.send(signal);
    };
    fnAnnounce(MPRIS_ROOT_INTERFACE, root);
    fnAnnounce(MPRIS_PLAYER_INTERFACE, player);
}

// The service is both parent and target, so it deletes the adaptor and the plain pointer stays
// valid for the adaptor's life. The class holds no state and passes each call on.
CMprisRootAdaptor::CMprisRootAdaptor(CMprisService* pService)
    : QDBusAbstractAdaptor(pService), m_pService(pService)
{}

bool CMprisRootAdaptor::Fullscreen() const
{
    return m_pService->IsFullScreen();
}

void CMprisRootAdaptor::SetFullscreen(bool bOn)
{
    m_pService->SetFullScreen(bOn);
}

QString CMprisRootAdaptor::Identity() const
{
    return QStringLiteral("Virelmo");
}

QString CMprisRootAdaptor::DesktopEntry() const
{
    // By the MPRIS standard this is the desktop file's name without ".desktop"; the desktop uses
    // it to find the player's icon and entry, so the id must match the installed file.
    return QStringLiteral(VIRELMO_APP_ID);
}

void CMprisRootAdaptor::Raise()
{
    m_pService->Raise();
}

void CMprisRootAdaptor::Quit()
{
    m_pService->Quit();
}

// Like the root adaptor, a child of the service that only forwards; checks for a missing frame or
// controller are made in the service.
CMprisPlayerAdaptor::CMprisPlayerAdaptor(CMprisService* pService)
    : QDBusAbstractAdaptor(pService), m_pService(pService)
{}

QString CMprisPlayerAdaptor::PlaybackStatus() const
{
    return m_pService->PlaybackStatus();
}

QVariantMap CMprisPlayerAdaptor::Metadata() const
{
    return m_pService->Metadata();
}

// The names of these public slots are the method names on the bus, so renaming one changes the
// interface that other programs call.
void CMprisPlayerAdaptor::Stop()
{
    m_pService->Stop();
}

qlonglong CMprisPlayerAdaptor::Position() const
{
    return m_pService->Position();
}

bool CMprisPlayerAdaptor::CanPlay() const
{
    return m_pService->CanPlay();
}

bool CMprisPlayerAdaptor::CanPause() const
{
    return m_pService->CanPause();
}

bool CMprisPlayerAdaptor::CanSeek() const
{
    return m_pService->CanSeek();
}

void CMprisPlayerAdaptor::Pause()
{
    m_pService->Pause();
}

void CMprisPlayerAdaptor::PlayPause()
{
    m_pService->PlayPause();
}

void CMprisPlayerAdaptor::Play()
{
    m_pService->Play();
}

void CMprisPlayerAdaptor::Seek(qlonglong Offset)
{
    m_pService->Seek(Offset);
}

void CMprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
{
    m_pService->SetPosition(TrackId, Position);
}

// message is the call itself and not one of its D-Bus arguments; it is needed to address the
// error. A URI that plays returns without a word, and the call gets its ordinary empty answer.
void CMprisPlayerAdaptor::OpenUri(const QString& Uri, const QDBusMessage& message)
{
    QDBusError::ErrorType eError = QDBusError::NoError;
    QString strError;
    if (m_pService->OpenUri(Uri, &eError, &strError))
        return;
    // The error goes instead of the empty answer.
    message.setDelayedReply(true);
    // The reply is marked as delayed before this, or the caller would be sent an ordinary answer
    // as well. It goes out through the service because that holds the connection the call came in
    // on.
    m_pService->Send(message.createErrorReply(eError, strError));
}

void CMprisPlayerAdaptor::Next()
{
    m_pService->Next();
}

void CMprisPlayerAdaptor::Previous()
{
    m_pService->Previous();
}

double CMprisPlayerAdaptor::Volume() const
{
    return m_pService->Volume();
}

// A property write has no result to hand back here, so the value goes on unchecked, and its limits
// are left to the controller.
void CMprisPlayerAdaptor::SetVolume(double dVolume)
{
    m_pService->SetVolume(dVolume);
}

bool CMprisPlayerAdaptor::Shuffle() const
{
    return m_pService->Shuffle();
}

void CMprisPlayerAdaptor::SetShuffle(bool bOn)
{
    m_pService->SetShuffle(bOn);
}

QString CMprisPlayerAdaptor::LoopStatus() const
{
    return m_pService->LoopStatus();
}

void CMprisPlayerAdaptor::SetLoopStatus(const QString& strStatus)
{
    m_pService->SetLoopStatus(strStatus);
}

bool CMprisPlayerAdaptor::CanGoNext() const
{
    return m_pService->CanGoNext();
}

bool CMprisPlayerAdaptor::CanGoPrevious() const
{
    return m_pService->CanGoPrevious();
}
