/*
 * Reads and saves the general-ledger accounts assigned to travel types, banks and other named
 * uses. GetData builds a single master row and fills four nested datasets in it, one query each.
 * On saving, the name of the nested dataset tells which account kinds a changed row stands for,
 * and UpdateAccount writes them to GLSetup one at a time. Kinds 5 and 6 belong to banks, 7 to the
 * named uses and the rest to travel types.
 */
#include "setup/server/TdmServerGLSetup.h"

#include "foundation/dataset/DatasetProcs.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerGLSetup)

namespace
{
// The travel-type account kinds, in the order they are written; the field
// of each is "GLNo" followed by the kind.
const int kTravelTypeKinds[] = {1, 2, 3, 4, 8, 9};

// Turns the GLSetup rows of a travel type, one per kind, into one row with a pair of columns per
// kind. For kind 2 it adds GLNo2 and GLName2, read through the joins gs2 and g2.
QString TravelTypeSQL()
{
    QStringList columns{QStringLiteral("gs1.setupnumber SetupNumber"), QStringLiteral("tt.traveltype TravelType")};
    QStringList joins{QStringLiteral("join traveltype tt on tt.traveltypeno=gs1.setupnumber and "
                                     "tt.agency_linkno=gs1.agency_linkno")};
    for (int t : kTravelTypeKinds) {
        columns << QStringLiteral("gs%1.gl_linkno GLNo%1, g%1.glname GLName%1").arg(t);
        // Kind 1 is the table the select starts from, so it needs no join of its own. A travel
        // type without a row of kind 1 is therefore not listed, while other missing kinds just
        // give nulls.
        if (t != 1)
            joins << QStringLiteral("left join glsetup gs%1 on gs%1.glsetuptype_linkno=%1 and "
                                    "gs%1.setupnumber=gs1.setupnumber and gs%1.agency_linkno=gs1.agency_linkno")
                         .arg(t);
        joins << QStringLiteral("left join gl g%1 on g%1.glno=gs%1.gl_linkno and g%1.agency_linkno=gs1.agency_linkno")
                     .arg(t);
    }
    return QStringLiteral("select %1 from glsetup gs1 %2 where gs1.glsetuptype_linkno=1 and "
                          "gs1.agency_linkno=:agencyno order by tt.sortno, gs1.glsetuptype_linkno")
        .arg(columns.join(QStringLiteral(", ")), joins.join(QLatin1Char(' ')));
}

// Starts from the bank table, so a bank without account rows is still listed, with null accounts.
// Kind 5 appears as GLNo1 and kind 6 as GLNo2.
const char *const kBankSQL =
    "select b.bankno BankNo, b.remarks Remarks, gs5.gl_linkno GLNo1, g5.glname GLName1, gs6.gl_linkno GLNo2, "
    "g6.glname GLName2 from bank b "
    "left join glsetup gs5 on gs5.glsetuptype_linkno=5 and gs5.setupnumber=b.bankno and gs5.agency_linkno=b.agency_linkno "
    "left join gl g5 on g5.glno=gs5.gl_linkno and g5.agency_linkno=b.agency_linkno "
    "left join glsetup gs6 on gs6.glsetuptype_linkno=6 and gs6.setupnumber=b.bankno and gs6.agency_linkno=b.agency_linkno "
    "left join gl g6 on g6.glno=gs6.gl_linkno and g6.agency_linkno=b.agency_linkno "
    "where b.agency_linkno=:agencyno order by b.bankno";

// The print order is a null cast to integer, which gives the declared PrintOrder field a typed but
// empty column.
const char *const kMiscSQL =
    "select setupnumber, gs.gl_linkno, gs.setupname, g.glname, Cast(null as integer) printorder from glsetup gs   "
    "left join gl g on g.glno=gs.gl_linkno and g.agency_linkno=gs.agency_linkno where gs.glsetuptype_linkno=7 and "
    "gs.setupname is not null and gs.agency_linkno=:agencyno";

// Gives three account ranges: 1 over all categories, 2 over types 1 to 3 and 3 over types 4 to 6.
// With 1000-1999 in type 1 and 4000-4999 in type 4 they are 1000-4999, 1000-1999 and 4000-4999. An
// agency without categories still gets three rows, with null limits.
const char *const kMinMaxSQL =
    "select min(minglno) MinGLNo, max(maxglno) MaxGLNo, 1 GLCatType from glcategory where agency_linkno=:agencyno "
    "union all select min(minglno) MinGLNo, max(maxglno) MaxGLNo, 2 GLCatType from glcategory where cat_type in "
    "(1,2,3) and agency_linkno=:agencyno union all select min(minglno) MinGLNo, max(maxglno) MaxGLNo, 3 GLCatType "
    "from glcategory where cat_type in (4,5,6) and agency_linkno=:agencyno order by 3";
} // namespace

