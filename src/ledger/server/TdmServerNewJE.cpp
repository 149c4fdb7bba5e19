/*
 * Keeps an agency's journal entries and their lines, posts pending entries into the account
 * balances, and voids the latest period entry. Edits arrive as deltas: the entry row and its lines
 * each go through a hook that refuses changes to posted data and records the entry in m_touched,
 * and the end of the batch stamps prebuilt posted entries and then checks that debits equal
 * credits. Other modules build entries in memory first, the entry and then its lines, and these
 * join the same batch. Posting adds summed line amounts to gldetail and stamps the entries in one
 * transaction, so a null postdate means pending throughout. Reads share m_read, so each result has
 * to be used and closed before the next query runs.
 */
#include "ledger/server/TdmServerNewJE.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/money/TMoneyFormat.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/TQueryResultDataSet.h"
#include "platform/Exception.h"
#include "platform/sql/ESqlError.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerNewJE)

namespace {

// The same name has to open and close a transaction or connection; it also heads the error lines
// in the log.
const QString kPostAction = QStringLiteral("PostJournalEntries");
const QString kVoidAction = QStringLiteral("VoidJE");
const QString kDeleteAction = QStringLiteral("InternalDeleteRecord");
const TVeskoFieldFlagsSet kShownOnly{tffReadOnly, tffInsertOnly};

// Gives one row per account, branch and postedbybranch value: lines of 500 and 250 on one account
// and branch come back as 750. Entries marked Y and N stay in separate rows because PostPending
// sends them to different balance rows. The %1 takes one of the two conditions below.
const QString kPendingSums = QStringLiteral(
    "select jd.gl_linkno glno, cast(sum(jd.amount) as bigint) amount, jd.branch_linkno branchno, j.postedbybranch "
    "from je j join jedtl jd on jd.jerecord_linkno=j.jerecordno "
    "where j.agency_linkno=:AgencyNo and j.postdate is null and j.jetype_linkno in (1,2,3) and %1 "
    "group by jd.gl_linkno, jd.branch_linkno, j.postedbybranch");
// Must select the same entries as kPendingSums: same agency, types and condition. An entry summed
// but not stamped would be added to the balances again at the next posting. An entry without lines
// yields no sum but is still stamped.
const QString kStamp = QStringLiteral("update je set postdate=current_date where agency_linkno=:AgencyNo and "
                                      "postdate is null and jetype_linkno in (1,2,3) and %1");
// Written without an alias so that it fits the stamp's plain update; PostPending puts "j." in
// front for the joined sums.
const QString kByDate = QStringLiteral("creationdate<=:AsOfDate");
const QString kByRecNo = QStringLiteral("jerecordno=:JERecNo");

bool IsWriteConflict(const ESqlError &E)
{
    // Another session changed the same balance or entry since this one's
    // snapshot began (update conflict / could not serialize).
    const QString m = E.Message().toLower();
    // 40001 is the standard SQLSTATE for a serialization failure. The message texts catch
    // conflicts reported under another state, such as PostgreSQL's 40P01 for a deadlock. The
    // message is lowercased first, so the texts here must stay in lower case.
    return E.SqlState() == QLatin1String("40001") || m.contains(QLatin1String("update conflict")) ||
           m.contains(QLatin1String("could not serialize")) || m.contains(QLatin1String("deadlock")) ||
           m.contains(QLatin1String("lock conflict"));
}

} // namespace

// LinesName names the nested line dataset. The field definitions, the select and Insert_JEDtl all
// use it, so it is fixed once here.
TdmServerNewJE::TdmServerNewJE(const QString &LinesName)
    : m_linesName(LinesName)
{
    // Ties the constraint's name to a readable text; the name must match the one in the database.
    AddUniqueKeyMessage(QStringLiteral("JETYPEUNIQUE"), QStringLiteral("An End Of Period already exists for this date range."));
}

