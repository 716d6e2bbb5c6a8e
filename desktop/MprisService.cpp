// The MPRIS media-player interface on the session bus.
#include "MprisService.h"

#include "AppResource.h"
#include "MainFrm.h"
#include "Resource.h"
#include "VirelmoView.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>

#include <cmath>

namespace {

// How often the player's state is compared with what was last announced, ms.
constexpr int POLL_INTERVAL_MS = 500;

const char* const PROPERTIES_INTERFACE = "org.freedesktop.DBus.Properties";

} // namespace

bool HasSessionBus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString strRuntime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !strRuntime.isEmpty() && QFileInfo::exists(strRuntime + QStringLiteral("/bus"));
}

CMprisService::CMprisService(CMainFrame* pFrame)
    : m_pFrame(pFrame), m_bus(QString()), m_poll(POLL_INTERVAL_MS, [this] { AnnounceChanges(); })
{
    new CMprisRootAdaptor(this);
    new CMprisPlayerAdaptor(this);
    if (m_pFrame)
        m_pFrame->ShareWakesWith(&m_poll);
}

CMprisService::~CMprisService()
{
    Unregister();
    if (m_pFrame)
        m_pFrame->StopSharingWakesWith(&m_poll);
}

bool CMprisService::Register(const QDBusConnection& bus)
{
    Unregister();
    if (!bus.isConnected())
        return false;
    QDBusConnection connection = bus;
    if (!connection.registerObject(QString::fromLatin1(MPRIS_OBJECT_PATH), this,
                                   QDBusConnection::ExportAdaptors))
        return false;
    // A second player running at the same time takes a name of its own.
    QString strName = QString::fromLatin1(MPRIS_SERVICE_NAME);
    if (!connection.registerService(strName)) {
        strName += QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
        if (!connection.registerService(strName)) {
            connection.unregisterObject(QString::fromLatin1(MPRIS_OBJECT_PATH));
            return false;
        }
    }
    m_bus = connection;
    m_strServiceName = strName;
    m_strLastStatus = PlaybackStatus();
    m_lastMetadata = Metadata();
    m_bLastFullScreen = IsFullScreen();
    m_bLastCanPlay = CanPlay();
    m_bLastCanPause = CanPause();
    m_bLastCanSeek = CanSeek();
    m_nLastSeekCount = View() ? View()->SeekCount() : 0;
    m_bLastCanGoNext = CanGoNext();
    m_bLastCanGoPrevious = CanGoPrevious();
    m_dLastVolume = Volume();
    m_poll.Start();
    return true;
}

void CMprisService::Unregister()
{
    m_poll.Stop();
    if (m_strServiceName.isEmpty())
        return;
    m_bus.unregisterService(m_strServiceName);
    m_bus.unregisterObject(QString::fromLatin1(MPRIS_OBJECT_PATH));
    m_strServiceName.clear();
    m_bus = QDBusConnection(QString());
}

CVirelmoView* CMprisService::View() const
{
    return m_pFrame ? m_pFrame->GetActiveView() : nullptr;
}

QString CMprisService::PlaybackStatus() const
{
    const CVirelmoView* pView = View();
    if (!pView || !pView->m_bPlaying)
        return QStringLiteral("Stopped");
    return pView->IsPaused() ? QStringLiteral("Paused") : QStringLiteral("Playing");
}

QVariantMap CMprisService::Metadata() const
{
    const CVirelmoView* pView = View();
    if (!pView || pView->m_strPathName.isEmpty())
        return QVariantMap();
    const QString& strPath = pView->m_strPathName;
    // The track id stands for the file: an object path may hold only letters, digits and _.
    const QByteArray hash =
        QCryptographicHash::hash(strPath.toUtf8(), QCryptographicHash::Sha1).toHex();
    QVariantMap metadata;
    metadata.insert(
        QStringLiteral("mpris:trackid"),
        QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/virelmo/Virelmo/track_") +
                                            QString::fromLatin1(hash))));
    metadata.insert(QStringLiteral("xesam:url"), QUrl::fromLocalFile(strPath).toString());
    // What the tags say; the file's name stands for a title they do not give.
    const STrackTags& tags = m_pFrame->NowPlayingTags();
    metadata.insert(QStringLiteral("xesam:title"),
                    tags.strTitle.isEmpty() ? QFileInfo(strPath).fileName() : tags.strTitle);
    if (!tags.strArtist.isEmpty())
        metadata.insert(QStringLiteral("xesam:artist"), QStringList{tags.strArtist});
    if (!tags.strAlbum.isEmpty())
        metadata.insert(QStringLiteral("xesam:album"), tags.strAlbum);
    const QString strArtUrl = m_pFrame->NowPlayingArtUrl();
    if (!strArtUrl.isEmpty())
        metadata.insert(QStringLiteral("mpris:artUrl"), strArtUrl);
    // The length: the stream's own while the file plays, else what the tags' reader worked out.
    if (pView->m_bPlaying && pView->TotalSeconds() > 0.0)
        metadata.insert(QStringLiteral("mpris:length"),
                        static_cast<qlonglong>(std::llround(pView->TotalSeconds() * 1e6)));
    else if (tags.nLengthMicroseconds > 0)
        metadata.insert(QStringLiteral("mpris:length"),
                        static_cast<qlonglong>(tags.nLengthMicroseconds));
    return metadata;
}

bool CMprisService::IsFullScreen() const
{
    return m_pFrame && m_pFrame->IsFullScreenView();
}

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
    m_pFrame->setWindowState(m_pFrame->windowState() & ~Qt::WindowMinimized);
    m_pFrame->show();
    m_pFrame->raise();
    m_pFrame->activateWindow();
}

