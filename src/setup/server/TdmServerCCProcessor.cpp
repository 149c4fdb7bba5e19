/*
 * Reads and saves the agency's card processors together with the fee rates of their card types. A
 * read runs one joined query, has it split into processor rows with nested card rows, and
 * deciphers the user names before the rows go out. A save sets the statement texts first, then
 * handles one changed row per call: the dataset name and the kind of change pick the statement.
 * Parameters carry the column names, with old_ in front for the key as it was before the edit.
 * Credentials are enciphered on their way in, and a separate call hands them back in plain.
 */
#include "setup/server/TdmServerCCProcessor.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "database/session/TConnectionBorrow.h"
#include "foundation/dataset/DatasetProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerCCProcessor)

namespace
{
// The key of a processor within one agency. The agency itself is not listed, because it is no
// field of the rows and is bound separately with SetAgencyParam.
const QStringList kKey = {QStringLiteral("Bank_LinkNo"), QStringLiteral("CCProcessorType_LinkNo"),
                          QStringLiteral("Branch_LinkNo")};
// The columns that insert and update both take straight from the delta; each name is also the name
// of an SQL parameter. UserName and Pwd are left out because they have to be enciphered first.
const QStringList kProcessorColumns = {QStringLiteral("Bank_LinkNo"),  QStringLiteral("CCProcessorType_LinkNo"),
                                       QStringLiteral("Profile_LinkNo"), QStringLiteral("VeskoReference"),
                                       QStringLiteral("Timeout"),      QStringLiteral("Branch_LinkNo")};
// Names the nested dataset in the field definitions, in the query split and in the updates, so the
// three must stay the same.
const QString kCardQuery = QStringLiteral("CardQuery");

QVariant Value(TClientDataSet &Delta, const QString &Name)
{
    return TdmBaseDataSnap::GetFieldValue(*Delta.FieldByName(Name));
}

// The value before the edit, needed in where clauses. When a branch changes from 3 to 5, the
// stored row is still found under old_Branch_LinkNo=3, while Value supplies the 5 to write.
QVariant OldValue(TClientDataSet &Delta, const QString &Name)
{
    return TdmBaseDataSnap::FieldValueOfKind(*Delta.FieldByName(Name), TdmBaseDataSnap::fvtOld);
}
} // namespace

void TdmServerCCProcessor::CreateVeskoFieldDefs(TVeskoFieldDefs &Defs)
{
    Defs.TableName = QStringLiteral("CCProcessors");
    Defs.TableAlias = QStringLiteral("CCP");
    for (const QString &k : kKey)
        Defs.Add(k, ftInteger);
    Defs.Add(QStringLiteral("Profile_LinkNo"), ftLargeint);
    // Plain values: UserName deciphered for the list, Pwd only on its way in.
    Defs.AddString(QStringLiteral("UserName"), 80);
    // No field is declared for the password's cipher, so the list has no place in which it could
    // travel to the client.
    Defs.AddString(QStringLiteral("Pwd"), 80);
    Defs.Add(QStringLiteral("VeskoReference"), ftInteger);
    Defs.Add(QStringLiteral("Timeout"), ftInteger);
    Defs.AddString(QStringLiteral("ProcessorTypeName"), 25);
    Defs.AddString(QStringLiteral("Name"), 80);
    // Read to decipher the user name, emptied before the rows leave.
    Defs.Add(QStringLiteral("UserName_Encrypt"), ftBlob);
    TVeskoFieldDefs *cards = Defs.AddChild(kCardQuery);
    cards->TableName = QStringLiteral("CCProcessorCards");
    cards->TableAlias = QStringLiteral("CCPC");
    // The cards repeat the processor's key, since ProcessCard reads the old key from the card row
    // itself when it updates or deletes.
    for (const QString &k : kKey)
        cards->Add(k, ftInteger);
    cards->Add(QStringLiteral("CCType_LinkNo"), ftInteger);
    cards->Add(QStringLiteral("Rate"), ftFloat);
    cards->Add(QStringLiteral("TranFee"), ftFloat);
    cards->AddString(QStringLiteral("Name"), 40);
}