void TdmServerNewJE::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("JE");
    FieldDefs.TableAlias = QStringLiteral("J");
    // The entry has no delete flag while its lines do: removing an entry needs the checks in
    // InternalDeleteRecord or VoidJE.
    FieldDefs.Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate};
    // Kept in a variable because the lines' relation below refers to this key.
    TVeskoFieldDef *key = FieldDefs.AddGeneratorField(QStringLiteral("JERecordNo"), QStringLiteral("JENo_Generator"));
    FieldDefs.AddAgencyLinkNo();
    FieldDefs.Add(QStringLiteral("JEType_LinkNo"), ftInteger);
    FieldDefs.AddString(QStringLiteral("code"), 10);
    FieldDefs.Add(QStringLiteral("creationDate"), ftDate);
    // Not written by an insert, so a new entry starts out pending. InsertJE therefore also notes a
    // posted entry's date in m_postedBatch, for EndApplyUpdates to write.
    FieldDefs.Add(QStringLiteral("postDate"), ftDate, TVeskoFieldFlagsSet{tffUpdateOnly});
    FieldDefs.AddString(QStringLiteral("remarks"), 512);
    // Settled at insert: it decides which balance row the entry's amounts go to when posted.
    FieldDefs.AddString(QStringLiteral("postedByBranch"), 1, TVeskoFieldFlagsSet{tffInsertOnly});
    FieldDefs.AddString(QStringLiteral("JEGroup"), 128);
    FieldDefs.Add(QStringLiteral("AltJEType"), ftInteger);
    // The link is stored in the Payment row, not in JE, so this field is read by subquery and
    // ProcessJE writes it back with an update of Payment.
    FieldDefs.Add(QStringLiteral("paymentNo"), ftLargeint, QString(),
                  QStringLiteral("(select max(PaymentNo) from Payment where JERecord_LinkNo=J.JERecordNo)"));
    // Read back so that an entry shows the payable it books.
    FieldDefs.Add(QStringLiteral("payableNo"), ftLargeint, QString(),
                  QStringLiteral("(select max(PayableNo) from Payable where JERecord_LinkNo=J.JERecordNo)"));
    // Applied stays false for a delete, since ProcessJE returns then without writing anything.
    FieldDefs.OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind UpdateKind, TVeskoFieldDefs &Defs,
                                        bool &Applied) {
        ProcessJE(Delta, UpdateKind, Defs);
        Applied = UpdateKind != ukDelete;
    };

    TVeskoFieldDefs *lines = FieldDefs.AddChild(m_linesName);
    lines->TableName = QStringLiteral("JEDtl");
    lines->TableAlias = QStringLiteral("JD");
    lines->Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    lines->AddGeneratorField(QStringLiteral("JEDetailNo"), QStringLiteral("JEDtlNo_Generator"));
    // Ties each line to its entry through the key defined above.
    lines->AddRelation(QStringLiteral("JERecord_LinkNo"), key);
    lines->AddAgencyLinkNo();
    lines->Add(QStringLiteral("indexNo"), ftInteger);
    lines->Add(QStringLiteral("GL_LinkNo"), ftInteger);
    // Looked up for display; the line itself stores only GL_LinkNo. The agency is matched as well
    // as the account number.
    lines->AddString(QStringLiteral("GLName"), 80, QString(),
                     QStringLiteral("(select GLName from GL where GLNo=JD.GL_LinkNo and Agency_LinkNo=JD.Agency_LinkNo)"));
    lines->Add(QStringLiteral("branch_LinkNo"), ftInteger);
    // Kept in the account's normal sign by the database.
    lines->Add(QStringLiteral("amount"), ftLargeint, kShownOnly);
    lines->Add(QStringLiteral("debitAmount"), ftLargeint);
    lines->Add(QStringLiteral("creditAmount"), ftLargeint);
    lines->AddString(QStringLiteral("remarks"), 80);
    lines->Add(QStringLiteral("FC_LinkNo"), ftInteger);
    lines->AddString(QStringLiteral("cleared"), 1);
    lines->AddString(QStringLiteral("JEDtlGroup"), 128);
    // ProcessLine handles inserts, updates and deletes alike, so the row is reported as applied in
    // each case.
    lines->OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind UpdateKind, TVeskoFieldDefs &Defs,
                                     bool &Applied) {
        ProcessLine(Delta, UpdateKind, Defs);
        Applied = true;
    };
}

// Without a recNo nothing is selected; with one, the entry is read together with its lines, joined
// on entry number and agency.
void TdmServerNewJE::RunQuery()
{
    if (IsParamNull(QStringLiteral("recNo")))
        return;
    PrepareQuery();
    GetMasterDetailSelectSQL(m_linesName, QStringLiteral("JERecordNo"), true,
                             QStringLiteral("JD.Agency_LinkNo=J.Agency_LinkNo"), QString(),
                             QStringLiteral("JERecord_LinkNo"));
}

// Runs one statement on the given query object. A writing query returns its count of affected
// rows, which ProcessLine and PostPending rely on; a reading one returns 0 and stays open, so the
// caller must read Rows() and close it. The agency is bound here, so callers use :AgencyNo in
// their SQL without passing it.
qint64 TdmServerNewJE::Exec(TModuleQuery &Query, const QString &SQL, const QVariantMap &Params)
{
    Query.SetSQL(ExpandMacros(SQL));
    for (auto it = Params.begin(); it != Params.end(); ++it)
        Query.SetParam(it.key(), it.value());
    SetAgencyParam(Query);
    LogQueryStart(Query);
    LogQueryParams(Query);
    if (Query.Writes)
        return ExecuteQuery(Query);
    OpenQuery(Query, false);
    return 0;
}