// The field names match the column names of the four statements above, apart from case, and must
// be changed together with them.
void TdmServerGLSetup::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    TFieldDefs &tt = FieldDefs.Add(QStringLiteral("GLSetupByTTQuery"), ftDataSet).ChildDefs();
    tt.Add(QStringLiteral("SetupNumber"), ftInteger);
    tt.Add(QStringLiteral("TravelType"), ftString, 40);
    for (int t : kTravelTypeKinds) {
        tt.Add(QStringLiteral("GLNo%1").arg(t), ftInteger);
        tt.Add(QStringLiteral("GLName%1").arg(t), ftString, 80);
    }
    TFieldDefs &bank = FieldDefs.Add(QStringLiteral("GLSetupByBankQuery"), ftDataSet).ChildDefs();
    bank.Add(QStringLiteral("BankNo"), ftInteger);
    bank.Add(QStringLiteral("Remarks"), ftString, 128);
    bank.Add(QStringLiteral("GLNo1"), ftInteger);
    bank.Add(QStringLiteral("GLName1"), ftString, 80);
    bank.Add(QStringLiteral("GLNo2"), ftInteger);
    bank.Add(QStringLiteral("GLName2"), ftString, 80);
    TFieldDefs &misc = FieldDefs.Add(QStringLiteral("GLSetupMiscQuery"), ftDataSet).ChildDefs();
    misc.Add(QStringLiteral("SetupNumber"), ftInteger);
    misc.Add(QStringLiteral("SetupName"), ftString, 30);
    misc.Add(QStringLiteral("GL_LinkNo"), ftInteger);
    misc.Add(QStringLiteral("GLName"), ftString, 80);
    misc.Add(QStringLiteral("PrintOrder"), ftInteger);
    TFieldDefs &minMax = FieldDefs.Add(QStringLiteral("GLMinMaxQuery"), ftDataSet).ChildDefs();
    minMax.Add(QStringLiteral("MinGLNo"), ftInteger);
    minMax.Add(QStringLiteral("MaxGLNo"), ftInteger);
    minMax.Add(QStringLiteral("GLCatType"), ftInteger);
}

// Needs the master row to be current already, because the nested rows are added to that row. All
// four fills share DetailQuery, one after the other.
void TdmServerGLSetup::FillNested(TClientDataSet &DataSet, const QString &NestedFieldName, const QString &SQL)
{
    DetailQuery.SetSQL(ExpandMacros(SQL));
    AssignProviderParams(DetailQuery, true);
    LogQueryStart(DetailQuery);
    LogQueryParams(DetailQuery);
    OpenQuery(DetailQuery, false);
    LogQueryExecutionTime(DetailQuery);
    try {
        TClientDataSet *nested =
            static_cast<TDataSetField *>(DataSet.FieldByName(NestedFieldName))->NestedDataSet();
        DatasetProcs::IntArray map;
        for (TQueryResultDataSet &rows = *DetailQuery.Rows(); !rows.Eof(); rows.Next())
            DatasetProcs::CopyDatasetRecord(rows, *nested, Misc::ParseStr(), QString(), QString(), true, false, map);
        nested->First();
    } catch (...) {
        // Closed on failure as well, so that the shared query is not left open with half-read
        // rows.
        DetailQuery.Close();
        throw;
    }
    DetailQuery.Close();
}

