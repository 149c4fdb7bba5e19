#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"

// The newer-generation activity module: one activity with its due-time row
// and invoice link, read by number only and saved through field
// definitions. Unlike the first generation, a new activity is one row
// whatever its user name says. Customer-relationship sessions (application
// type 2000) need the right for the activity's type.
class TdmServerNewActivity : public TdmServerBaseUpdateDataset
{
public:
    TModuleQuery UpdateActDateTimeQuery{QStringLiteral("UpdateActDateTimeQuery"), true};
    TModuleQuery InsertActDateTimeQuery{QStringLiteral("InsertActDateTimeQuery"), true};
    TModuleQuery InsertActInvQuery{QStringLiteral("InsertActInvQuery"), true};
    TModuleQuery DeleteActInvQuery{QStringLiteral("DeleteActInvQuery"), true};

    QString ClassName() const override { return QStringLiteral("TdmServerNewActivity"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void PrepareUpdateQueries() override;
    // Raises "No permission to view activities." for a session that is
    // neither of this program nor of the customer-relationship program
    // and not an administrator's.
    QString PrepareQuery() override;
    // Without recNo nothing is read (a new activity's empty record).
    void RunQuery() override;
    void InternalDeleteRecord(qint64 RecNo, QString &Result) override;

    void ProcessActivityDeltas(TClientDataSet &Delta, TUpdateKind UpdateKind, TVeskoFieldDefs &FieldDefs,
                               bool &Applied);
    void DeleteActivityRecord(int ActTypeNo, qint64 ActivityNo);

protected:
    void UnbindQueries() override;
};