// Applies one entry row. An insert also creates the opening period entry if needed and links the
// payment or payable; an update is refused if it would move the date of a posted entry.
void TdmServerNewJE::ProcessJE(TClientDataSet &Delta, TUpdateKind UpdateKind, TVeskoFieldDefs &FieldDefs)
{
    if (UpdateKind == ukDelete)
        return; // an entry goes only through DeleteRecord or the void
    const qint64 recNo = GetFieldValue(*Delta.FieldByName(QStringLiteral("JERecordNo"))).toLongLong();
    if (UpdateKind == ukInsert) {
        // Must run before the row itself is inserted: afterwards the maximum would find this very
        // entry, and the opening one would never be created.
        if (Delta.FieldByName(QStringLiteral("JEType_LinkNo"))->AsInteger() == 2 && GetMaxCreationDate(2).isNull())
            InsertOpeningEndOfPeriod(Delta.FieldByName(QStringLiteral("creationDate"))->AsDateTime().date());
        // The agency decides, whatever the row says; the insert leaves the
        // entry pending.
        Delta.Edit();
        // Set before the delta is written, as the field is stored on insert only.
        Delta.FieldByName(QStringLiteral("postedByBranch"))
            ->SetAsString(DatabaseDM().AllowBranch() == 3 ? QStringLiteral("Y") : QStringLiteral("N"));
        Delta.Post();
        // The entry has to exist before a Payment or Payable row can point to it.
        ProcessDeltasFromFieldDefs(Delta, UpdateKind, FieldDefs);
        const QVariant payment = Delta.FieldByName(QStringLiteral("paymentNo"))->Value();
        const QVariant payable = Delta.FieldByName(QStringLiteral("payableNo"))->Value();
        // A payment takes precedence: when both numbers are given, only the Payment row is linked.
        if (payment.isValid() && !payment.isNull())
            Exec(m_work,
                 QStringLiteral("update Payment set JERecord_LinkNo=:JERecNo where PaymentNo=:PaymentNo and "
                                "Agency_LinkNo=:AgencyNo"),
                 {{QStringLiteral("JERecNo"), recNo}, {QStringLiteral("PaymentNo"), payment}});
        else if (payable.isValid() && !payable.isNull())
            Exec(m_work,
                 QStringLiteral("update Payable set JERecord_LinkNo=:JERecNo where PayableNo=:PayableNo and "
                                "Agency_LinkNo=:AgencyNo"),
                 {{QStringLiteral("JERecNo"), recNo}, {QStringLiteral("PayableNo"), payable}});
        // Only noted here. The lines may still be on their way, so the balance is checked in
        // EndApplyUpdates.
        m_touched.insert(recNo);
        return;
    }
    // A posted entry keeps the date it was posted with.
    Exec(m_read, QStringLiteral("select postdate, creationdate from je where jerecordno=:JERecNo and agency_linkno=:AgencyNo"),
         {{QStringLiteral("JERecNo"), recNo}});
    // An entry that is not found counts as not posted and goes on to the general update.
    const bool posted = !m_read.Eof() && !m_read.Rows()->Fields(0)->IsNull();
    const QDate stored = m_read.Eof() ? QDate() : m_read.Rows()->Fields(1)->AsDateTime().date();
    m_read.Close();
    const QVariant newDate = Delta.FieldByName(QStringLiteral("creationDate"))->NewValue();
    // An unassigned new value means the date was not edited. Sending the stored date again also
    // passes, and changes to other fields, such as the remarks, are not stopped by this test.
    if (posted && !VarIsUnassigned(newDate) && Delta.FieldByName(QStringLiteral("creationDate"))->AsDateTime().date() != stored)
        throw Exception(QStringLiteral("Posted Journal Entries cannot be changed."));
    ProcessDeltasFromFieldDefs(Delta, UpdateKind, FieldDefs);
    m_touched.insert(recNo);
}

// Applies one line, but only while its entry is pending, and marks the entry for the balance
// check.
void TdmServerNewJE::ProcessLine(TClientDataSet &Delta, TUpdateKind UpdateKind, TVeskoFieldDefs &FieldDefs)
{
    qint64 entry = 0;
    if (UpdateKind == ukInsert) {
        entry = Delta.FieldByName(QStringLiteral("JERecord_LinkNo"))->AsLargeInt();
    } else {
        // For an existing line the entry is read from the database by the line's key, so the
        // pending test below looks at the entry that really owns the line, not at one named in the
        // delta.
        Exec(m_read, QStringLiteral("select jerecord_linkno from jedtl where jedetailno=:DtlNo and agency_linkno=:AgencyNo"),
             {{QStringLiteral("DtlNo"), GetFieldValue(*Delta.FieldByName(QStringLiteral("JEDetailNo")))}});
        // A line that is not found gives entry 0, for which the update below is expected to match
        // no row, and the change is refused.
        entry = m_read.Eof() ? 0 : m_read.Rows()->Fields(0)->AsLargeInt();
        m_read.Close();
    }
    // Touching the pending entry's row both proves it pending and makes a
    // posting that already summed its old lines conflict with this change.
    if (Exec(m_work,
             QStringLiteral("update je set postdate=postdate where jerecordno=:JERecNo and agency_linkno=:AgencyNo and "
                            "postdate is null"),
             {{QStringLiteral("JERecNo"), entry}}) != 1)
        throw Exception(QStringLiteral("Posted Journal Entries cannot be changed."));
    ProcessDeltasFromFieldDefs(Delta, UpdateKind, FieldDefs);
    m_touched.insert(entry);
}

