#pragma once

#include "platform/transport/TTransportValue.h"

#include <QString>

#include <memory>

class TBaseDatabaseDataModule;
class TClientDataSet;
class TParams;
class TdmBaseDataSnap;

// How one client module reaches its server module: in-process, where the
// channel owns the server module and calls it directly, or over the
// server-method transport, where it sends "<ServerClass>.<Method>" with
// positional arguments. The client module bases speak only to this
// interface, so both ways run the same client code.
//
// Writes and key draws take a once-only key: every attempt of one operation
// is sent with the same key, so that a repeat after a lost connection gets
// the first attempt's outcome. In-process there is no lost connection and
// the key is not needed.
class TServerModuleChannel
{
public:
    virtual ~TServerModuleChannel();

    virtual QString ServerClassName() const = 0;
    // The in-process server module; null over the transport.
    virtual TdmBaseDataSnap *LocalAppServer() const { return nullptr; }
    // The in-process server module's database module; null over the transport.
    virtual TBaseDatabaseDataModule *DatabaseDM() const { return nullptr; }

    // Any other server method of the module, by name. Over the transport
    // only: in-process a business module calls its server module directly
    // through LocalAppServer(), and this raises.
    virtual TTransportValue Call(const QString &Method, TTransportValues &Args, const QString &OnceKey = {}) = 0;
    TTransportValue Call(const QString &Method, const TTransportValues &Args = {}, const QString &OnceKey = {});

    // The server methods every dataset, update and query module has.
    // GetParams: the module's request parameters with their types, no values.
    virtual std::unique_ptr<TParams> GetParams() = 0;
    // Replaces Dataset's structure and rows by the answer to Params.
    virtual void GetData(const TParams &Params, TClientDataSet &Dataset) = 0;
    virtual qint64 GetNewRecNo(const QString &OnceKey) = 0;
    virtual QString DeleteRecord(qint64 RecNo, const QString &OnceKey) = 0;
    // Also a write: the server logs who viewed the number.
    virtual QString DecryptCCNo(qint64 CCRecNo, qint64 ParentRecNo, const QString &OnceKey) = 0;
    // Writes Dataset's change log; returns the key of the saved record.
    virtual qint64 ApplyUpdates(TClientDataSet &Dataset, const QString &OnceKey) = 0;

    // Provider modules: the client dataset on the provider
    // "MainDataSetProvider". The main and copy datasets are null when the
    // client keeps its own (over the transport, and in-process unless the
    // server module hands out its own). Without a provider module these
    // raise "<server class> is not TdmBaseDSProvider".
    virtual TClientDataSet *ProviderMainDataset();
    virtual TClientDataSet *ProviderCopyDataset();
    // Replaces Dataset's parameters by the provider's request parameters.
    virtual void ProviderFetchParams(TClientDataSet &Dataset);
    // Opens Dataset on the rows the provider answers for its parameters.
    virtual void ProviderOpen(TClientDataSet &Dataset);
    // Applies Dataset's change log through the provider, allowing no error,
    // and returns the record number the server hands back.
    virtual qint64 ProviderApplyUpdates(TClientDataSet &Dataset, const QString &OnceKey);

    // The server module's last error and SQL code; in-process only, the
    // transport carries the error in the exception instead.
    virtual QString ExceptionMsg() const { return {}; }
    virtual int ExceptionSQLCode() const { return 0; }

    static QString ProviderName() { return QStringLiteral("MainDataSetProvider"); }

protected:
    [[noreturn]] void NotAProvider() const;
};