void TdmServerCCProcessor::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSUpdateProvider::GetData(DataSet, SourceQuery);
    QString processorCols;
    QString cardCols;
    // The excluded names are no columns of CCProcessors: two are filled by subselects in the
    // statement below, and UserName and Pwd have no plain column at all.
    GenerateFieldList(DataSet, QStringLiteral("UserName,Pwd,ProcessorTypeName,Name"), processorCols, QString(),
                      QStringLiteral("CCP."));
    GenerateFieldList(DataSet, QStringLiteral("Name"), cardCols, kCardQuery, QStringLiteral("CCPC."));
    // The left join keeps processors without cards. A processor with three card types comes back
    // as three rows, one without any as a single row whose card columns are null. Sorting by the
    // processor key first keeps the rows of one processor together.
    const QString sql =
        QStringLiteral("select %1, (select ProcessorTypeName from CCProcessorTypes where "
                       "ProcessorTypeNo=CCP.CCProcessorType_LinkNo) ProcessorTypeName, "
                       "(select Name from Profile where ProfileNo=CCP.Profile_LinkNo) Name, %2, "
                       "(select Name from CCTypes where TypeNo=CCPC.CCType_LinkNo) CardQ_Name "
                       "from CCProcessors CCP left join CCProcessorCards CCPC on CCPC.Branch_LinkNo=CCP.Branch_LinkNo "
                       "and CCPC.Bank_LinkNo=CCP.Bank_LinkNo and CCPC.CCProcessorType_LinkNo=CCP.CCProcessorType_LinkNo "
                       "and CCPC.Agency_LinkNo=CCP.Agency_LinkNo where CCP.Agency_LinkNo=:Agency_LinkNo "
                       "order by CCP.Bank_LinkNo, CCP.CCProcessorType_LinkNo, CCP.Branch_LinkNo, CCPC.CCType_LinkNo")
            .arg(processorCols, cardCols);
    // Splits the joined rows by the processor key into master rows, with the cards keyed by
    // CCType_LinkNo below them. UserName and Pwd are named because the result has no such columns.
    ProcessMasterDetailQuery(MainQuery, DataSet, sql, kKey.join(QLatin1Char(',')),
                             {QStringLiteral("CardQuery,CCType_LinkNo")}, QStringLiteral("UserName,Pwd"), true, false,
                             0, 0, 0, nullptr, true);
    // The user name in plain for the list; no cipher leaves the server.
    TField *cipher = DataSet.FieldByName(QStringLiteral("UserName_Encrypt"));
    TField *user = DataSet.FieldByName(QStringLiteral("UserName"));
    // The cipher has to be read before it is cleared, so both steps share one edit of the row.
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
        DataSet.Edit();
        user->SetAsString(DatabaseDM().DecryptField(*cipher));
        cipher->Clear();
        DataSet.Post();
    }
    // Filling in the user names counts as editing. Merging the change log makes the rows leave as
    // unchanged data; without it they would carry a pending modification for every processor.
    DataSet.MergeChangeLog();
    DataSet.First();
}