// Puts a type 2 entry one day before the agency's first one, so that the first has a predecessor:
// a first period end on the 31st gets an opening on the 30th. It has no lines and is written
// directly, bypassing ProcessJE, so it is not in m_touched. VoidJE removes it once it is the last
// of its type.
void TdmServerNewJE::InsertOpeningEndOfPeriod(const QDate &Date)
{
    const qint64 recNo = DatabaseDM().GetGeneratorValue(QStringLiteral("JENo_Generator"));
    Exec(m_work,
         QStringLiteral("insert into je (jerecordno, agency_linkno, jetype_linkno, creationdate, postedbybranch) "
                        "values (:JERecNo, :AgencyNo, 2, :CreationDate, 'N')"),
         {{QStringLiteral("JERecNo"), recNo}, {QStringLiteral("CreationDate"), Date.addDays(-1)}});
}

// Finishes a batch in a fixed order: stamp the prebuilt posted entries, check the balance, then
// let the base class end. Stamping any earlier would make ProcessLine refuse the entries' own
// lines.
void TdmServerNewJE::EndApplyUpdates()
{
    if (!RollbackInProgress()) {
        // The exchange empties m_postedBatch before the first update, so a failure leaves no
        // stamps behind for the next batch. The null test in the SQL keeps an existing post date
        // from being overwritten.
        try {
            // The post date is written by updates only: an entry another
            // server module built as posted is stamped once its lines are in.
            for (const auto &[recNo, postDate] : std::exchange(m_postedBatch, {}))
                Exec(m_work,
                     QStringLiteral("update je set postdate=:PostDate where jerecordno=:JERecNo and "
                                    "agency_linkno=:AgencyNo and postdate is null"),
                     {{QStringLiteral("PostDate"), postDate}, {QStringLiteral("JERecNo"), recNo}});
            // Only now are all lines in; between two line changes an entry may well be out of
            // balance.
            if (!m_touched.empty())
                CheckBalanced();
        } catch (const std::exception &e) {
            // The rollback flag must be set before the base class runs its end step, so that it
            // sees the batch as failed. The exception then goes on to the caller.
            m_touched.clear();
            HandleUpdateError(QString::fromUtf8(e.what()), QStringLiteral("ApplyUpdates"));
            SetRollbackInProgress(true);
            TdmServerBaseUpdateDataset::EndApplyUpdates();
            throw;
        }
    }
    // Reached with entries still noted when a rollback was already under way; they must not carry
    // over into the next batch.
    m_touched.clear();
    m_postedBatch.clear();
    TdmServerBaseUpdateDataset::EndApplyUpdates();
}

// Throws at the first touched entry of type 1, 2 or 3 whose debits and credits differ.
void TdmServerNewJE::CheckBalanced()
{
    // A moved-from set has no guaranteed content, hence the explicit clear. Working on a local
    // copy also leaves m_touched empty if the check throws.
    const std::set<qint64> entries = std::move(m_touched);
    m_touched.clear();
    for (qint64 recNo : entries) {
        // A line usually fills one side only, so a null counts as 0. A debit of 500 against
        // credits of 300 and 150 leaves 50 and is refused.
        Exec(m_read,
             QStringLiteral("select cast(sum(coalesce(jd.debitamount,0)-coalesce(jd.creditamount,0)) as bigint) from je j "
                            "join jedtl jd on jd.jerecord_linkno=j.jerecordno "
                            "where j.jerecordno=:JERecNo and j.agency_linkno=:AgencyNo and j.jetype_linkno in (1,2,3)"),
             {{QStringLiteral("JERecNo"), recNo}});
        const qint64 difference = m_read.Eof() ? 0 : m_read.Rows()->Fields(0)->AsLargeInt();
        m_read.Close();
        if (difference != 0)
            throw Exception(QStringLiteral("Credits and Debits do not balance: Difference is: %1")
                                .arg(TMoneyFormat::Current().Format(difference)));
    }
}

// Looks at pending and posted entries alike. The maximum over no entries is a null, returned as a
// null QDate, which callers have to test for.
QDate TdmServerNewJE::GetMaxCreationDate(int JEType)
{
    Exec(m_read, QStringLiteral("select max(creationdate) from je where agency_linkno=:AgencyNo and jetype_linkno=:JEType"),
         {{QStringLiteral("JEType"), JEType}});
    const QDate d = m_read.Eof() || m_read.Rows()->Fields(0)->IsNull() ? QDate()
                                                                        : m_read.Rows()->Fields(0)->AsDateTime().date();
    m_read.Close();
    return d;
}

// Makes no check of its own; InternalDeleteRecord and VoidJE decide beforehand whether the entry
// may go.
void TdmServerNewJE::DeleteJE(qint64 RecNo)
{
    Exec(m_work, QStringLiteral("delete from je where jerecordno=:JERecNo and agency_linkno=:AgencyNo"),
         {{QStringLiteral("JERecNo"), RecNo}});
}

