/*
 * Serves Get, GetAll and Set for the adaptors that share this one's parent, reading and writing
 * their Qt properties through the meta-object. Each request finds the adaptor by interface name,
 * and Get and Set then find the property; both lookups send the error reply themselves, so a slot
 * that gets null or -1 just returns. Set goes on to test access, type and the caller's check, in
 * that order, before it writes.
 */
#include "desktop/DBusProperties.h"

#include "desktop/DBusObject.h"

#include <QDBusMetaType>
#include <QMetaProperty>

#include <cstring>
#include <utility>

// Being a child of pObject is what lets CDBusObject find this adaptor. fnCheck may be empty, as
// Set tests it, but fnConnection is called without a test and must be set.
CDBusPropertiesAdaptor::CDBusPropertiesAdaptor(QObject* pObject, Connection fnConnection,
                                               Check fnCheck)
    : QDBusAbstractAdaptor(pObject), m_pObject(pObject), m_fnConnection(std::move(fnConnection)),
      m_fnCheck(std::move(fnCheck))
{}

void CDBusPropertiesAdaptor::Refuse(const QDBusMessage& message, QDBusError::ErrorType eError,
                                    const QString& strText)
{
    // Keeps the slot's return value from going out as a second answer. Copies of a message share
    // this flag, so CDBusObject::Invoke sees it on its own.
    message.setDelayedReply(true);
    m_fnConnection().send(message.createErrorReply(eError, strText));
}

QObject* CDBusPropertiesAdaptor::Adaptor(const QString& strInterface, const QDBusMessage& message)
{
    for (QObject* pChild : m_pObject->children()) {
        // Leaves itself out, so asking for the properties of the properties interface gets
        // UnknownInterface.
        if (pChild != this && qobject_cast<QDBusAbstractAdaptor*>(pChild) &&
            DBusInterfaceOf(pChild) == strInterface)
            return pChild;
    }
    Refuse(message, QDBusError::UnknownInterface,
           QStringLiteral("No interface %1 here").arg(strInterface));
    return nullptr;
}

int CDBusPropertiesAdaptor::PropertyIndex(QObject* pAdaptor, const QString& strInterface,
                                          const QString& strName, const QDBusMessage& message)
{
    const QMetaObject* pMeta = pAdaptor->metaObject();
    const int nIndex = pMeta->indexOfProperty(strName.toLatin1().constData());
    // One comparison refuses two cases: an unknown name, with index -1, and an inherited property
    // such as objectName, whose index lies below the adaptor's own.
    if (nIndex < pMeta->propertyOffset()) {
        Refuse(message, QDBusError::UnknownProperty,
               QStringLiteral("No property %1.%2").arg(strInterface, strName));
        return -1;
    }
    return nIndex;
}

QDBusVariant CDBusPropertiesAdaptor::Get(const QString& strInterface, const QString& strName,
                                         const QDBusMessage& message)
{
    QObject* pAdaptor = Adaptor(strInterface, message);
    const int nIndex = pAdaptor ? PropertyIndex(pAdaptor, strInterface, strName, message) : -1;
    // The 0 only gives the slot something to return; the error has been sent and the value is
    // dropped.
    if (nIndex < 0)
        return QDBusVariant(QVariant(0));
    return QDBusVariant(pAdaptor->metaObject()->property(nIndex).read(pAdaptor));
}

QVariantMap CDBusPropertiesAdaptor::GetAll(const QString& strInterface, const QDBusMessage& message)
{
    QVariantMap properties;
    QObject* pAdaptor = Adaptor(strInterface, message);
    if (!pAdaptor)
        return properties;
    const QMetaObject* pMeta = pAdaptor->metaObject();
    // Covers the same range as PropertyIndex accepts, so GetAll and Get agree on which properties
    // exist.
    for (int i = pMeta->propertyOffset(); i < pMeta->propertyCount(); ++i) {
        const QMetaProperty property = pMeta->property(i);
        properties.insert(QString::fromLatin1(property.name()), property.read(pAdaptor));
    }
    return properties;
}

void CDBusPropertiesAdaptor::Set(const QString& strInterface, const QString& strName,
                                 const QDBusVariant& value, const QDBusMessage& message)
{
    QObject* pAdaptor = Adaptor(strInterface, message);
    const int nIndex = pAdaptor ? PropertyIndex(pAdaptor, strInterface, strName, message) : -1;
    if (nIndex < 0)
        return;
    const QMetaProperty property = pAdaptor->metaObject()->property(nIndex);
    // Comes before the type test, so a read-only property gives PropertyReadOnly whatever the
    // value is.
    if (!property.isWritable()) {
        Refuse(message, QDBusError::PropertyReadOnly,
               QStringLiteral("Property %1.%2 is read-only").arg(strInterface, strName));
        return;
    }
    QVariant variant = value.variant();
    const char* pszWanted = QDBusMetaType::typeToSignature(property.metaType());
    // For a "d" property given the int32 1, pszGiven is "i"; the variant becomes 1.0 and pszGiven
    // "d", so the test below passes. A boolean or a string is not in the list and is refused.
    const char* pszGiven = QDBusMetaType::typeToSignature(variant.metaType());
    // A whole number for a double (a volume of 1) is taken, as it always was.
    if (qstrcmp(pszWanted, "d") == 0 && pszGiven && qstrlen(pszGiven) == 1 &&
        std::strchr("ynqiuxt", pszGiven[0]) && variant.convert(property.metaType()))
        pszGiven = pszWanted;
    if (!pszWanted || !pszGiven || qstrcmp(pszWanted, pszGiven) != 0) {
        Refuse(message, QDBusError::InvalidArgs,
               QStringLiteral("Property %1.%2 takes a value of type %3, not %4")
                   .arg(strInterface, strName, QString::fromLatin1(pszWanted),
                        QString::fromLatin1(pszGiven ? pszGiven : "?")));
        return;
    }
    // The check sees the value after conversion, exactly as it would be written; an empty string
    // accepts it.
    if (m_fnCheck) {
        const QString strRefusal = m_fnCheck(strInterface, strName, variant);
        if (!strRefusal.isEmpty()) {
            Refuse(message, QDBusError::InvalidArgs, strRefusal);
            return;
        }
    }
    if (!property.write(pAdaptor, variant))
        Refuse(message, QDBusError::InvalidArgs,
               QStringLiteral("Property %1.%2 was not set").arg(strInterface, strName));
}
