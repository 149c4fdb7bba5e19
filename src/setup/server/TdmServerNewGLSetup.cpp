/*
 * Loads the G/L setup as one carrier row with four nested levels, and writes changed accounts back
 * through a single parameterised update. RunQuery creates the carrier row and FillLevel copies one
 * select into each level; on saving, the handler of an editable level passes a modified row to
 * WriteSetupRow. Each account column stands for one setup type: 1 to 4, 8 and 9 per travel type, 5
 * and 6 per bank, 7 for the miscellaneous rows. Field definitions, select aliases and the type
 * lists must therefore be changed together.
 */
#include "setup/server/TdmServerNewGLSetup.h"

#include "database/session/BaseDatabaseDM.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerNewGLSetup)

namespace
{
// A plain update with no insert: type, number and agency together pick the setup row, and that row
// has to exist already.
const QString kUpdateSQL = QStringLiteral("Update GLSetup Set GL_LinkNo=:GL_LinkNo Where "
                                          "GLSetupType_LinkNo=:GLSetupType_LinkNo And   SetupNumber=:SetupNumber and "
                                          "Agency_LinkNo=:AgencyNo");

// The account of one setup type per travel type: its setup row and its name.
QString TravelTypeJoin(int Type)
{
    // arg replaces every %1, so type 3 yields the aliases s3 and g3 and the joins for several
    // types can stand in one statement. The outer select must supply the alias t. Left joins keep
    // the travel type listed when a type has no setup row or no account.
    return QStringLiteral(" left join glsetup s%1 on s%1.glsetuptype_linkno=%1 and s%1.setupnumber=t.setupnumber and "
                          "s%1.agency_linkno=t.agency_linkno"
                          " left join gl g%1 on g%1.glno=s%1.gl_linkno and g%1.agency_linkno=t.agency_linkno")
        .arg(Type);
}
} // namespace

void TdmServerNewGLSetup::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(FieldDefs);
    // The one row carrying the levels is never written itself.
    FieldDefs.Flags = TVeskoDatasetFlagsSet{};
    // Rows added or removed on the client are taken and ignored (not refused
    // on their way in): only changed accounts are written.
    const TVeskoDatasetFlagsSet updateOnly{tdfInsert, tdfUpdate, tdfDelete};
    // Setup rows are changed only: a new or removed row saves nothing.
    auto onlyModified = [this](TVeskoFieldDefs &Level, const char *NumberField, std::vector<TSetupField> Fields) {
        // No generated statements: the module's one update writes each account.
        Level.OnPrepareQueries = [] {};
        // The field list is captured by value because the handler runs long after onlyModified has
        // returned. NumberField is only a pointer, so callers must pass a string that lives as
        // long as the handler, such as a literal.
        Level.OnProcessUpdates = [this, NumberField, Fields](TClientDataSet &Delta, TUpdateKind UpdateKind,
                                                            TVeskoFieldDefs &, bool &Applied) {
            if (UpdateKind == ukModify)
                WriteSetupRow(Delta, NumberField, Fields);
            Applied = true;
        };
    };

    TVeskoFieldDefs *byTT = FieldDefs.AddChild(QStringLiteral("GLSetupByTT"));
    byTT->Flags = updateOnly;
    byTT->Add(QStringLiteral("SetupNumber"), ftInteger);
    byTT->AddString(QStringLiteral("TravelType"), 40);
    // The suffix is the setup type itself. RunQuery loops over the same six numbers to build its
    // aliases, and a number present in only one of the places leaves a column empty or without a
    // field.
    for (int n : {1, 2, 3, 4, 8, 9}) {
        byTT->Add(QStringLiteral("GLNo%1").arg(n), ftInteger);
        byTT->AddString(QStringLiteral("GLName%1").arg(n), 80);
    }
    onlyModified(*byTT, "SetupNumber",
                 {{1, "GLNo1"}, {2, "GLNo2"}, {3, "GLNo3"}, {4, "GLNo4"}, {8, "GLNo8"}, {9, "GLNo9"}});

    TVeskoFieldDefs *byBank = FieldDefs.AddChild(QStringLiteral("GLSetupByBank"));
    byBank->Flags = updateOnly;
    byBank->Add(QStringLiteral("BankNo"), ftInteger);
    byBank->AddString(QStringLiteral("Remarks"), 128);
    for (int n : {1, 2}) {
        byBank->Add(QStringLiteral("GLNo%1").arg(n), ftInteger);
        byBank->AddString(QStringLiteral("GLName%1").arg(n), 80);
    }
    // Here the suffix is not the setup type: GLNo1 is saved as type 5 and GLNo2 as type 6,
    // matching the s5/g5 and s6/g6 aliases in RunQuery. BankNo serves as the setup number.
    onlyModified(*byBank, "BankNo", {{5, "GLNo1"}, {6, "GLNo2"}});

    TVeskoFieldDefs *misc = FieldDefs.AddChild(QStringLiteral("GLSetupMisc"));
    misc->Flags = updateOnly;
    misc->Add(QStringLiteral("SetupNumber"), ftInteger);
    misc->AddString(QStringLiteral("SetupName"), 30);
    misc->Add(QStringLiteral("GL_LinkNo"), ftInteger);
    misc->AddString(QStringLiteral("GLName"), 80);
    misc->Add(QStringLiteral("PrintOrder"), ftInteger);
    // Only the account is saved. A changed SetupName or PrintOrder does not reach the table.
    onlyModified(*misc, "SetupNumber", {{7, "GL_LinkNo"}});

    // Ranges for the client to read; the level gets no update handler.
    TVeskoFieldDefs *minMax = FieldDefs.AddChild(QStringLiteral("GLMinMax"));
    minMax->Flags = TVeskoDatasetFlagsSet{tdfReadOnly};
    minMax->Add(QStringLiteral("MinGLNo"), ftInteger);
    minMax->Add(QStringLiteral("MaxGLNo"), ftInteger);
    minMax->Add(QStringLiteral("GLCatType"), ftInteger);
}

