// CInstanceService: one player at a time. The first player started for a person takes a name of
// its own on the session bus and, through the interface org.virelmo.Instance, takes the files
// of later starts: Play(as files) makes them its queue and plays it, Enqueue(as files) adds them
// to its queue and plays them when nothing plays. Local files are named by absolute paths (the
// caller runs in a folder of its own) or file: URLs; stream addresses play as streams.
//
// HandOverToRunningPlayer is the later start's side: it gives its files to the player that has
// the name, or asks it to raise its window, and says whether that player took them.
//
// Only players that a person runs take the name; runs that end by themselves or write files
// keep out of it (see SVirelmoOptions::bMayHandOver). Everything runs on the GUI thread; the
// frame must outlive the service or be destroyed with it.
#pragma once

#include "desktop/DBusObject.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <vector>

class CMainFrame;

// The name the player that takes later starts' files has, its object and its interface.
constexpr const char* INSTANCE_SERVICE_NAME = "org.virelmo.Virelmo";
constexpr const char* INSTANCE_OBJECT_PATH = "/org/virelmo/Virelmo";
constexpr const char* INSTANCE_INTERFACE = "org.virelmo.Instance";
// How long a later start waits for the running player's answer before it runs on its own, ms.
constexpr int INSTANCE_ANSWER_MS = 2000;

class CInstanceService : public QObject
{
public:
    explicit CInstanceService(CMainFrame* pFrame);
    ~CInstanceService() override;
    CInstanceService(const CInstanceService&) = delete;
    CInstanceService& operator=(const CInstanceService&) = delete;

    // Takes the name on bus. False, with nothing registered, when the bus is not connected or
    // another program has the name.
    bool Register(const QDBusConnection& bus);
    bool IsRegistered() const { return m_bRegistered; }

    // What the interface does: checks the files (an empty list, or a relative path, is refused
    // with the reason in *pError) and plays or enqueues them once the call has been answered
    // and no box or dialog is open, in the order the calls came.
    bool TakeFiles(const QStringList& files, bool bEnqueue, QString* pError);
    // Sends message on the bus the service is registered on.
    void Send(const QDBusMessage& message) const { m_bus.send(message); }

private:
    void Unregister();
    // Plays the files taken, unless a box or dialog is open: then once it has been answered.
    void PlayTakenFiles();

    struct STaken
    {
        QStringList files;
        bool bEnqueue = false;
    };

    QPointer<CMainFrame> m_pFrame;
    CDBusObject m_dbusObject{this};
    QDBusConnection m_bus;
    bool m_bRegistered = false;
    std::vector<STaken> m_taken;
    // Looks again, while a box or dialog is open, whether it has been answered.
    QTimer m_boxWait;
};

// org.virelmo.Instance.
class CInstanceAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.virelmo.Instance")
public:
    explicit CInstanceAdaptor(CInstanceService* pService);

public slots:
    void Play(const QStringList& Files, const QDBusMessage& message);
    void Enqueue(const QStringList& Files, const QDBusMessage& message);

private:
    void Take(const QStringList& files, bool bEnqueue, const QDBusMessage& message);

    CInstanceService* m_pService;
};

// What became of a start's files.
enum class EHandOver
{
    NoPlayer, // no player has the name: the start runs on its own
    Taken,    // the running player took them (or raised its window): the start ends
    Failed,   // the player did not answer in time, or refused: the start runs on its own
};

// Gives files (absolute paths or stream addresses) to the player that has the name on bus, to
// play (bEnqueue: to enqueue), or asks it to raise its window when there are none; waits
// INSTANCE_ANSWER_MS at most. On Failed, *pReason says why in one line; a file name that is not
// UTF-8 (which the bus cannot carry) fails before anything is asked.
EHandOver HandOverToRunningPlayer(const QDBusConnection& bus, const QStringList& files,
                                  bool bEnqueue, QString* pReason);