// Deletes a pending entry. A single cleared line is enough to refuse it, and that test comes
// first, so its message wins for an entry that is both reconciled and posted.
void TdmServerNewJE::InternalDeleteRecord(qint64 RecNo, QString &Result)
{
    Q_UNUSED(Result);
    Exec(m_read,
         QStringLiteral("select jd.jedetailno from jedtl jd where jd.jerecord_linkno=:JERecNo and "
                        "jd.agency_linkno=:AgencyNo and jd.cleared='Y'"),
         {{QStringLiteral("JERecNo"), RecNo}});
    const bool cleared = !m_read.Eof();
    m_read.Close();
    if (cleared)
        throw Exception(QStringLiteral("One or more detail lines have been reconciled.  Journal Entry cannot be voided."));
    // Its lines are in the balances: only a void takes a posted entry back.
    Exec(m_read, QStringLiteral("select postdate from je where jerecordno=:JERecNo and agency_linkno=:AgencyNo"),
         {{QStringLiteral("JERecNo"), RecNo}});
    const bool posted = !m_read.Eof() && !m_read.Rows()->Fields(0)->IsNull();
    m_read.Close();
    if (posted)
        throw Exception(QStringLiteral("Posted Journal Entries cannot be changed."));
    // Reached only for an entry that is neither reconciled nor posted; a number that does not
    // exist passes both tests and deletes nothing.
    DeleteJE(RecNo);
}

// ---- entries built by other server modules ----

qint64 TdmServerNewJE::InsertJE(int JEType, const QDateTime &CreateDate, const QString &Remarks, bool PostByBranch,
                                qint64 PaymentNo, qint64 PayableNo, bool Posted)
{
    // The number is fetched up front and returned, so that the caller can pass it to Insert_JEDtl.
    // Nothing is written to the database tables here; the row waits in the main dataset.
    const qint64 recNo = GetNewRecNo();
    TClientDataSet &je = MainCDSQuery();
    je.Append();
    je.FieldByName(QStringLiteral("JERecordNo"))->SetAsLargeInt(recNo);
    je.FieldByName(QStringLiteral("JEType_LinkNo"))->SetAsInteger(JEType);
    je.FieldByName(QStringLiteral("creationDate"))->SetAsDateTime(CreateDate);
    je.FieldByName(QStringLiteral("remarks"))->SetAsString(Remarks);
    if (Posted) {
        je.FieldByName(QStringLiteral("postDate"))->SetAsDateTime(CreateDate);
        // The postDate field is not stored by an insert, so the date is kept here until
        // EndApplyUpdates stamps the entry.
        m_postedBatch[recNo] = CreateDate.date();
    }
    je.FieldByName(QStringLiteral("postedByBranch"))->SetAsString(PostByBranch ? QStringLiteral("Y") : QStringLiteral("N"));
    // 0 stands for no payment, and likewise for no payable below; the field is then left unset and
    // ProcessJE links nothing.
    if (PaymentNo != 0)
        je.FieldByName(QStringLiteral("paymentNo"))->SetAsLargeInt(PaymentNo);
    if (PayableNo != 0)
        je.FieldByName(QStringLiteral("payableNo"))->SetAsLargeInt(PayableNo);
    je.Post();
    return recNo;
}

// Adds a line to the entry that is current in the main dataset, so it belongs after InsertJE and
// before the dataset moves to another record.
void TdmServerNewJE::Insert_JEDtl(qint64 JENo, int &IndexNo, const QString &GL_Name, qint32 GL_No, qint32 BranchNo,
                                  qint64 DebitAmt, qint64 CreditAmt, const QString &Remarks)
{
    // A line without an amount is dropped, and IndexNo does not advance, so the numbering keeps no
    // gap.
    if (DebitAmt == 0 && CreditAmt == 0)
        return;
    // A negative amount moves to the other side as a positive one: a credit of -500 becomes a
    // debit of 500 with the credit set to 0. The other side is overwritten, so a negative amount
    // must be passed alone.
    if (CreditAmt < 0) {
        DebitAmt = -CreditAmt;
        CreditAmt = 0;
    } else if (DebitAmt < 0) {
        CreditAmt = -DebitAmt;
        DebitAmt = 0;
    }
    m_lines.SetDataSetField(static_cast<TDataSetField *>(MainCDSQuery().FieldByName(m_linesName)));
    m_lines.Append();
    m_lines.FieldByName(QStringLiteral("JERecord_LinkNo"))->SetAsLargeInt(JENo);
    // The key comes from the index, 3 giving -3, so lines stay distinct within an entry as long as
    // the caller hands the same counter on from call to call.
    m_lines.FieldByName(QStringLiteral("JEDetailNo"))->SetAsLargeInt(-IndexNo);
    m_lines.FieldByName(QStringLiteral("indexNo"))->SetAsInteger(IndexNo);
    ++IndexNo;
    // -1 means no branch. The field then stays null, and posting adds the amount to the account's
    // balance row without a branch.
    if (BranchNo != -1)
        m_lines.FieldByName(QStringLiteral("branch_LinkNo"))->SetAsInteger(BranchNo);
    m_lines.FieldByName(QStringLiteral("GL_LinkNo"))->SetAsInteger(GL_No);
    m_lines.FieldByName(QStringLiteral("GLName"))->SetAsString(GL_Name);
    if (DebitAmt != 0)
        m_lines.FieldByName(QStringLiteral("debitAmount"))->SetAsLargeInt(DebitAmt);
    if (CreditAmt != 0)
        m_lines.FieldByName(QStringLiteral("creditAmount"))->SetAsLargeInt(CreditAmt);
    if (!Remarks.isEmpty())
        m_lines.FieldByName(QStringLiteral("remarks"))->SetAsString(Remarks);
    m_lines.Post();
    // Detaches the shared line dataset again, so that it does not stay bound to this entry's
    // nested field.
    m_lines.SetDataSetField(nullptr);
}

