#pragma once

#include "platform/Exception.h"
#include "platform/transport/TTransportValue.h"

#include <QHash>
#include <QString>

#include <initializer_list>

class TTransportClient;
class TDSAdminClient;

VESKO_EXCEPTION(EInvalidOperation, Exception);
VESKO_EXCEPTION(EProxyMethodNotFound, Exception);

// Invoker of a stub by name: the arguments as generic values in declaration
// order (in-out values written back into them), the result as a generic value.
// A plain function: the generated invokers capture nothing.
using TProxyInvoker = TTransportValue (*)(TDSAdminClient &client, TTransportValues &args);

struct TProxyMethod
{
    QString name;
    TProxyInvoker invoke;
};

// The by-name table of a client class. Lookup ignores the case of the ASCII
// letters only ("deleteRecord" finds DeleteRecord).
class TProxyMethodTable
{
public:
    TProxyMethodTable(std::initializer_list<TProxyMethod> methods);
    const TProxyInvoker *Find(const QString &name) const;
    int Count() const { return int(m_methods.size()); }

    // Upper-cases a to z only, as the lookup compares.
    static QString AsciiUpper(const QString &name);

private:
    QHash<QString, TProxyInvoker> m_methods;
};

// The base of every generated server-method client class: the session's
// transport connection (not owned) and the instance-owner flag. The stubs
// take no locks: one instance is called by one thread at a time.
class TDSAdminClient
{
public:
    // Raises EInvalidOperation when the connection is missing.
    explicit TDSAdminClient(TTransportClient *ADBXConnection);
    TDSAdminClient(TTransportClient *ADBXConnection, bool AInstanceOwner);
    virtual ~TDSAdminClient();
    TDSAdminClient(const TDSAdminClient &) = delete;
    TDSAdminClient &operator=(const TDSAdminClient &) = delete;

    TTransportClient &Connection() const { return *m_connection; }
    bool InstanceOwner() const { return m_instanceOwner; }

    // The next stub call is sent with this once-only key, so that repeating
    // a write after a lost connection does not run it twice. Cleared by that call.
    void SetNextOnceKey(const QString &OnceKey) { m_nextOnceKey = OnceKey; }

    virtual const TProxyMethodTable &MethodTable() const = 0;
    // Calls a stub by name; raises EProxyMethodNotFound for a name the class lacks.
    TTransportValue CallByName(const QString &Name, TTransportValues &Args);
    TTransportValue CallByName(const QString &Name, const TTransportValues &Args = {});

protected:
    TTransportValue Execute(const QString &Method, TTransportValues &Args);

private:
    TTransportClient *m_connection;
    bool m_instanceOwner;
    QString m_nextOnceKey;
};
