/*
 * Answers method calls and introspection for one bus object by walking the adaptor children of a
 * QObject and reading their Qt meta-objects anew on each request. A call goes from handleMessage,
 * which looks for a slot whose name and exact argument signature match, to Invoke, which converts
 * the arguments, calls the slot and sends its result. A QDBusMessage that a slot takes last is
 * left out of signatures and introspection, and Invoke fills it in. When no slot fits, the error
 * reply depends on how far the search came: wrong arguments, unknown interface or unknown method.
 */
#include "desktop/DBusObject.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QMetaClassInfo>
#include <QMetaMethod>
#include <QMetaProperty>

#include <vector>

namespace {

const char* const INTROSPECTABLE_INTERFACE = "org.freedesktop.DBus.Introspectable";
const char* const PROPERTIES_INTERFACE = "org.freedesktop.DBus.Properties";

// True when parameter nIndex of method is the call's message, which Qt passes last.
bool IsMessageParameter(const QMetaMethod& method, int nIndex)
{
    // Position counts as well as type: a QDBusMessage in any place but the last is treated as an
    // ordinary argument.
    return nIndex == method.parameterCount() - 1 &&
           method.parameterMetaType(nIndex) == QMetaType::fromType<QDBusMessage>();
}

// The D-Bus signature of what method takes; false when a parameter has no D-Bus type.
bool InputSignature(const QMetaMethod& method, QString* pSignature)
{
    // CInstanceAdaptor::Play(const QStringList&, const QDBusMessage&) gives "as": the list adds
    // "as" and the message ends the loop. A slot that takes the message alone gives an empty
    // signature, which matches a call without arguments.
    pSignature->clear();
    for (int i = 0; i < method.parameterCount(); ++i) {
        if (IsMessageParameter(method, i))
            break;
        const char* pszType = QDBusMetaType::typeToSignature(method.parameterMetaType(i));
        if (!pszType)
            return false;
        *pSignature += QString::fromLatin1(pszType);
    }
    return true;
}

// The public slots of pAdaptor named strName.
std::vector<QMetaMethod> SlotsNamed(const QObject* pAdaptor, const QString& strName)
{
    std::vector<QMetaMethod> found;
    const QMetaObject* pMeta = pAdaptor->metaObject();
    // Counting starts after the methods of QDBusAbstractAdaptor and its bases, so inherited public
    // slots such as QObject's deleteLater cannot be called from the bus.
    for (int i = QDBusAbstractAdaptor::staticMetaObject.methodCount(); i < pMeta->methodCount();
         ++i) {
        const QMetaMethod method = pMeta->method(i);
        if (method.methodType() == QMetaMethod::Slot && method.access() == QMetaMethod::Public &&
            QLatin1String(method.name()) == strName)
            found.push_back(method);
    }
    return found;
}

// The argument of a call as parameter type eType: complex values arrive marshalled.
QVariant ArgumentAs(const QVariant& argument, QMetaType eType)
{
    if (argument.metaType() == eType)
        return argument;
    // Starts as a default value of the wanted type, so the slot gets an argument of its own
    // parameter type even when the conversion below fails. The conversion works on a copy for that
    // reason.
    QVariant value(eType);
    if (argument.metaType() == QMetaType::fromType<QDBusArgument>())
        QDBusMetaType::demarshall(qvariant_cast<QDBusArgument>(argument), eType, value.data());
    else if (QVariant converted = argument; converted.convert(eType))
        value = converted;
    return value;
}

// A null pszDirection leaves the direction attribute out, as for signals, whose arguments only go
// outwards. A parameter without a name gets an empty name attribute.
QString ArgumentsXml(const QMetaMethod& method, const char* pszDirection)
{
    QString strXml;
    const QList<QByteArray> names = method.parameterNames();
    for (int i = 0; i < method.parameterCount(); ++i) {
        if (IsMessageParameter(method, i))
            break;
        strXml +=
            QStringLiteral("      <arg name=\"%1\" type=\"%2\"%3/>\n")
                .arg(QString::fromLatin1(names.value(i)),
                     QString::fromLatin1(
                         QDBusMetaType::typeToSignature(method.parameterMetaType(i))),
                     pszDirection
                         ? QStringLiteral(" direction=\"%1\"").arg(QLatin1String(pszDirection))
                         : QString());
    }
    return strXml;
}

} // namespace

