// CDBusPropertiesAdaptor: org.freedesktop.DBus.Properties for the interfaces (adaptors) of one
// object, in place of Qt's own. Qt answers a Set whose value has the wrong type with an internal
// error, or turns it into the property's type ("yes" becomes true), and gives the setter no way
// to refuse a value. Here a value must have the property's D-Bus type (else InvalidArgs), a
// read-only or unknown property gets the standard error, and a property may refuse values
// through the check given.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>

#include <functional>

class CDBusPropertiesAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.Properties")
public:
    // Says why (a message for the caller) a value of the right type cannot be set, or nothing.
    using Check = std::function<QString(const QString& strInterface, const QString& strName,
                                        const QVariant& value)>;
    // The connection pObject is registered on, which error replies go out through.
    using Connection = std::function<QDBusConnection()>;
    // Serves the properties of pObject's other adaptors.
    CDBusPropertiesAdaptor(QObject* pObject, Connection fnConnection, Check fnCheck);

public slots:
    QDBusVariant Get(const QString& strInterface, const QString& strName,
                     const QDBusMessage& message);
    QVariantMap GetAll(const QString& strInterface, const QDBusMessage& message);
    void Set(const QString& strInterface, const QString& strName, const QDBusVariant& value,
             const QDBusMessage& message);

private:
    // The adaptor of pObject for strInterface; null (with an error reply) when there is none.
    QObject* Adaptor(const QString& strInterface, const QDBusMessage& message);
    // The index of property strName of pAdaptor; -1 (with an error reply) when it has none.
    int PropertyIndex(QObject* pAdaptor, const QString& strInterface, const QString& strName,
                      const QDBusMessage& message);
    // Answers the call message with an error instead of its result.
    void Refuse(const QDBusMessage& message, QDBusError::ErrorType eError, const QString& strText);

    QObject* m_pObject;
    Connection m_fnConnection;
    Check m_fnCheck;
};
