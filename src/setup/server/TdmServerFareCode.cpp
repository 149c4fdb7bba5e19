/*
 * Defines the fare code table and takes over the saving of its rows through a callback. Ordinary
 * changes go on to the general routine; only a changed code is written here, as a delete followed
 * by an insert.
 */
#include "setup/server/TdmServerFareCode.h"

#include "foundation/dataset/DatasetProcs.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerFareCode)

TdmServerFareCode::TdmServerFareCode()
{
    CachedDatasetName = QStringLiteral("FareCodeCDS");
}

void TdmServerFareCode::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerSetupTable::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("FareCode");
    FieldDefs.TableAlias = QStringLiteral("F");
    FieldDefs.AddString(QStringLiteral("FareCode"), 2, TVeskoFieldFlagsSet{tffPKField});
    FieldDefs.AddString(QStringLiteral("FareDesc"), 80);
    FieldDefs.AddAgencyLinkNo();
    // The callback keeps a pointer to this module, so the definitions must not be used after the
    // module is gone.
    FieldDefs.OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied) {
        ProcessFareCodeUpdate(Delta, Kind, Defs, Applied);
    };
}

void TdmServerFareCode::ProcessFareCodeUpdate(TClientDataSet &Delta, TUpdateKind UpdateKind, TVeskoFieldDefs &FieldDefs,
                                              bool &Applied)
{
    Applied = true;
    TField *code = Delta.FieldByName(QStringLiteral("FareCode"));
    // Inserts, deletes and changes to the description alone leave the key as it is and need no
    // special handling.
    if (UpdateKind != ukModify || !DatasetProcs::DeltaFieldModified(*code)) {
        ProcessDeltasFromFieldDefs(Delta, UpdateKind, FieldDefs);
        return;
    }
    TModuleQuery &q = UpdateBlobQuery;
    q.SetSQL(QStringLiteral("delete from FareCode where FareCode=:OldFareCode and Agency_LinkNo=:AGENCY_LINKNO"));
    q.SetParam(QStringLiteral("OldFareCode"), FieldValueOfKind(*code, fvtOld));
    SetAgencyParam(q);
    LogQueryStart(q);
    LogQueryParams(q);
    // The old row must be gone before the new one is written; if it was not found, nothing is
    // inserted.
    if (ExecuteQuery(q) != 1)
        throw Exception(QStringLiteral("Error Updating FareCode"));
    q.SetSQL(QStringLiteral("insert into FareCode (FareCode, FareDesc, Agency_LinkNo) values (:FareCode, :FareDesc, "
                            ":AGENCY_LINKNO)"));
    q.SetParam(QStringLiteral("FareCode"), FieldValueOfKind(*code, fvtNew));
    // The delete took the description with it, so it is sent again even when only the code
    // changed. A column added to the table must be added to this insert too, or a rename loses it.
    q.SetParam(QStringLiteral("FareDesc"), GetFieldValue(*Delta.FieldByName(QStringLiteral("FareDesc"))));
    SetAgencyParam(q);
    LogQueryStart(q);
    LogQueryParams(q);
    if (ExecuteQuery(q) != 1)
        throw Exception(QStringLiteral("Error Updating FareCode"));
}