void TdmServerNewGLSetup::PrepareUpdateQueries()
{
    TdmServerBaseUpdateDataset::PrepareUpdateQueries();
    UpdateQuery.SetSQL(kUpdateSQL);
}

// Writes every account column in Fields for one modified row, not just the column that changed. A
// travel type row runs six updates, a bank row two and a miscellaneous row one, and each needs its
// own setup row.
void TdmServerNewGLSetup::WriteSetupRow(TClientDataSet &Delta, const char *NumberField,
                                        const std::vector<TSetupField> &Fields)
{
    // Covers a call that arrives before PrepareUpdateQueries has set the statement.
    if (!UpdateQuery.HasSQL())
        UpdateQuery.SetSQL(kUpdateSQL);
    const QVariant number = GetFieldValue(*Delta.FieldByName(QString::fromLatin1(NumberField)));
    for (const TSetupField &f : Fields) {
        UpdateQuery.SetParam(QStringLiteral("SetupNumber"), number);
        UpdateQuery.SetParam(QStringLiteral("GLSetupType_LinkNo"), f.Type);
        UpdateQuery.SetParam(QStringLiteral("GL_LinkNo"), GetFieldValue(*Delta.FieldByName(QString::fromLatin1(f.Field))));
        SetAgencyParam(UpdateQuery);
        LogQueryStart(UpdateQuery);
        LogQueryParams(UpdateQuery);
        // Exactly one row must match. Zero means the setup row is missing, and the exception ends
        // the loop before the remaining accounts are written.
        if (ExecuteQuery(UpdateQuery) != 1)
            throw Exception(QStringLiteral("Error Updating G/L Setup"));
    }
}

// Copies the result of SQL into the nested level of the carrier row, matching columns to fields by
// name. The carrier row must be current, and Level must name a child added in
// CreateVeskoFieldDefs, since the cast to a dataset field is not checked.
void TdmServerNewGLSetup::FillLevel(const QString &Level, const QString &SQL)
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    TClientDataSet &rows = dm.RunQuery(ExpandMacros(SQL), true, false);
    TClientDataSet &target = *static_cast<TDataSetField *>(m_mainCDSQuery.FieldByName(Level))->NestedDataSet();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        target.Append();
        for (int i = 0; i < target.FieldCount(); ++i) {
            TField *to = target.Fields(i);
            // A field with no column of its name, or with a null value, is left as Append made it.
            if (TField *from = rows.FindField(to->FieldName()); from && !from->IsNull())
                to->SetValue(from->Value());
        }
        target.Post();
    }
}