void CMprisService::Stop()
{
    // As the toolbar button gives it: nothing happens when nothing plays.
    if (m_pFrame)
        m_pFrame->SendCommand(ID_STOP_PLAYBACK);
    AnnounceChanges();
}

bool CMprisService::CanPlay() const
{
    const CVirelmoView* pView = View();
    return pView && (pView->IsPaused() || (!pView->m_bPlaying && !pView->m_strPathName.isEmpty()));
}

bool CMprisService::CanPause() const
{
    const CVirelmoView* pView = View();
    return pView && pView->m_bPlaying;
}

bool CMprisService::CanSeek() const
{
    const CVirelmoView* pView = View();
    return pView && pView->CanSeek();
}

qlonglong CMprisService::Position() const
{
    const CVirelmoView* pView = View();
    if (!pView || !pView->m_bPlaying)
        return 0;
    return static_cast<qlonglong>(std::llround(pView->ElapsedSeconds() * 1e6));
}

void CMprisService::Play()
{
    CVirelmoView* pView = View();
    if (!pView)
        return;
    if (pView->IsPaused())
        m_pFrame->SendCommand(ID_PAUSE);
    else if (!pView->m_bPlaying && !pView->m_strPathName.isEmpty())
        m_pFrame->OpenMp3File(pView->m_strPathName);
    AnnounceChanges();
}

void CMprisService::Pause()
{
    const CVirelmoView* pView = View();
    if (pView && pView->m_bPlaying && !pView->IsPaused())
        m_pFrame->SendCommand(ID_PAUSE);
    AnnounceChanges();
}

void CMprisService::PlayPause()
{
    const CVirelmoView* pView = View();
    if (pView && pView->m_bPlaying)
        m_pFrame->SendCommand(ID_PAUSE);
    else
        Play();
    AnnounceChanges();
}

void CMprisService::SeekToSeconds(double dSeconds)
{
    CVirelmoView* pView = View();
    if (!pView || !pView->CanSeek())
        return;
    pView->SeekToSeconds(dSeconds);
    AnnounceSeek();
}

void CMprisService::Seek(qlonglong lOffset)
{
    const CVirelmoView* pView = View();
    if (pView && pView->CanSeek())
        SeekToSeconds(pView->ElapsedSeconds() + static_cast<double>(lOffset) / 1e6);
}

void CMprisService::SetPosition(const QDBusObjectPath& trackId, qlonglong lPosition)
{
    const CVirelmoView* pView = View();
    if (!pView || !pView->CanSeek())
        return;
    const QVariant currentId = Metadata().value(QStringLiteral("mpris:trackid"));
    if (currentId.value<QDBusObjectPath>() != trackId || lPosition < 0 ||
        static_cast<double>(lPosition) > pView->TotalSeconds() * 1e6)
        return;
    SeekToSeconds(static_cast<double>(lPosition) / 1e6);
}

void CMprisService::AnnounceSeek()
{
    const CVirelmoView* pView = View();
    if (m_strServiceName.isEmpty() || !pView)
        return;
    m_nLastSeekCount = pView->SeekCount();
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(MPRIS_OBJECT_PATH),
                                                     QString::fromLatin1(MPRIS_PLAYER_INTERFACE),
                                                     QStringLiteral("Seeked"));
    signal << Position();
    m_bus.send(signal);
}

bool CMprisService::CanGoNext() const
{
    return m_pFrame && m_pFrame->IsCommandEnabled(ID_NEXT_FILE);
}

bool CMprisService::CanGoPrevious() const
{
    return m_pFrame && m_pFrame->IsCommandEnabled(ID_PREVIOUS_FILE);
}

void CMprisService::Next()
{
    // As the key gives it: nothing happens when there is no next file.
    if (m_pFrame)
        m_pFrame->SendCommand(ID_NEXT_FILE);
    AnnounceChanges();
}

void CMprisService::Previous()
{
    if (m_pFrame)
        m_pFrame->SendCommand(ID_PREVIOUS_FILE);
    AnnounceChanges();
}

double CMprisService::Volume() const
{
    const CVirelmoView* pView = View();
    return pView ? pView->Volume() : 1.0;
}

void CMprisService::SetVolume(double dVolume)
{
    if (CVirelmoView* pView = View())
        pView->SetVolume(dVolume);
    AnnounceChanges();
}

void CMprisService::AnnounceChanges()
{
    if (m_strServiceName.isEmpty())
        return;
    // A seek by the player's own keys is a jump of the position too.
    if (const CVirelmoView* pView = View(); pView && pView->SeekCount() != m_nLastSeekCount)
        AnnounceSeek();
    QVariantMap player;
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
    if (metadata != m_lastMetadata) {
        m_lastMetadata = metadata;
        player.insert(QStringLiteral("Metadata"), metadata);
    }
    const double dVolume = Volume();
    if (dVolume != m_dLastVolume) {
        m_dLastVolume = dVolume;
        player.insert(QStringLiteral("Volume"), dVolume);
    }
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
        signal << QString::fromLatin1(pszInterface) << changed << QStringList();
        m_bus.send(signal);
    };
    fnAnnounce(MPRIS_ROOT_INTERFACE, root);
    fnAnnounce(MPRIS_PLAYER_INTERFACE, player);
}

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
    return QStringLiteral(VIRELMO_APP_ID);
}

void CMprisRootAdaptor::Raise()
{
    m_pService->Raise();
}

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

void CMprisPlayerAdaptor::SetVolume(double dVolume)
{
    m_pService->SetVolume(dVolume);
}

bool CMprisPlayerAdaptor::CanGoNext() const
{
    return m_pService->CanGoNext();
}

bool CMprisPlayerAdaptor::CanGoPrevious() const
{
    return m_pService->CanGoPrevious();
}
