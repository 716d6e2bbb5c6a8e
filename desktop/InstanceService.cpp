// One player at a time, over the session bus.
#include "desktop/InstanceService.h"

#include "app/MainFrm.h"
#include "desktop/MprisService.h"
#include "platform/StreamAddress.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QTimer>

namespace {

// How often a file handed over while a box is open looks whether the box has gone, ms.
constexpr int BOX_WAIT_MS = 100;

} // namespace

CInstanceService::CInstanceService(CMainFrame* pFrame) : m_pFrame(pFrame), m_bus(QString())
{
    new CInstanceAdaptor(this);
    m_boxWait.setSingleShot(true);
    m_boxWait.setInterval(BOX_WAIT_MS);
    connect(&m_boxWait, &QTimer::timeout, this, &CInstanceService::PlayTakenFiles);
}

CInstanceService::~CInstanceService()
{
    Unregister();
}

bool CInstanceService::Register(const QDBusConnection& bus)
{
    Unregister();
    if (!bus.isConnected())
        return false;
    QDBusConnection connection = bus;
    if (!connection.registerVirtualObject(QString::fromLatin1(INSTANCE_OBJECT_PATH), &m_dbusObject))
        return false;
    // Not queued for the name: a player that does not get it now runs on its own.
    if (!connection.registerService(QString::fromLatin1(INSTANCE_SERVICE_NAME))) {
        connection.unregisterObject(QString::fromLatin1(INSTANCE_OBJECT_PATH));
        return false;
    }
    m_bus = connection;
    m_bRegistered = true;
    return true;
}

void CInstanceService::Unregister()
{
    if (!m_bRegistered)
        return;
    m_bus.unregisterService(QString::fromLatin1(INSTANCE_SERVICE_NAME));
    m_bus.unregisterObject(QString::fromLatin1(INSTANCE_OBJECT_PATH));
    m_bus = QDBusConnection(QString());
    m_bRegistered = false;
}

bool CInstanceService::TakeFiles(const QStringList& files, bool bEnqueue, QString* pError)
{
    if (files.isEmpty()) {
        *pError = QStringLiteral("No files given");
        return false;
    }
    QStringList paths;
    for (const QString& strFile : files) {
        if (ClassifyAddress(strFile) != EAddressKind::LOCAL_PATH) {
            paths << strFile; // the player says what it cannot play, as for --play
            continue;
        }
        const QString strPath = LocalPathOf(strFile);
        if (strPath.isEmpty() || !QDir::isAbsolutePath(strPath)) {
            *pError = QStringLiteral("Not an absolute path: \"%1\"; the player runs in a folder "
                                     "of its own")
                          .arg(strFile);
            return false;
        }
        paths << QDir::cleanPath(strPath);
    }
    if (!m_pFrame || !m_pFrame->Player()) {
        *pError = QStringLiteral("The player has no window to play in");
        return false;
    }
    // After the answer has gone: a box the files bring must not keep the caller waiting.
    m_taken.push_back({paths, bEnqueue});
    QTimer::singleShot(0, this, &CInstanceService::PlayTakenFiles);
    return true;
}

void CInstanceService::PlayTakenFiles()
{
    // Files opened inside an open box's loop would open under the command that shows it, which
    // goes on when the box is answered: they wait for the answer instead.
    if (QApplication::activeModalWidget()) {
        m_boxWait.start();
        return;
    }
    std::vector<STaken> taken;
    taken.swap(m_taken);
    for (const STaken& request : taken) {
        CPlaybackController* pPlayer = m_pFrame ? m_pFrame->Player() : nullptr;
        if (!pPlayer)
            return;
        if (request.bEnqueue)
            pPlayer->EnqueueFiles(request.files);
        else
            pPlayer->PlayFiles(request.files);
    }
}

CInstanceAdaptor::CInstanceAdaptor(CInstanceService* pService)
    : QDBusAbstractAdaptor(pService), m_pService(pService)
{}

void CInstanceAdaptor::Play(const QStringList& Files, const QDBusMessage& message)
{
    Take(Files, false, message);
}

void CInstanceAdaptor::Enqueue(const QStringList& Files, const QDBusMessage& message)
{
    Take(Files, true, message);
}

void CInstanceAdaptor::Take(const QStringList& files, bool bEnqueue, const QDBusMessage& message)
{
    QString strError;
    if (m_pService->TakeFiles(files, bEnqueue, &strError))
        return;
    // The error goes instead of the empty answer.
    message.setDelayedReply(true);
    m_pService->Send(message.createErrorReply(QDBusError::InvalidArgs, strError));
}

EHandOver HandOverToRunningPlayer(const QDBusConnection& bus, const QStringList& files,
                                  bool bEnqueue, QString* pReason)
{
    if (!bus.isConnected())
        return EHandOver::NoPlayer;
    // The bus carries UTF-8 text only: a name made of other bytes would reach the player as
    // another name.
    for (const QString& strFile : files) {
        if (QString::fromUtf8(strFile.toUtf8()) != strFile) {
            *pReason = QStringLiteral("the file name %1 is not UTF-8 text, which cannot be handed "
                                      "to the running player")
                           .arg(strFile);
            return EHandOver::Failed;
        }
    }
    const QString strName = QString::fromLatin1(INSTANCE_SERVICE_NAME);
    // Without files the running player's window comes to the front, as MPRIS raises it.
    QDBusMessage call =
        files.isEmpty()
            ? QDBusMessage::createMethodCall(strName, QString::fromLatin1(MPRIS_OBJECT_PATH),
                                             QString::fromLatin1(MPRIS_ROOT_INTERFACE),
                                             QStringLiteral("Raise"))
            : QDBusMessage::createMethodCall(strName, QString::fromLatin1(INSTANCE_OBJECT_PATH),
                                             QString::fromLatin1(INSTANCE_INTERFACE),
                                             bEnqueue ? QStringLiteral("Enqueue")
                                                      : QStringLiteral("Play"));
    if (!files.isEmpty())
        call << files;
    // A name nobody has is not to be started by the bus: the start is the player then.
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, INSTANCE_ANSWER_MS);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return EHandOver::Taken;
    const QString strError = reply.errorName();
    if (strError == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        strError == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return EHandOver::NoPlayer;
    *pReason = strError == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
                       strError == QLatin1String("org.freedesktop.DBus.Error.Timeout")
                   ? QStringLiteral("the running player did not answer within %1 s")
                         .arg(INSTANCE_ANSWER_MS / 1000)
                   : QStringLiteral("the running player refused: %1").arg(reply.errorMessage());
    return EHandOver::Failed;
}
