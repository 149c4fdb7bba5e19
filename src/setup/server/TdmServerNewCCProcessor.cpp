/*
 * Keeps card processors with their accepted cards nested, and stores the credentials enciphered.
 * On a save, the hook before processing enciphers new credentials, then inserts and deletes go
 * through the generated statements while changes use the statements written here, which find a row
 * by its old key. Reading returns the cipher columns as they are, and GetDecyrptedUsernamePassword
 * is the one method here that gives plain text. The three update queries are members, kept between
 * rows and released in UnbindQueries.
 */
#include "setup/server/TdmServerNewCCProcessor.h"

#include "database/session/BaseDatabaseDM.h"
#include "database/session/TConnectionBorrow.h"
#include "database/permissions/KDVUserPermissions.h"
#include "foundation/dataset/DatasetProcs.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerNewCCProcessor)

namespace
{
// The columns that together identify a processor within an agency. The card rows repeat them, and
// the key of the nested read lists them in this order.
const QStringList kProcessorKey = {QStringLiteral("Bank_LinkNo"), QStringLiteral("CCProcessorType_LinkNo"),
                                   QStringLiteral("Branch_LinkNo")};

// Binds the old value of each named field as "old_" plus its name, and the current value under the
// plain name unless OldOnly is set. A processor moved from bank 3 to bank 5 gets Bank_LinkNo 5 for
// the set clause and old_Bank_LinkNo 3 for the where clause. The agency is bound last, so callers
// need not do it.
void SetOldAndNew(TdmBaseDataSnap &Module, TModuleQuery &Query, TClientDataSet &Delta, const QStringList &Names,
                  bool OldOnly)
{
    for (const QString &name : Names) {
        TField &f = *Delta.FieldByName(name);
        if (!OldOnly)
            Query.SetParam(name, TdmBaseDataSnap::GetFieldValue(f));
        Query.SetParam(QStringLiteral("old_") + name, TdmBaseDataSnap::FieldValueOfKind(f, TdmBaseDataSnap::fvtOld));
    }
    Module.SetAgencyParam(Query);
}
} // namespace

