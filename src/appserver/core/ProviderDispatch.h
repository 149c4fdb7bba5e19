/*
 * Turns a provider module's class into remote calls for reading its parameters and records and for
 * saving changes. Register looks at compile time at which operations the class has and registers
 * only the matching calls. Each handler checks the provider name first, then runs the work on a
 * module through the store and converts the result for transport. For a save, ReadDelta first
 * rebuilds the client's changes as a dataset.
 */
#pragma once

#include "appserver/core/TServerModuleStore.h"
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "foundation/datasetjson/TransportValues.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"
#include "platform/transport/TTransportDispatcher.h"

// The provider calls of a provider server module, "<ServerClass>.AS_GetParams",
// "AS_GetRecords" and "AS_ApplyUpdates", each naming the provider first: the
// client dataset of a provider module fetches and saves through them.
namespace ProviderDispatch
{
VESKO_EXCEPTION(EProviderNotFound, Exception);

// The name comes from the class's static ProviderName() if it has one, otherwise the common
// default. This is settled at compile time, so a class opts in just by declaring the function.
template <class T> QString ProviderNameOf()
{
    if constexpr (requires { T::ProviderName(); })
        return T::ProviderName();
    else
        return QStringLiteral("MainDataSetProvider");
}

// The case of the name does not matter: "maindatasetprovider" matches "MainDataSetProvider". A
// call without arguments counts as asking for an empty name and fails with the same exception as a
// wrong one.
inline void CheckProvider(const TTransportValues &Args, const QString &Name)
{
    const QString asked = Args.isEmpty() ? QString() : TransportValues::ToText(Args.at(0));
    if (asked.compare(Name, Qt::CaseInsensitive) != 0)
        throw EProviderNotFound(QStringLiteral("Provider %1 Not Found").arg(asked));
}

// The delta of a save as a client dataset with its change log: the
// structure the client sent along, or else the module's field definitions.
template <class T> void ReadDelta(T &Module, const TTransportValues &Args, TClientDataSet &Delta)
{
    // The structure is an optional third argument; a missing or blank one selects the module's own
    // definitions.
    const QString structure = Args.size() > 2 ? TransportValues::ToText(Args.at(2)) : QString();
    if (!structure.trimmed().isEmpty()) {
        TDatasetJSONConverter::JSONObjectToDataset(TJSONValue::Parse(structure).AsObject(), Delta, true);
    } else {
        // The definitions are built only if the module has none yet, so that fields are not added
        // a second time.
        if (Module.VeskoFieldDefs().Count() == 0)
            Module.CreateVeskoFieldDefs(Module.VeskoFieldDefs());
        TVeskoFieldDefs::PopulateFieldDefs(Module.VeskoFieldDefs(), Delta.FieldDefs(), false);
        // The fields must be defined and the dataset created before the delta is read into it
        // below.
        Delta.CreateDataSet();
    }
    const TJSONValue delta = TJSONValue::Parse(TransportValues::ToText(Args.at(1)));
    // Valid JSON of another shape, such as an array, is refused here, because the converter below
    // needs an object.
    if (!delta.IsObject())
        throw Exception(QStringLiteral("%1.AS_ApplyUpdates: Error Parsing JSON").arg(Module.ClassName()));
    TDatasetJSONConverter::JSONObjectToDeltaDataset(delta.AsObject(), Delta, &Module.VeskoFieldDefs());
}

// A module without the provider's operations answers none of the calls.
template <class T> void Register(TTransportDispatcher &Dispatcher, TServerModuleStore &Store, const QString &ServerClass)
{
    const QString prefix = ServerClass + QLatin1Char('.');
    // Both operations must be present for either call to be registered. A class whose signatures
    // do not fit compiles without complaint but gets no handlers, so keep them in step with this
    // condition.
    if constexpr (requires(T &m, const TParams &p, QVariant &o) { m.GetProviderParams(); m.GetRecords(p, o); }) {
    Dispatcher.Register(prefix + QStringLiteral("AS_GetParams"),
                        [&Store, ServerClass](TTransportCallContext &Context, TTransportValues &Args) {
                            // Checked before Store.Run, so a wrong provider name does not reach a
                            // module.
                            CheckProvider(Args, ProviderNameOf<T>());
                            return Store.Run<T>(Context, ServerClass, QStringLiteral("AS_GetParams"), Args, [](T &Module) {
                                return TransportValues::FromParams(Module.GetProviderParams());
                            });
                        });
    Dispatcher.Register(prefix + QStringLiteral("AS_GetRecords"),
                        [&Store, ServerClass](TTransportCallContext &Context, TTransportValues &Args) {
                            CheckProvider(Args, ProviderNameOf<T>());
                            TransportValues::CheckArgCount(Args, 2, ServerClass + QStringLiteral(".AS_GetRecords"));
                            std::unique_ptr<TParams> params = TransportValues::ToParams(Args.at(1));
                            // Parameters that convert to nothing become an empty set, because
                            // GetRecords takes a reference.
                            if (!params)
                                params = std::make_unique<TParams>();
                            return Store.Run<T>(Context, ServerClass, QStringLiteral("AS_GetRecords"), Args, [&](T &Module) {
                                // GetRecords requires this argument, but its value is not sent
                                // back to the client.
                                QVariant ownerData;
                                return TransportValues::FromDataset(Module.GetRecords(*params, ownerData));
                            });
                        });
    }
    // Tested apart from the reading calls, so a module may offer saving without them, or the other
    // way round.
    if constexpr (requires(T &m, TClientDataSet &d, QVariant &o) { m.ApplyUpdates(d, o); }) {
        Dispatcher.Register(prefix + QStringLiteral("AS_ApplyUpdates"),
                            [&Store, ServerClass](TTransportCallContext &Context, TTransportValues &Args) {
                                CheckProvider(Args, ProviderNameOf<T>());
                                // ReadDelta reads the argument at index 1 without checking, so the
                                // count is checked first.
                                TransportValues::CheckArgCount(Args, 2, ServerClass + QStringLiteral(".AS_ApplyUpdates"));
                                return Store.Run<T>(Context, ServerClass, QStringLiteral("AS_ApplyUpdates"), Args, [&](T &Module) {
                                    TClientDataSet delta;
                                    ReadDelta(Module, Args, delta);
                                    // ApplyUpdates may put a value here, and it becomes the call's
                                    // answer. A value left unset, or one that is not a number, is
                                    // sent as 0.
                                    QVariant ownerData;
                                    // No error is allowed: the first failed row fails the save.
                                    if (Module.ApplyUpdates(delta, ownerData) > 0)
                                        throw Exception(Module.GetExceptionMsg());
                                    return TransportValues::FromInt64(ownerData.toLongLong());
                                });
                            });
    }
}
}
