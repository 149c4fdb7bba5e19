/*
 * Maintains the HomeHost table through the shared setup-table base, which gets the table, its
 * generator key and its columns from the definitions here. CheckDelete stands apart from that path
 * and queries the database directly for uses of a code.
 */
#include "setup/server/TdmServerHomeHost.h"

#include "database/session/TConnectionBorrow.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerHomeHost)

void TdmServerHomeHost::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerSetupTable::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("HomeHost");
    FieldDefs.AddGeneratorField(QStringLiteral("HomeHostNo"), QStringLiteral("HOMEHOSTNO_GENERATOR"));
    FieldDefs.Add(QStringLiteral("TypeNo"), ftInteger);
    FieldDefs.AddString(QStringLiteral("Code"), 10);
    FieldDefs.AddString(QStringLiteral("Description"), 128);
    FieldDefs.Add(QStringLiteral("DefaultBranch"), ftInteger);
    FieldDefs.AddAgencyLinkNo();
}

// The two selects are joined into one list of uses, and an empty list means the code is free. A
// code on one booking and no invoice gives one row, so Eof is false after First and the answer is
// false. A further table that refers to HomeHost needs its own select in the union.
bool TdmServerHomeHost::CheckDelete(qint64 HomeHostNo)
{
    TConnectionBorrow borrow(DatabaseDM(), QStringLiteral("CheckDelete"));
    const TQueryParams params{{QStringLiteral("homehostno"), HomeHostNo}};
    DatabaseDM().PrepareQuery(
        QStringLiteral("select invoiceno from invoice where homehost_linkno=:homehostno and agency_linkno=:Agencyno "
                       "union all "
                       "select bookingno from booking where homehost_linkno=:homehostno and agency_linkno=:Agencyno"));
    TClientDataSet &rows = DatabaseDM().RunPreparedQuery(true, false, &params, true);
    rows.First();
    return rows.Eof();
}