void TdmServerNewCCProcessor::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("CCProcessors");
    FieldDefs.TableAlias = QStringLiteral("CCP");
    FieldDefs.Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    for (const QString &key : kProcessorKey)
        FieldDefs.Add(key, ftInteger, TVeskoFieldFlagsSet{tffPKField});
    FieldDefs.Add(QStringLiteral("Profile_LinkNo"), ftLargeint);
    // Plain credentials on their way in only: never selected nor stored.
    FieldDefs.AddString(QStringLiteral("UserName"), 80, TVeskoFieldFlagsSet{tffCalculated});
    FieldDefs.AddString(QStringLiteral("Pwd"), 80, TVeskoFieldFlagsSet{tffCalculated});
    FieldDefs.Add(QStringLiteral("VeskoReference"), ftInteger);
    FieldDefs.Add(QStringLiteral("Timeout"), ftInteger);
    // Name and type name are fetched by subselects that refer to the outer row as ccp, so they
    // depend on the alias set above. They are for display and are left out of UpdateProcessor.
    FieldDefs.AddString(QStringLiteral("ProcessorTypeName"), 25, QString(),
                        QStringLiteral("(select ProcessorTypeName from ccprocessortypes where "
                                       "ccp.ccprocessortype_linkno=processortypeno)"));
    FieldDefs.AddString(QStringLiteral("Name"), 80, QString(),
                        QStringLiteral("(select name from profile where ccp.profile_linkno=profileno)"));
    FieldDefs.Add(QStringLiteral("UserName_Encrypt"), ftBlob);
    FieldDefs.Add(QStringLiteral("Password_Encrypt"), ftBlob);
    FieldDefs.AddAgencyLinkNo();
    // Runs before the row is written, because UpdateProcessor decides by the changed cipher
    // columns whether to store them. A deleted row needs no credentials.
    FieldDefs.OnBeforeProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind UpdateKind, TVeskoFieldDefs &, bool &) {
        if (UpdateKind != ukDelete)
            EncipherCredentials(Delta);
    };
    // A changed row takes its own path because its key columns may change too and the cards must
    // then follow. Applied is set in both branches, as the row has been dealt with here either
    // way.
    FieldDefs.OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind UpdateKind, TVeskoFieldDefs &Defs,
                                        bool &Applied) {
        if (UpdateKind == ukModify)
            UpdateProcessor(Delta);
        else
            ProcessDeltasFromFieldDefs(Delta, UpdateKind, Defs);
        Applied = true;
    };

    TVeskoFieldDefs *cards = FieldDefs.AddChild(QStringLiteral("Card"));
    cards->TableName = QStringLiteral("CCProcessorCards");
    cards->TableAlias = QStringLiteral("CCPC");
    cards->Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    for (const QString &key : kProcessorKey)
        cards->Add(key, ftInteger, TVeskoFieldFlagsSet{tffPKField});
    // The card type completes the key: a processor has at most one row per card type.
    cards->Add(QStringLiteral("CCType_LinkNo"), ftInteger, TVeskoFieldFlagsSet{tffPKField});
    cards->Add(QStringLiteral("Rate"), ftFloat);
    cards->Add(QStringLiteral("TranFee"), ftFloat);
    cards->AddString(QStringLiteral("Name"), 40, QString(),
                     QStringLiteral("(select name from cctypes where typeno=ccpc.cctype_linkno)"));
    cards->AddAgencyLinkNo();
    // A card added under a processor takes the processor's key.
    cards->OnBeforeProcessUpdates = [](TClientDataSet &Delta, TUpdateKind UpdateKind, TVeskoFieldDefs &, bool &) {
        TDataSetField *master = Delta.DataSetField();
        if (UpdateKind != ukInsert || !master || !master->DataSet())
            return;
        for (const QString &key : kProcessorKey) {
            TField *f = Delta.FieldByName(key);
            // Each key column is tested by itself, so a value that came with the card stays. A
            // card with bank 3 filled in and no branch, under a processor of branch 7, keeps its
            // bank and takes branch 7.
            if (!f->IsNull())
                continue;
            const QVariant value = GetFieldValue(*master->DataSet()->FieldByName(key));
            Delta.Edit();
            f->SetAsInteger(value.toInt());
            Delta.Post();
        }
    };
    cards->OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind UpdateKind, TVeskoFieldDefs &Defs,
                                     bool &Applied) {
        if (UpdateKind == ukModify)
            UpdateCard(Delta);
        else
            ProcessDeltasFromFieldDefs(Delta, UpdateKind, Defs);
        Applied = true;
    };
}

// The left join keeps a processor without cards, as one row whose card columns are null. A
// processor with three cards comes back as three rows, which are folded into one processor row
// with three nested ones. The order puts the rows of one processor next to each other. UserName
// and Pwd are not in the select, so the non-select fields are passed along for the result to have
// them still.
void TdmServerNewCCProcessor::RunQuery()
{
    PrepareQuery();
    QString processorCols, cardCols;
    GenerateFieldList(QString(), nullptr, processorCols, true);
    GenerateFieldList(QStringLiteral("Card"), nullptr, cardCols, true);
    const QString sql = QStringLiteral("select %1, %2 from CCProcessors CCP "
                                       "  left join CCProcessorCards CCPC on CCPC.Branch_LinkNo=CCP.Branch_LinkNo and "
                                       "    CCPC.Bank_LinkNo=CCP.Bank_LinkNo and "
                                       "    CCPC.CCProcessorType_LinkNo=CCP.CCProcessorType_LinkNo and "
                                       "CCPC.Agency_LinkNo=CCP.Agency_LinkNo Where CCP.Agency_LinkNo=:Agency_LinkNo "
                                       "order by CCP.Bank_LinkNo, CCP.CCProcessorType_LinkNo, CCP.Branch_LinkNo, "
                                       "CCPC.CCType_LinkNo")
                            .arg(processorCols, cardCols);
    RunMasterDetailQuery(sql, kProcessorKey.join(QLatin1Char(',')),
                         {QStringLiteral("Card,Bank_LinkNo,CCProcessorType_LinkNo,Branch_LinkNo,CCType_LinkNo")},
                         VeskoFieldDefs().GetNonSelectFields(), false, true);
}