QString DBusInterfaceOf(const QObject* pAdaptor)
{
    // The class information is looked up through the base classes too, so an adaptor derived from
    // another without naming an interface of its own reports the inherited one.
    const QMetaObject* pMeta = pAdaptor->metaObject();
    const int nIndex = pMeta->indexOfClassInfo("D-Bus Interface");
    return nIndex >= 0 ? QString::fromLatin1(pMeta->classInfo(nIndex).value()) : QString();
}

// pObject is kept as a plain pointer and not owned. Its children are read at each request, so an
// adaptor added after this constructor is served as well.
CDBusObject::CDBusObject(QObject* pObject) : m_pObject(pObject) {}

QString CDBusObject::introspect(const QString& /*strPath*/) const
{
    // The properties, introspection and peer interfaces Qt describes itself.
    QString strXml;
    for (const QObject* pChild : m_pObject->children()) {
        const QString strInterface = DBusInterfaceOf(pChild);
        if (!qobject_cast<const QDBusAbstractAdaptor*>(pChild) || strInterface.isEmpty() ||
            strInterface == QLatin1String(PROPERTIES_INTERFACE))
            continue;
        strXml += QStringLiteral("  <interface name=\"%1\">\n").arg(strInterface);
        const QMetaObject* pMeta = pChild->metaObject();
        // Starts past the base class as SlotsNamed does, which keeps QObject's own signals, such
        // as destroyed, out of the description.
        for (int i = QDBusAbstractAdaptor::staticMetaObject.methodCount(); i < pMeta->methodCount();
             ++i) {
            const QMetaMethod method = pMeta->method(i);
            QString strSignature;
            // InputSignature serves only as a filter here: a method with a parameter that D-Bus
            // cannot carry is left out, just as handleMessage passes over it.
            if (method.access() != QMetaMethod::Public || !InputSignature(method, &strSignature))
                continue;
            const QString strName = QString::fromLatin1(method.name());
            if (method.methodType() == QMetaMethod::Signal) {
                strXml += QStringLiteral("    <signal name=\"%1\">\n%2    </signal>\n")
                              .arg(strName, ArgumentsXml(method, nullptr));
            } else if (method.methodType() == QMetaMethod::Slot) {
                QString strResult;
                if (method.returnMetaType() != QMetaType::fromType<void>())
                    strResult = QStringLiteral("      <arg type=\"%1\" direction=\"out\"/>\n")
                                    .arg(QString::fromLatin1(
                                        QDBusMetaType::typeToSignature(method.returnMetaType())));
                strXml += QStringLiteral("    <method name=\"%1\">\n%2%3    </method>\n")
                              .arg(strName, ArgumentsXml(method, "in"), strResult);
            }
        }
        // propertyOffset() skips inherited properties such as objectName. CDBusPropertiesAdaptor
        // uses the same limit, so what is described here is what it serves.
        for (int i = pMeta->propertyOffset(); i < pMeta->propertyCount(); ++i) {
            const QMetaProperty property = pMeta->property(i);
            const char* pszType = QDBusMetaType::typeToSignature(property.metaType());
            if (!pszType)
                continue;
            strXml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"%3\"/>\n")
                          .arg(QString::fromLatin1(property.name()), QString::fromLatin1(pszType),
                               property.isWritable() ? QStringLiteral("readwrite")
                                                     : QStringLiteral("read"));
        }
        strXml += QStringLiteral("  </interface>\n");
    }
    return strXml;
}

