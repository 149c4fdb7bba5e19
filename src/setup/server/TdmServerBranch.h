#pragma once

#include "framework/server/TdmBaseDSUpdateProvider.h"

// The agency's branches, each row joined with its one-to-one invoice and
// itinerary print defaults (ItinInvDefaults). Rows are written by hand,
// statement by statement, each checked to touch exactly one row;
// LinkedRecordsExist is 1 when an invoice, reservation card, payment or
// profile of the agency uses the branch.
class TdmServerBranch : public TdmBaseDSUpdateProvider
{
public:
    TModuleQuery InsertItinInvDefaults{QStringLiteral("InsertItinInvDefaults"), true};
    TModuleQuery UpdateItinInvDefaults{QStringLiteral("UpdateItinInvDefaults"), true};
    TModuleQuery DeleteItinInvDefaults{QStringLiteral("DeleteItinInvDefaults"), true};

    QString ClassName() const override { return QStringLiteral("TdmServerBranch"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
    void BeforeApplyUpdates() override;
    void InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, const QString &ProviderName,
                                bool &Applied, TUpdateKind UpdateKind) override;

    // The columns of each table in the order of the result dataset.
    static const QStringList &BranchColumns();
    static const QStringList &DefaultsColumns();

protected:
    void UnbindQueries() override;

private:
    void PrepareStatements();
};
