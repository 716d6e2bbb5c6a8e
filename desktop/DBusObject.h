// CDBusObject: an object on a D-Bus connection, served by the adaptors (QDBusAbstractAdaptor
// children) of a QObject, in place of Qt's own registration of that object. Qt answers a call
// of a known method whose arguments have the wrong types (Seek with a string) with
// UnknownMethod, as if the method did not exist; here such a call gets the standard InvalidArgs
// with the types the method takes, an unknown method UnknownMethod and an unknown interface
// UnknownInterface. Introspection describes the adaptors' methods, signals and properties.
//
// The properties interface is one of the adaptors (CDBusPropertiesAdaptor); an adaptor's slot
// that takes the call's QDBusMessage as its last argument may answer later or with an error
// (setDelayedReply), as with Qt. Signals are not relayed: their senders send them.
//
// pObject and its adaptors must outlive the registration; everything runs on the GUI thread.
#pragma once

#include <QDBusVirtualObject>

class QMetaMethod;

// The D-Bus interface an adaptor serves, from its class information; empty for other objects.
QString DBusInterfaceOf(const QObject* pAdaptor);

class CDBusObject : public QDBusVirtualObject
{
public:
    explicit CDBusObject(QObject* pObject);
    CDBusObject(const CDBusObject&) = delete;
    CDBusObject& operator=(const CDBusObject&) = delete;

    QString introspect(const QString& strPath) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    // Calls method of pAdaptor with the arguments of message and answers it.
    static void Invoke(QObject* pAdaptor, const QMetaMethod& method, const QDBusMessage& message,
                       const QDBusConnection& connection);

    QObject* m_pObject;
};