// Sets the texts only; the values are bound row by row later. Every where clause includes the
// agency, because bank, type and branch numbers alone do not tell two agencies apart.
void TdmServerCCProcessor::PrepareUpdateQueries()
{
    InsertQuery.SetSQL(QStringLiteral(
        "insert into CCProcessors (bank_linkno, ccprocessortype_linkno, profile_linkno, VeskoReference, timeout, "
        "branch_linkno, username_encrypt, password_encrypt, agency_linkno) values (:Bank_LinkNo, "
        ":CCProcessorType_LinkNo, :Profile_LinkNo, :VeskoReference, :Timeout, :Branch_LinkNo, :UserName_Encrypt, "
        ":Password_Encrypt, :Agency_LinkNo)"));
    // The credential columns are missing here on purpose of the flow: WriteCredential writes them
    // separately, so saving a new time-out leaves the stored ciphers alone.
    UpdateQuery.SetSQL(QStringLiteral(
        "update CCProcessors set bank_linkno=:Bank_LinkNo, ccprocessortype_linkno=:CCProcessorType_LinkNo, "
        "profile_linkno=:Profile_LinkNo, VeskoReference=:VeskoReference, timeout=:Timeout, "
        "branch_linkno=:Branch_LinkNo where bank_linkno=:old_Bank_LinkNo and "
        "ccprocessortype_linkno=:old_CCProcessorType_LinkNo and branch_linkno=:old_Branch_LinkNo and "
        "agency_linkno=:Agency_LinkNo"));
    DeleteQuery.SetSQL(QStringLiteral(
        "delete from CCProcessors where bank_linkno=:old_Bank_LinkNo and "
        "ccprocessortype_linkno=:old_CCProcessorType_LinkNo and branch_linkno=:old_Branch_LinkNo and "
        "agency_linkno=:Agency_LinkNo"));
    // Has no card type in its where clause, so one run moves all cards of a processor to the new
    // key.
    m_moveCards.SetSQL(QStringLiteral(
        "update CCProcessorCards set bank_linkno=:Bank_LinkNo, ccprocessortype_linkno=:CCProcessorType_LinkNo, "
        "branch_linkno=:Branch_LinkNo where bank_linkno=:old_Bank_LinkNo and "
        "ccprocessortype_linkno=:old_CCProcessorType_LinkNo and branch_linkno=:old_Branch_LinkNo and "
        "agency_linkno=:Agency_LinkNo"));
    m_deleteCards.SetSQL(QStringLiteral(
        "delete from CCProcessorCards where bank_linkno=:old_Bank_LinkNo and "
        "ccprocessortype_linkno=:old_CCProcessorType_LinkNo and branch_linkno=:old_Branch_LinkNo and "
        "agency_linkno=:Agency_LinkNo"));
    InsertCard.SetSQL(QStringLiteral(
        "insert into CCProcessorCards (cctype_linkno, bank_linkno, ccprocessortype_linkno, rate, tranfee, "
        "branch_linkno, agency_linkno) values (:CCType_LinkNo, :Bank_LinkNo, :CCProcessorType_LinkNo, :Rate, "
        ":TranFee, :Branch_LinkNo, :Agency_LinkNo)"));
    // The card type stands both in the set list and in the where clause, so a card can be given
    // another type. Its processor key is matched but not changed here.
    UpdateCard.SetSQL(QStringLiteral(
        "update CCProcessorCards set cctype_linkno=:CCType_LinkNo, rate=:Rate, tranfee=:TranFee where "
        "cctype_linkno=:old_CCType_LinkNo and bank_linkno=:old_Bank_LinkNo and "
        "ccprocessortype_linkno=:old_CCProcessorType_LinkNo and branch_linkno=:old_Branch_LinkNo and "
        "agency_linkno=:Agency_LinkNo"));
    DeleteCard.SetSQL(QStringLiteral(
        "delete from CCProcessorCards where bank_linkno=:old_Bank_LinkNo and cctype_linkno=:old_CCType_LinkNo and "
        "ccprocessortype_linkno=:old_CCProcessorType_LinkNo and branch_linkno=:old_Branch_LinkNo and "
        "agency_linkno=:Agency_LinkNo"));
}

// The statements must have their texts before the first row reaches InternalProcessUpdates, which
// only binds parameters and executes.
void TdmServerCCProcessor::BeforeApplyUpdates()
{
    TdmBaseDSUpdateProvider::BeforeApplyUpdates();
    PrepareUpdateQueries();
}

// The dataset name is tested first, because the kind of change alone does not tell a card row from
// a processor row. Applied is set at the end, so a statement that throws leaves it untouched.
void TdmServerCCProcessor::InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS,
                                                  const QString &ProviderName, bool &Applied, TUpdateKind UpdateKind)
{
    Q_UNUSED(SourceDS);
    if (ProviderName.compare(kCardQuery, Qt::CaseInsensitive) == 0) {
        ProcessCard(DeltaDS, UpdateKind);
    } else if (UpdateKind == ukInsert) {
        InsertProcessor(DeltaDS);
    } else if (UpdateKind == ukModify) {
        UpdateProcessor(DeltaDS);
    } else {
        // A deleted row is identified by its old values, which is what the where clause asks for.
        for (const QString &k : kKey)
            DeleteQuery.SetParam(QStringLiteral("old_") + k, OldValue(DeltaDS, k));
        SetAgencyParam(DeleteQuery);
        LogQueryStart(DeleteQuery);
        LogQueryParams(DeleteQuery);
        ExecuteQuery(DeleteQuery);
        // Its card rows go with it.
        for (const QString &k : kKey)
            m_deleteCards.SetParam(QStringLiteral("old_") + k, OldValue(DeltaDS, k));
        // Parameters belong to one query, so the agency bound to DeleteQuery above does not carry
        // over to this one.
        SetAgencyParam(m_deleteCards);
        LogQueryStart(m_deleteCards);
        LogQueryParams(m_deleteCards);
        ExecuteQuery(m_deleteCards);
    }
    Applied = true;
}