// Moves each plain credential into its cipher column and empties the plain field, so that the text
// does not travel on with the row. A new row has both enciphered even when none was entered, a
// null counting as empty text. In a changed row only an edited credential is handled: with a new
// Pwd alone, UserName_Encrypt stays unmodified and is later left out of the update.
void TdmServerNewCCProcessor::EncipherCredentials(TClientDataSet &Delta)
{
    const bool isNew = Delta.UpdateStatus() == usInserted;
    const struct
    {
        const char *Plain;
        const char *Enciphered;
    } pairs[] = {{"UserName", "UserName_Encrypt"}, {"Pwd", "Password_Encrypt"}};
    for (const auto &p : pairs) {
        TField &plain = *Delta.FieldByName(QString::fromLatin1(p.Plain));
        if (!isNew && !DatasetProcs::DeltaFieldModified(plain))
            continue;
        const QString text = GetFieldValue(plain).toString();
        // The cipher is set and the plain text cleared within one edit, so the posted row holds
        // the one without the other.
        Delta.Edit();
        DatabaseDM().EncryptField(text, *Delta.FieldByName(QString::fromLatin1(p.Enciphered)));
        plain.Clear();
        Delta.Post();
    }
}

// Updates the processor first and then, if its key changed, its cards. The statement is put
// together for each row because the set list depends on which credentials were changed.
void TdmServerNewCCProcessor::UpdateProcessor(TClientDataSet &Delta)
{
    // The enciphered columns only when a new credential came with the row:
    // otherwise the stored cipher stays as it is.
    QStringList sets = {QStringLiteral("bank_linkno=:Bank_LinkNo"),
                        QStringLiteral("ccprocessortype_linkno=:CCProcessorType_LinkNo"),
                        QStringLiteral("profile_linkno=:Profile_LinkNo"), QStringLiteral("VeskoReference=:VeskoReference"),
                        QStringLiteral("Timeout=:Timeout"), QStringLiteral("branch_linkno=:Branch_LinkNo")};
    QStringList blobs;
    for (const QString &name : {QStringLiteral("UserName_Encrypt"), QStringLiteral("Password_Encrypt")})
        if (DatasetProcs::DeltaFieldModified(*Delta.FieldByName(name))) {
            // The column name serves as the parameter name too, and the blobs list makes sure that
            // exactly the parameters named in the statement are bound below.
            sets << QStringLiteral("%1=:%1").arg(name);
            blobs << name;
        }
    m_updateProcessor.SetSQL(QStringLiteral("update CCProcessors set %1 where bank_linkno=:old_bank_linkno and "
                                            "ccprocessortype_linkno=:old_ccprocessortype_linkno and "
                                            "branch_linkno=:old_branch_linkno and agency_linkno=:Agency_LinkNo")
                                 .arg(sets.join(QStringLiteral(", "))));
    for (const QString &name : QStringList{QStringLiteral("Profile_LinkNo"), QStringLiteral("VeskoReference"),
                                           QStringLiteral("Timeout")} + blobs)
        m_updateProcessor.SetParam(name, GetFieldValue(*Delta.FieldByName(name)));
    SetOldAndNew(*this, m_updateProcessor, Delta, kProcessorKey, false);
    LogQueryStart(m_updateProcessor);
    LogQueryParams(m_updateProcessor, QStringLiteral("UserName_Encrypt,Password_Encrypt"));
    // The old key and the agency must match exactly one row. No match, for instance because the
    // row was deleted or given another key in the meantime, raises an error instead of losing the
    // change silently.
    if (ExecuteQuery(m_updateProcessor) != 1)
        throw Exception(QStringLiteral("Error Updating CCProcessors"));
    // The processor's card rows move with its key.
    bool moved = false;
    // One changed key column is enough, since the cards are tied to the processor by all three.
    for (const QString &key : kProcessorKey)
        moved = moved || DatasetProcs::DeltaFieldModified(*Delta.FieldByName(key));
    if (!moved)
        return;
    m_moveCards.SetSQL(QStringLiteral("update CCProcessorCards set bank_linkno=:Bank_LinkNo, "
                                      "ccprocessortype_linkno=:CCProcessorType_LinkNo, branch_linkno=:Branch_LinkNo "
                                      "where bank_linkno=:old_bank_linkno and "
                                      "ccprocessortype_linkno=:old_ccprocessortype_linkno and "
                                      "branch_linkno=:old_branch_linkno and agency_linkno=:Agency_LinkNo"));
    SetOldAndNew(*this, m_moveCards, Delta, kProcessorKey, false);
    LogQueryStart(m_moveCards);
    LogQueryParams(m_moveCards);
    // The row count is not checked here, as a processor may have no cards or several.
    ExecuteQuery(m_moveCards);
}

