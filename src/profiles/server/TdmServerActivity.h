#pragma once

#include "framework/server/TdmBaseDSUpdateProvider.h"

// One activity (a reminder or to-do of a user) with its due-time row and its
// invoice link, read by number and saved row by row. A new activity entered
// for several users ("ANN,BOB") becomes one independent activity per user.
// Every statement is limited to the session's agency.
class TdmServerActivity : public TdmBaseDSUpdateProvider
{
public:
    TModuleQuery UpdateActDateTime{QStringLiteral("UpdateActDateTime"), true};
    TModuleQuery InsertActDateTime{QStringLiteral("InsertActDateTime"), true};
    TModuleQuery InsertActInv{QStringLiteral("InsertActInv"), true};
    TModuleQuery DeleteActInv{QStringLiteral("DeleteActInv"), true};

    QString ClassName() const override { return QStringLiteral("TdmServerActivity"); }
    QString GetTableName() override { return QStringLiteral("Activity"); }
    QString GetPrimaryKeyFields() override { return QStringLiteral("ActivityNo"); }
    QString GetGeneratorName() override { return QStringLiteral("ACTIVITYNO_GEN"); }

    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    // Without a RecNo only the structure; with one, that activity.
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
    void PrepareUpdateQueries() override;
    void BeforeApplyUpdates() override;
    void InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, const QString &ProviderName,
                                bool &Applied, TUpdateKind UpdateKind) override;
    void InternalDeleteRecord(qint64 RecNo) override;

    // Deletes the activity row (its other rows go with it). A customer-
    // relationship session needs the delete right for the activity's type
    // (ActTypeNo -1: read from the row).
    void DeleteActivityRecord(int ActTypeNo, qint64 ActivityNo);

    // The columns of table Activity, in the order of the record.
    static const QStringList &ActivityColumns();
    static const QStringList &DateTimeColumns();

protected:
    void UnbindQueries() override;

private:
    void NormalisePrivate(TClientDataSet &Delta);
    void InsertActivity(TClientDataSet &Delta);
    void UpdateActivity(TClientDataSet &Delta);
};