// Binds nine parameters: the six plain columns, the two ciphers and the agency.
void TdmServerCCProcessor::InsertProcessor(TClientDataSet &Delta)
{
    for (const QString &c : kProcessorColumns)
        InsertQuery.SetParam(c, Value(Delta, c));
    // A new row has no earlier cipher to keep, so both credentials are enciphered and written even
    // when left empty, unlike in WriteCredential.
    InsertQuery.SetParam(QStringLiteral("UserName_Encrypt"),
                         DatabaseDM().EncryptParam(Value(Delta, QStringLiteral("UserName")).toString()));
    InsertQuery.SetParam(QStringLiteral("Password_Encrypt"),
                         DatabaseDM().EncryptParam(Value(Delta, QStringLiteral("Pwd")).toString()));
    SetAgencyParam(InsertQuery);
    LogQueryStart(InsertQuery);
    LogQueryParams(InsertQuery, QStringLiteral("UserName_Encrypt,Password_Encrypt"));
    ExecuteQuery(InsertQuery);
}

// Works in a fixed order: the processor row, then its cards if the key changed, then the
// credentials. A failure in the first step throws before the others have run.
void TdmServerCCProcessor::UpdateProcessor(TClientDataSet &Delta)
{
    for (const QString &c : kProcessorColumns)
        UpdateQuery.SetParam(c, Value(Delta, c));
    for (const QString &k : kKey)
        UpdateQuery.SetParam(QStringLiteral("old_") + k, OldValue(Delta, k));
    SetAgencyParam(UpdateQuery);
    LogQueryStart(UpdateQuery);
    LogQueryParams(UpdateQuery);
    // The old key must match exactly one row. Zero means that the processor was deleted or given
    // another key in the meantime.
    if (ExecuteQuery(UpdateQuery) != 1)
        throw Exception(QStringLiteral("Error Updating CC Processor"));
    // A processor given another bank, type or branch keeps its card rows.
    bool moved = false;
    // One changed key field is enough; once moved is true, the remaining fields are not tested.
    for (const QString &k : kKey)
        moved = moved || DatasetProcs::DeltaFieldModified(*Delta.FieldByName(k));
    if (moved) {
        for (const QString &k : kKey) {
            // All three fields are bound in both forms, changed or not. Moving a processor from
            // branch -1 to 4 sets branch_linkno to 4 where it was -1, and writes bank and type
            // back unchanged.
            m_moveCards.SetParam(k, Value(Delta, k));
            m_moveCards.SetParam(QStringLiteral("old_") + k, OldValue(Delta, k));
        }
        SetAgencyParam(m_moveCards);
        LogQueryStart(m_moveCards);
        LogQueryParams(m_moveCards);
        // The row count is not checked, since a processor without cards rightly moves none.
        ExecuteQuery(m_moveCards);
    }
    WriteCredential(Delta, QStringLiteral("UserName"), QStringLiteral("UserName_Encrypt"));
    WriteCredential(Delta, QStringLiteral("Pwd"), QStringLiteral("Password_Encrypt"));
}

// Runs once per credential, so retyping the password leaves the user name's cipher as it is. A
// stored credential can be replaced this way but not blanked.
void TdmServerCCProcessor::WriteCredential(TClientDataSet &Delta, const QString &Plain, const QString &Enciphered)
{
    // An untouched or emptied credential keeps its stored cipher: the list
    // never carries the password, so an empty one means "not retyped".
    TField &field = *Delta.FieldByName(Plain);
    if (!DatasetProcs::DeltaFieldModified(field) || GetFieldValue(field).toString().isEmpty())
        return;
    UpdateEncryptedField(Delta, GetTableName(), Plain, Enciphered, false, true, true, GetPrimaryKeyFields());
}