// ---- posting ----

void TdmServerNewJE::CheckNoPseudoEOP(const QDateTime &AsOfDate)
{
    // Such an entry is recognised only by type 1 and the start of its remarks, so code that
    // creates one must keep that wording. Those already posted or dated after AsOfDate do not
    // block.
    Exec(m_read,
         QStringLiteral("select jerecordno from je where agency_linkno=:AgencyNo and jetype_linkno=1 and "
                        "remarks like 'Pseudo EOP%' and postdate is null and creationdate<=:AsOfDate"),
         {{QStringLiteral("AsOfDate"), AsOfDate.date()}});
    const bool found = !m_read.Eof();
    m_read.Close();
    if (found)
        throw Exception(QStringLiteral("Pseudo EOP entries exist. You must void these entries before posting."));
}

// Adds the pending amounts to the balances and stamps the entries, returning how many were
// stamped. It neither commits nor rolls back: the caller must have a transaction open and undo
// everything if this throws.
int TdmServerNewJE::PostPending(const QDateTime &AsOfDate, qint64 JERecNo)
{
    // -1 selects all pending entries up to AsOfDate. With an entry number the date is ignored,
    // which is why VoidJE can pass an empty one.
    const bool byDate = JERecNo == -1;
    const QVariantMap params = byDate ? QVariantMap{{QStringLiteral("AsOfDate"), AsOfDate.date()}}
                                      : QVariantMap{{QStringLiteral("JERecNo"), JERecNo}};
    if (byDate)
        CheckNoPseudoEOP(AsOfDate);
    Exec(m_read, kPendingSums.arg(byDate ? QStringLiteral("j.") + kByDate : QStringLiteral("j.") + kByRecNo), params);
    struct TSum
    {
        qint32 GLNo;
        qint64 Amount;
        QVariant Branch;
        bool ByBranch;
    };
    // The sums are copied out first, so m_read can be closed before the balance updates begin.
    std::vector<TSum> sums;
    for (TQueryResultDataSet *rows = m_read.Rows(); !rows->Eof(); rows->Next())
        sums.push_back({rows->Fields(0)->AsInteger(), rows->Fields(1)->AsLargeInt(),
                        rows->Fields(2)->IsNull() ? QVariant() : QVariant(rows->Fields(2)->AsInteger()),
                        rows->Fields(3)->AsString() == QLatin1String("Y")});
    m_read.Close();
    // Each statement is prepared once for all sums.
    m_updateBranch.SetSQL(ExpandMacros(QStringLiteral("update gldetail set balance=balance+:amount where "
                                                      "agency_linkno=:AgencyNo and gl_linkno=:glno and glbranch_linkno=:branch")));
    // A separate statement is needed because in SQL "= null" matches no row, so a null branch
    // cannot be passed as a parameter.
    m_updateNoBranch.SetSQL(ExpandMacros(QStringLiteral("update gldetail set balance=balance+:amount where "
                                                        "agency_linkno=:AgencyNo and gl_linkno=:glno and glbranch_linkno is null")));
    SetAgencyParam(m_updateBranch);
    SetAgencyParam(m_updateNoBranch);
    for (const TSum &s : sums) {
        // The branch's own balance row is used only if the entry is marked Y and the line has a
        // branch. A sum of 750 for branch 2 goes to branch 2 when marked Y, but to the row without
        // a branch when marked N.
        const bool branch = s.ByBranch && s.Branch.isValid();
        TModuleQuery &q = branch ? m_updateBranch : m_updateNoBranch;
        q.SetParam(QStringLiteral("amount"), s.Amount);
        q.SetParam(QStringLiteral("glno"), s.GLNo);
        if (branch)
            q.SetParam(QStringLiteral("branch"), s.Branch);
        LogQueryStart(q);
        LogQueryParams(q);
        const qint64 count = ExecuteQuery(q);
        // Exactly one balance row must take each sum. With none the amount would be lost, with
        // several it would be added more than once; the exception makes the caller roll back the
        // sums already added.
        if (count != 1)
            throw Exception(QStringLiteral("%1 affected %2 rows for GL No %3").arg(q.Name).arg(count).arg(s.GLNo));
    }
    // Comes last because it clears the very condition, a null postdate, by which the sums were
    // selected.
    return int(Exec(m_work, kStamp.arg(byDate ? kByDate : kByRecNo), params));
}

