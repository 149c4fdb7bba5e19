/*
 * Sends the stub calls of the generated client classes over the session's connection and finds
 * stubs by name. CallByName looks the name up in the class's MethodTable and runs the invoker
 * found there; Execute passes a method name and its arguments to the transport, together with any
 * once-only key set beforehand.
 */
#include "proxy/TDSAdminClient.h"

#include "platform/transport/TTransportClient.h"

TProxyMethodTable::TProxyMethodTable(std::initializer_list<TProxyMethod> methods)
{
    for (const auto &m : methods)
        m_methods.insert(AsciiUpper(m.name), m.invoke);
}

const TProxyInvoker *TProxyMethodTable::Find(const QString &name) const
{
    auto it = m_methods.constFind(AsciiUpper(name));
    return it == m_methods.constEnd() ? nullptr : &*it;
}

QString TProxyMethodTable::AsciiUpper(const QString &name)
{
    QString s = name;
    for (QChar &c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return s;
}

TDSAdminClient::TDSAdminClient(TTransportClient *ADBXConnection) : TDSAdminClient(ADBXConnection, true)
{
}

TDSAdminClient::TDSAdminClient(TTransportClient *ADBXConnection, bool AInstanceOwner)
    : m_connection(ADBXConnection), m_instanceOwner(AInstanceOwner)
{
    if (!m_connection)
        throw EInvalidOperation(QStringLiteral("Connection cannot be nil.  Make sure the connection has been opened."));
}

TDSAdminClient::~TDSAdminClient() = default;

TTransportValue TDSAdminClient::Execute(const QString &Method, TTransportValues &Args)
{
    // Taken out before the call, so a call that throws has used up the key too and the next one
    // cannot inherit it.
    const QString onceKey = std::exchange(m_nextOnceKey, QString());
    return m_connection->Call(Method, Args, onceKey);
}

TTransportValue TDSAdminClient::CallByName(const QString &Name, TTransportValues &Args)
{
    const TProxyInvoker *invoker = MethodTable().Find(Name);
    if (!invoker)
        throw EProxyMethodNotFound(QStringLiteral("Method %1 Not Found").arg(Name));
    return (*invoker)(*this, Args);
}

TTransportValue TDSAdminClient::CallByName(const QString &Name, const TTransportValues &Args)
{
    // The invoker writes in-out values back into its arguments; here they land in the copy and are
    // dropped, leaving the caller's list unchanged.
    TTransportValues copy = Args;
    return CallByName(Name, copy);
}
