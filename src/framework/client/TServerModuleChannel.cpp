/*
 * Supplies the interface's defaults: the provider methods raise through NotAProvider, so a channel
 * without a provider need not override them.
 */
#include "framework/client/TServerModuleChannel.h"

#include "platform/Exception.h"

TServerModuleChannel::~TServerModuleChannel() = default;

TTransportValue TServerModuleChannel::Call(const QString &Method, const TTransportValues &Args, const QString &OnceKey)
{
    // The virtual overload takes a list it may change; whatever it writes there is dropped with
    // this copy.
    TTransportValues args = Args;
    return Call(Method, args, OnceKey);
}

void TServerModuleChannel::NotAProvider() const
{
    throw Exception(ServerClassName() + QStringLiteral(" is not TdmBaseDSProvider"));
}

TClientDataSet *TServerModuleChannel::ProviderMainDataset()
{
    NotAProvider();
}

TClientDataSet *TServerModuleChannel::ProviderCopyDataset()
{
    NotAProvider();
}

void TServerModuleChannel::ProviderFetchParams(TClientDataSet &)
{
    NotAProvider();
}

void TServerModuleChannel::ProviderOpen(TClientDataSet &)
{
    NotAProvider();
}

qint64 TServerModuleChannel::ProviderApplyUpdates(TClientDataSet &, const QString &)
{
    NotAProvider();
}