void TdmServerCCProcessor::ProcessCard(TClientDataSet &Delta, TUpdateKind UpdateKind)
{
    // One reference stands for the chosen statement, so the binding below must supply just the
    // parameters which that statement has.
    TModuleQuery &q = UpdateKind == ukInsert ? InsertCard : UpdateKind == ukModify ? UpdateCard : DeleteCard;
    // A card added under a processor row takes that row's key.
    if (UpdateKind == ukInsert)
        if (TDataSetField *master = Delta.DataSetField(); master && master->DataSet())
            for (const QString &k : kKey)
                if (Delta.FieldByName(k)->IsNull()) {
                    // The key is written into the delta row itself, because the binding further
                    // down reads it from there. A key field that already has a value is kept.
                    Delta.Edit();
                    Delta.FieldByName(k)->SetAsInteger(GetFieldValue(*master->DataSet()->FieldByName(k)).toInt());
                    Delta.Post();
                }
    const QStringList keyAndType = kKey + QStringList{QStringLiteral("CCType_LinkNo")};
    // The delete statement has no parameters for new values, so these are bound for insert and
    // update only.
    if (UpdateKind != ukDelete)
        for (const QString &c : {QStringLiteral("CCType_LinkNo"), QStringLiteral("Rate"), QStringLiteral("TranFee")})
            q.SetParam(c, Value(Delta, c));
    if (UpdateKind == ukInsert) {
        for (const QString &k : kKey)
            q.SetParam(k, Value(Delta, k));
    } else {
        // Update and delete find the card by the old processor key plus the old card type, four
        // values besides the agency.
        for (const QString &k : keyAndType)
            q.SetParam(QStringLiteral("old_") + k, OldValue(Delta, k));
    }
    SetAgencyParam(q);
    LogQueryStart(q);
    LogQueryParams(q);
    const qint64 rows = ExecuteQuery(q);
    // Only a modification that hits no row is an error. A delete may find nothing, for instance
    // when the processor's own delete has already removed its cards.
    if (UpdateKind == ukModify && rows == 0)
        throw Exception(QStringLiteral("Error Updating Card"));
}

void TdmServerCCProcessor::GetDecyrptedUsernamePassword(qint32 BankNo, qint32 CCProcessorTypeNo, qint32 BranchNo,
                                                        QString &Username, QString &Password)
{
    // Emptied before anything can fail, so a caller who is refused or finds no processor is not
    // left with earlier values.
    Username.clear();
    Password.clear();
    TBaseDatabaseDataModule &dm = DatabaseDM();
    if (dm.AppType() == 1 && !dm.KDVUserPermissions().EnableViewFullCCNo)
        throw Exception(QStringLiteral("No Permission To View Card Processor Credentials"));
    // Stays in scope until the method returns, so it also spans the reading and deciphering of the
    // row.
    TConnectionBorrow borrow(dm, QStringLiteral("GetDecyrptedUsernamePassword"));
    const TQueryParams params{{QStringLiteral("BankNo"), BankNo},
                              {QStringLiteral("CCProcessorTypeNo"), CCProcessorTypeNo},
                              {QStringLiteral("BranchNo"), BranchNo}};
    // No debug log: the row carries the credentials.
    TClientDataSet &rows = dm.RunQuery(
        QStringLiteral("select username_encrypt, password_encrypt from CCProcessors where bank_linkno=:BankNo and "
                       "ccprocessortype_linkno=:CCProcessorTypeNo and (branch_linkno=-1 or branch_linkno=:BranchNo) "
                       "and agency_linkno=:agencyno order by branch_linkno desc"),
        true, false, &params);
    // Descending order puts a real branch before -1. For branch 7 with rows 7 and -1, the first
    // row is that of branch 7; if only -1 exists, that one is used.
    rows.First();
    if (rows.Eof())
        return;
    // The fields are read by position, so the order of the two columns in the select must stay as
    // it is.
    Username = dm.DecryptField(*rows.Fields(0));
    Password = dm.DecryptField(*rows.Fields(1));
}

void TdmServerCCProcessor::UnbindQueries()
{
    TdmBaseDSUpdateProvider::UnbindQueries();
    // Lists the five queries this class adds to the inherited ones. A further query of its own
    // belongs in this list too.
    for (TModuleQuery *q : {&InsertCard, &UpdateCard, &DeleteCard, &m_moveCards, &m_deleteCards})
        q->Unprepare();
}