void TdmServerGLSetup::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSUpdateProvider::GetData(DataSet, SourceQuery);
    // The master row has no values of its own; it must exist before the nested datasets can be
    // filled.
    DataSet.Append();
    DataSet.Post();
    FillNested(DataSet, QStringLiteral("GLSetupByTTQuery"), TravelTypeSQL());
    FillNested(DataSet, QStringLiteral("GLSetupByBankQuery"), QString::fromLatin1(kBankSQL));
    FillNested(DataSet, QStringLiteral("GLSetupMiscQuery"), QString::fromLatin1(kMiscSQL));
    FillNested(DataSet, QStringLiteral("GLMinMaxQuery"), QString::fromLatin1(kMinMaxSQL));
    DataSet.First();
}

void TdmServerGLSetup::BeforeApplyUpdates()
{
    TdmBaseDSUpdateProvider::BeforeApplyUpdates();
    // The agency is part of the key: another agency's rows of the same
    // numbers are never touched.
    UpdateQuery.SetSQL(QStringLiteral("Update GLSetup Set GL_LinkNo=:GL_LinkNo Where "
                                      "GLSetupType_LinkNo=:GLSetupType_LinkNo And SetupNumber=:SetupNumber And "
                                      "Agency_LinkNo=:Agency_LinkNo"));
}

// Changes an existing row only. If the agency has no GLSetup row for this kind and number, the
// count is 0 and the save fails instead of adding one.
void TdmServerGLSetup::UpdateAccount(int SetupType, const QVariant &SetupNumber, const QVariant &GLNo)
{
    UpdateQuery.SetParam(QStringLiteral("GLSetupType_LinkNo"), SetupType);
    UpdateQuery.SetParam(QStringLiteral("SetupNumber"), SetupNumber);
    UpdateQuery.SetParam(QStringLiteral("GL_LinkNo"), GLNo);
    SetAgencyParam(UpdateQuery);
    if (ExecuteQuery(UpdateQuery) != 1)
        throw Exception(QStringLiteral("Error Updating G/L Setup"));
}

void TdmServerGLSetup::InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, const QString &ProviderName,
                                              bool &Applied, TUpdateKind UpdateKind)
{
    Q_UNUSED(SourceDS);
    Applied = true;
    // Added and deleted rows are reported as applied but write nothing, since the screens only
    // reassign accounts.
    if (UpdateKind != ukModify)
        return;
    auto value = [&](const QString &Field) { return GetFieldValue(*DeltaDS.FieldByName(Field)); };
    if (ProviderName.compare(QLatin1String("GLSetupByTTQuery"), Qt::CaseInsensitive) == 0) {
        const QVariant setupNumber = value(QStringLiteral("SetupNumber"));
        // Writes all six accounts of the travel type, changed or not, so each of the six rows must
        // exist.
        for (int t : kTravelTypeKinds)
            UpdateAccount(t, setupNumber, value(QStringLiteral("GLNo%1").arg(t)));
    } else if (ProviderName.compare(QLatin1String("GLSetupByBankQuery"), Qt::CaseInsensitive) == 0) {
        const QVariant bankNo = value(QStringLiteral("BankNo"));
        // The digit in the field name is not the account kind here: GLNo1 goes to kind 5 and GLNo2
        // to kind 6, as kBankSQL reads them.
        UpdateAccount(5, bankNo, value(QStringLiteral("GLNo1")));
        UpdateAccount(6, bankNo, value(QStringLiteral("GLNo2")));
    } else if (ProviderName.compare(QLatin1String("GLSetupMiscQuery"), Qt::CaseInsensitive) == 0) {
        UpdateAccount(7, value(QStringLiteral("SetupNumber")), value(QStringLiteral("GL_LinkNo")));
    }
}