void TdmServerNewGLSetup::RunQuery()
{
    PrepareQuery();
    // The levels are nested in this row, so it has to exist before the first FillLevel.
    m_mainCDSQuery.Append();
    m_mainCDSQuery.Post();
    QString byTT = QStringLiteral("select t.setupnumber SetupNumber, tt.traveltype TravelType");
    QString joins;
    // For n = 8 this adds "s8.gl_linkno GLNo8, g8.glname GLName8" to the columns and the matching
    // joins to the statement.
    for (int n : {1, 2, 3, 4, 8, 9}) {
        byTT += QStringLiteral(", s%1.gl_linkno GLNo%1, g%1.glname GLName%1").arg(n);
        joins += TravelTypeJoin(n);
    }
    // The type 1 setup rows drive the list: a travel type without one is not shown, even if it has
    // rows of other types.
    byTT += QStringLiteral(" from glsetup t join traveltype tt on tt.traveltypeno=t.setupnumber and "
                           "tt.agency_linkno=t.agency_linkno") +
            joins +
            QStringLiteral(" where t.glsetuptype_linkno=1 and t.agency_linkno=:agencyno "
                           "order by tt.sortno, t.glsetuptype_linkno, t.setupnumber");
    FillLevel(QStringLiteral("GLSetupByTT"), byTT);
    // The bank table drives this list, so a bank account without setup rows still appears, with
    // empty accounts. The number is taken from gl, so it is also empty when the setup row points
    // to an account the agency does not have.
    FillLevel(QStringLiteral("GLSetupByBank"),
              QStringLiteral("select b.bankno BankNo, b.remarks Remarks, g5.glno GLNo1, g5.glname GLName1, "
                             "g6.glno GLNo2, g6.glname GLName2 from bank b "
                             " left join glsetup s5 on s5.glsetuptype_linkno=5 and s5.setupnumber=b.bankno and "
                             "s5.agency_linkno=b.agency_linkno"
                             " left join gl g5 on g5.glno=s5.gl_linkno and g5.agency_linkno=b.agency_linkno"
                             " left join glsetup s6 on s6.glsetuptype_linkno=6 and s6.setupnumber=b.bankno and "
                             "s6.agency_linkno=b.agency_linkno"
                             " left join gl g6 on g6.glno=s6.gl_linkno and g6.agency_linkno=b.agency_linkno"
                             " where b.agency_linkno=:agencyno order by b.bankno"));
    // Setup rows without a name are left out. printorder is selected as a constant null, so
    // PrintOrder stays empty.
    FillLevel(QStringLiteral("GLSetupMisc"),
              QStringLiteral("select setupnumber, gs.gl_linkno, gs.setupname, g.glname, Cast(null as integer) printorder "
                             "from glsetup gs   left join gl g on g.glno=gs.gl_linkno and "
                             "g.agency_linkno=gs.agency_linkno where gs.glsetuptype_linkno=7 and gs.setupname is not "
                             "null and gs.agency_linkno=:agencyno order by setupnumber"));
    // Yields three rows, told apart by GLCatType: 1 spans all categories, 2 those with cat_type 1
    // to 3, and 3 those with 4 to 6. An aggregate without grouping returns a row even when nothing
    // matches, so a range can be null but its row is there. "order by 3" sorts on the third
    // column, GLCatType.
    FillLevel(QStringLiteral("GLMinMax"),
              QStringLiteral("select min(minglno) MinGLNo, max(maxglno) MaxGLNo, 1 GLCatType from glcategory where "
                             "agency_linkno=:agencyno union all select min(minglno) MinGLNo, max(maxglno) MaxGLNo, 2 "
                             "GLCatType from glcategory where cat_type in (1,2,3) and agency_linkno=:agencyno union "
                             "all select min(minglno) MinGLNo, max(maxglno) MaxGLNo, 3 GLCatType from glcategory where "
                             "cat_type in (4,5,6) and agency_linkno=:agencyno order by 3"));
    m_mainCDSQuery.First();
}

void TdmServerNewGLSetup::UnbindQueries()
{
    TdmServerBaseUpdateDataset::UnbindQueries();
}