// Changes the card type, rate and fee of one card. Bank, processor type and branch only locate the
// row and are not set, as moving them belongs to UpdateProcessor.
void TdmServerNewCCProcessor::UpdateCard(TClientDataSet &Delta)
{
    m_updateCard.SetSQL(QStringLiteral("update CCProcessorCards set cctype_linkno=:CCType_LinkNo, rate=:Rate, "
                                       "tranfee=:TranFee where bank_linkno=:old_bank_linkno and "
                                       "ccprocessortype_linkno=:old_ccprocessortype_linkno and "
                                       "branch_linkno=:old_branch_linkno and cctype_linkno=:old_cctype_linkno and "
                                       "agency_linkno=:Agency_LinkNo"));
    for (const QString &name : {QStringLiteral("CCType_LinkNo"), QStringLiteral("Rate"), QStringLiteral("TranFee")})
        m_updateCard.SetParam(name, GetFieldValue(*Delta.FieldByName(name)));
    // Only old values are bound here: the new card type is already set above, and the statement
    // has no parameters for the new processor key. A card changed from type 2 to type 4 is found
    // by 2 and set to 4.
    SetOldAndNew(*this, m_updateCard, Delta, kProcessorKey + QStringList{QStringLiteral("CCType_LinkNo")}, true);
    LogQueryStart(m_updateCard);
    LogQueryParams(m_updateCard);
    if (ExecuteQuery(m_updateCard) != 1)
        throw Exception(QStringLiteral("Error Updating CCProcessorCards"));
}

// Both results are emptied before anything else, so a caller sees empty strings when no row is
// found, and no leftovers when an exception is thrown. For application type 1 the user needs the
// EnableViewFullCCNo permission, which is tested before the database is asked.
void TdmServerNewCCProcessor::GetDecyrptedUsernamePassword(qint32 BankNo, qint32 CCProcessorTypeNo, qint32 BranchNo,
                                                           QString &Username, QString &Password)
{
    Username.clear();
    Password.clear();
    TBaseDatabaseDataModule &dm = DatabaseDM();
    if (dm.AppType() == 1 && !dm.KDVUserPermissions().EnableViewFullCCNo)
        throw Exception(QStringLiteral("No Permission To View Card Processor Credentials"));
    TConnectionBorrow borrow(dm, QStringLiteral("GetDecyrptedUsernamePassword"));
    const TQueryParams params{{QStringLiteral("BankNo"), BankNo},
                              {QStringLiteral("CCProcessorTypeNo"), CCProcessorTypeNo},
                              {QStringLiteral("BranchNo"), BranchNo}};
    // No debug log: the row carries the credentials.
    TClientDataSet &rows = dm.RunQuery(QStringLiteral("select username_encrypt, password_encrypt from CCProcessors where "
                                                      "bank_linkno=:BankNo and   ccprocessortype_linkno=:CCProcessorTypeNo and "
                                                      "  (branch_linkno=-1 or branch_linkno=:BranchNo) and "
                                                      "  agency_linkno=:agencyno order by branch_linkno desc"),
                                       true, false, &params);
    // Only the first row counts. Up to two can match, the branch's own and the one stored under
    // branch -1, and the descending order puts the own one first: for branch 7 the rows come as 7,
    // -1. Without a row for branch 7 the -1 row is used.
    rows.First();
    if (rows.Eof())
        return;
    // The fields are read by position, so the select list must keep the user name before the
    // password.
    Username = dm.DecryptField(*rows.Fields(0));
    Password = dm.DecryptField(*rows.Fields(1));
}

// Releases the statements held by the member queries along with those of the base. A further
// member query has to be added here as well.
void TdmServerNewCCProcessor::UnbindQueries()
{
    TdmServerBaseUpdateDataset::UnbindQueries();
    m_updateProcessor.Unprepare();
    m_moveCards.Unprepare();
    m_updateCard.Unprepare();
}
