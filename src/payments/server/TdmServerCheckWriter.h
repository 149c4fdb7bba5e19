#pragma once

#include "framework/server/TdmBaseDSUpdateProvider.h"

// Check layouts, the provider module: the agency's layouts with the
// positioned items of the older format nested (LegacyCWItems, read only).
// A deleted layout takes its older items with it.
class TdmServerCheckWriter : public TdmBaseDSUpdateProvider
{
public:
    TModuleQuery DeleteCheckWriterItemLinkQuery{QStringLiteral("DeleteCheckWriterItemLinkQuery"), true};

    QString ClassName() const override { return QStringLiteral("TdmServerCheckWriter"); }
    QString GetGeneratorName() override { return QStringLiteral("cwno_generator"); }
    QString GetTableName() override { return QStringLiteral("CheckWriterSetup"); }
    QString GetPrimaryKeyFields() override { return QStringLiteral("CWNo"); }

    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
    void InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, const QString &ProviderName, bool &Applied,
                                TUpdateKind UpdateKind) override;

    // Server method: "<name> [<number>]" and a carriage return per item
    // kind, in number order.
    QString GetCWItemList();
    static QString ItemList(TBaseDatabaseDataModule &Dm);

protected:
    void UnbindQueries() override;
};