int TdmServerNewJE::PostJournalEntries(const QDateTime &AsOfDate, bool CountOnly, qint64 JERecNo)
{
    if (CountOnly && JERecNo == -1) {
        // Counting needs only a connection, not a transaction. It applies the same pseudo entry
        // check as posting by date, so that obstacle already shows up at the count.
        GrabDatabaseConnection(kPostAction);
        try {
            CheckNoPseudoEOP(AsOfDate);
            Exec(m_read,
                 QStringLiteral("select count(*) from je where agency_linkno=:AgencyNo and creationdate<=:AsOfDate and "
                                "postdate is null and jetype_linkno in (1,2,3)"),
                 {{QStringLiteral("AsOfDate"), AsOfDate.date()}});
            const int count = m_read.Eof() ? 0 : m_read.Rows()->Fields(0)->AsInteger();
            m_read.Close();
            ReleaseDatabaseConnection(kPostAction);
            return count;
        } catch (...) {
            // The query is closed before its connection is released, on failure as on success.
            m_read.Close();
            ReleaseDatabaseConnection(kPostAction);
            throw;
        }
    }
    // Sums and stamps must see one and the same set of pending entries.
    StartDBTransaction(kPostAction, TSqlIsolation::Snapshot);
    try {
        const int posted = PostPending(AsOfDate, JERecNo);
        CommitDBTransaction(kPostAction);
        return posted;
    } catch (const ESqlError &e) {
        // This handler has to stand before the general one, since the first that matches is taken.
        // The open read is closed before the rollback.
        m_read.Close();
        LogMessage(kPostAction + QStringLiteral(" Error: ") + e.Message(), 2);
        RollbackDBTransaction(kPostAction);
        // Asked only after the rollback, so the message that nothing was posted holds true. Other
        // database errors go on unchanged.
        if (IsWriteConflict(e))
            throw Exception(QStringLiteral("Another user is posting or changing these journal entries. "
                                           "Nothing was posted; please try again."));
        throw;
    } catch (const std::exception &e) {
        // Takes failures raised by the code itself, such as existing pseudo entries or a missing
        // balance row; their text reaches the caller as it is.
        m_read.Close();
        LogMessage(kPostAction + QStringLiteral(" Error: ") + QString::fromUtf8(e.what()), 2);
        RollbackDBTransaction(kPostAction);
        throw;
    }
}

// ---- void of period entries ----

TdmServerNewJE::TLatestEntry TdmServerNewJE::LatestEntry(int JETypeNo)
{
    // Read before the next query because GetMaxCreationDate uses and closes m_read as well.
    const QDate yearEnd = GetMaxCreationDate(3);
    Exec(m_read,
         QStringLiteral("select jerecordno, creationdate, postdate from je where jetype_linkno=:JEType and "
                        "agency_linkno=:AgencyNo order by creationdate desc"),
         {{QStringLiteral("JEType"), JETypeNo}});
    TQueryResultDataSet *rows = m_read.Rows();
    if (rows->Eof()) {
        m_read.Close();
        throw Exception(QStringLiteral("Record Not Found."));
    }
    TLatestEntry e;
    e.RecNo = rows->Fields(0)->AsLargeInt();
    e.Date = rows->Fields(1)->AsDateTime().date();
    e.Posted = !rows->Fields(2)->IsNull();
    // The second newest row, if there is one, supplies the end of the previous period; otherwise
    // PreviousDate stays null.
    rows->Next();
    if (!rows->Eof())
        e.PreviousDate = rows->Fields(1)->AsDateTime().date();
    m_read.Close();
    // A period entry dated on or before the latest type 3 entry is locked by it. With a year end
    // on 31 December, a period end of that same day is refused, while one of 31 January after it
    // passes.
    if (JETypeNo == 2 && !yearEnd.isNull() && e.Date <= yearEnd)
        throw Exception(QStringLiteral("Must Void Prior Year-End Entry First."));
    return e;
}

// Tells the caller which entry VoidJE would take, with the same refusals, and changes nothing. The
// results are assigned only after the lookup succeeds, so they keep their old values if it throws.
void TdmServerNewJE::CheckVoidJE(int JETypeNo, QDateTime &FromDate, QDateTime &ToDate, bool &IsPosted)
{
    GrabDatabaseConnection(QStringLiteral("CheckVoidJE"));
    TLatestEntry e;
    try {
        e = LatestEntry(JETypeNo);
    } catch (...) {
        ReleaseDatabaseConnection(QStringLiteral("CheckVoidJE"));
        throw;
    }
    ReleaseDatabaseConnection(QStringLiteral("CheckVoidJE"));
    IsPosted = e.Posted;
    ToDate = QDateTime(e.Date, QTime(0, 0), Qt::UTC);
    // Without an earlier end of period the period's start is unknown.
    if (JETypeNo == 2)
        FromDate = e.PreviousDate.isNull() ? QDateTime() : QDateTime(e.PreviousDate.addDays(1), QTime(0, 0), Qt::UTC);
}