bool CDBusObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    const QString strInterface = message.interface();
    if (strInterface == QLatin1String(INTROSPECTABLE_INTERFACE))
        return false; // Qt answers Introspect, from introspect() above
    // The methods of that name in the interface asked for, or in any when none is named.
    bool bInterfaceFound = false;
    // Gathers the signatures of slots that have the right name but other arguments. If it is still
    // empty after the search, no slot of that name could be called at all.
    QStringList signatures;
    for (QObject* pChild : m_pObject->children()) {
        if (!qobject_cast<QDBusAbstractAdaptor*>(pChild))
            continue;
        const QString strAdaptorInterface = DBusInterfaceOf(pChild);
        // A call may leave its interface out; then the adaptors are searched in child order and
        // the first slot that matches wins.
        if (strAdaptorInterface.isEmpty() ||
            (!strInterface.isEmpty() && strAdaptorInterface != strInterface))
            continue;
        bInterfaceFound = true;
        for (const QMetaMethod& method : SlotsNamed(pChild, message.member())) {
            QString strSignature;
            if (!InputSignature(method, &strSignature))
                continue;
            // The signatures must be equal, with no conversion between number types: a slot that
            // takes "x" is not called with an "i".
            if (strSignature == message.signature()) {
                Invoke(pChild, method, message, connection);
                return true;
            }
            signatures << QStringLiteral("(%1)").arg(strSignature);
        }
    }
    // Tested before the unknown interface and method cases, because the name does exist. Play
    // called with one string is answered "Play takes the arguments (as), not (s)"; overloads are
    // joined with "or".
    if (!signatures.isEmpty()) {
        connection.send(message.createErrorReply(
            QDBusError::InvalidArgs,
            QStringLiteral("%1 takes the arguments %2, not (%3)")
                .arg(message.member(), signatures.join(QStringLiteral(" or ")),
                     message.signature())));
        return true;
    }
    // An Introspect call without an interface comes this far only when no adaptor has a slot of
    // that name, and is then left to Qt like one that names the interface.
    if (strInterface.isEmpty() && message.member() == QLatin1String("Introspect"))
        return false;
    // With an interface named and found, or with none named, the missing part is the method, and
    // the reply at the end says so.
    if (!strInterface.isEmpty() && !bInterfaceFound) {
        connection.send(message.createErrorReply(
            QDBusError::UnknownInterface,
            QStringLiteral("No interface %1 at %2").arg(strInterface, message.path())));
        return true;
    }
    connection.send(message.createErrorReply(
        QDBusError::UnknownMethod,
        QStringLiteral("No method %1 in %2 at %3")
            .arg(message.member(),
                 strInterface.isEmpty() ? QStringLiteral("any interface") : strInterface,
                 message.path())));
    return true;
}

void CDBusObject::Invoke(QObject* pAdaptor, const QMetaMethod& method, const QDBusMessage& message,
                         const QDBusConnection& connection)
{
    // The arguments in the parameters' own types; argv[0] takes the result.
    const QVariantList arguments = message.arguments();
    // Has to be complete before argv is built, since argv keeps pointers into these variants. The
    // message comes last, so parameter i is also argument i of the call.
    std::vector<QVariant> values;
    values.reserve(static_cast<size_t>(method.parameterCount()));
    for (int i = 0; i < method.parameterCount(); ++i)
        values.push_back(IsMessageParameter(method, i)
                             ? QVariant::fromValue(message)
                             : ArgumentAs(arguments.value(i), method.parameterMetaType(i)));
    QVariant result;
    // Gives the slot storage of its return type to write into. For a void slot result stays
    // invalid, which makes argv[0] null and the reply empty.
    if (method.returnMetaType() != QMetaType::fromType<void>())
        result = QVariant(method.returnMetaType());
    std::vector<void*> argv;
    argv.reserve(values.size() + 1);
    argv.push_back(result.isValid() ? result.data() : nullptr);
    for (QVariant& value : values)
        argv.push_back(value.data());
    // Calls the slot directly, so it has returned and result is filled in before the next line.
    // methodIndex() counts from the root class, as metacall expects.
    QMetaObject::metacall(pAdaptor, QMetaObject::InvokeMetaMethod, method.methodIndex(),
                          argv.data());
    // A slot that has answered already, or will, has said so on the message.
    if (message.isDelayedReply() || !message.isReplyRequired())
        return;
    connection.send(result.isValid() ? message.createReply(result) : message.createReply());
}