// Writes a pending type 1 copy of the entry with the two sides swapped and returns its number; the
// caller has to post it. The creation date is kept, and the remarks get the prefix "Rev " and are
// cut to the 512 characters the field holds.
qint64 TdmServerNewJE::WriteReversingEntry(qint64 RecNo)
{
    const qint64 reversal = DatabaseDM().GetGeneratorValue(QStringLiteral("JENo_Generator"));
    Exec(m_work,
         QStringLiteral("insert into je (jerecordno, agency_linkno, jetype_linkno, code, creationdate, remarks, "
                        "postedbybranch, jegroup) select :NewNo, agency_linkno, 1, code, creationdate, "
                        "substring('Rev ' || coalesce(remarks, '') from 1 for 512), postedbybranch, jegroup "
                        "from je where jerecordno=:JERecNo and agency_linkno=:AgencyNo"),
         {{QStringLiteral("NewNo"), reversal}, {QStringLiteral("JERecNo"), RecNo}});
    Exec(m_read,
         QStringLiteral("select count(*) from jedtl where jerecord_linkno=:JERecNo and agency_linkno=:AgencyNo"),
         {{QStringLiteral("JERecNo"), RecNo}});
    const qint64 lines = m_read.Eof() ? 0 : m_read.Rows()->Fields(0)->AsLargeInt();
    m_read.Close();
    if (lines > 0) {
        // Reserves the line keys in one call instead of one per line. The value is used as the
        // first of a consecutive run, so three lines starting at 101 take 101, 102 and 103.
        const qint64 first = DatabaseDM().GetGeneratorValue(QStringLiteral("JEDtlNo_Generator"), int(lines));
        Exec(m_read,
             QStringLiteral("select jedetailno from jedtl where jerecord_linkno=:JERecNo and agency_linkno=:AgencyNo "
                            "order by indexno, jedetailno"),
             {{QStringLiteral("JERecNo"), RecNo}});
        std::vector<qint64> keys;
        // All keys are collected before the inserts start, so the loop does not depend on an open
        // read.
        for (TQueryResultDataSet *rows = m_read.Rows(); !rows->Eof(); rows->Next())
            keys.push_back(rows->Fields(0)->AsLargeInt());
        m_read.Close();
        int index = 0;
        for (qint64 key : keys) {
            // Debit and credit change places in the select list: a debit of 500 is inserted as a
            // credit of 500. The cleared mark is not copied, and the lines are renumbered from 0
            // in their old order.
            Exec(m_work,
                 QStringLiteral("insert into jedtl (jedetailno, agency_linkno, jerecord_linkno, indexno, gl_linkno, "
                                "branch_linkno, debitamount, creditamount, remarks) select :NewDtl, agency_linkno, "
                                ":NewNo, :IndexNo, gl_linkno, branch_linkno, creditamount, debitamount, remarks "
                                "from jedtl where jedetailno=:DtlNo and agency_linkno=:AgencyNo"),
                 {{QStringLiteral("NewDtl"), first + index},
                  {QStringLiteral("NewNo"), reversal},
                  {QStringLiteral("IndexNo"), index},
                  {QStringLiteral("DtlNo"), key}});
            ++index;
        }
    }
    return reversal;
}

// Takes back the newest entry of the given type, in one transaction with its reversal, so a
// failure at any step leaves the books as they were.
void TdmServerNewJE::VoidJE(int JETypeNo)
{
    StartDBTransaction(kVoidAction);
    try {
        const TLatestEntry e = LatestEntry(JETypeNo);
        // Turned into an ordinary entry first, so that it no longer counts among the type 2
        // entries further down or as the latest of its type.
        Exec(m_work,
             QStringLiteral("update je set jetype_linkno=1 where jerecordno=:JERecNo and agency_linkno=:AgencyNo"),
             {{QStringLiteral("JERecNo"), e.RecNo}});
        // A posted entry stays, and its reversal is posted at once, so the two cancel out in the
        // balances. A pending one never reached them and can simply be deleted.
        if (e.Posted) {
            const qint64 reversal = WriteReversingEntry(e.RecNo);
            PostPending(QDateTime(), reversal);
        } else {
            DeleteJE(e.RecNo);
        }
        if (JETypeNo == 2) {
            // The opening end of period goes once no real one is left.
            Exec(m_read,
                 QStringLiteral("select count(*), min(jerecordno) from je where jetype_linkno=2 and agency_linkno=:AgencyNo"),
                 {});
            // With a count of 1 the minimum is that one entry's number. Given an opening and one
            // period end, voiding the latter leaves 1 and the opening goes too; with two period
            // ends, 2 are left and nothing more is deleted.
            const bool alone = !m_read.Eof() && m_read.Rows()->Fields(0)->AsInteger() == 1;
            const qint64 opening = alone ? m_read.Rows()->Fields(1)->AsLargeInt() : 0;
            m_read.Close();
            if (alone)
                DeleteJE(opening);
        }
        CommitDBTransaction(kVoidAction);
    } catch (const std::exception &e) {
        m_read.Close();
        LogMessage(kVoidAction + QStringLiteral(" Error: ") + QString::fromUtf8(e.what()), 2);
        RollbackDBTransaction(kVoidAction);
        throw;
    }
}

// Releases this class's own four queries after those of the base class; a query object added to
// the class needs its line here too.
void TdmServerNewJE::UnbindQueries()
{
    TdmServerBaseUpdateDataset::UnbindQueries();
    m_work.Unprepare();
    m_read.Unprepare();
    m_updateBranch.Unprepare();
    m_updateNoBranch.Unprepare();
}
