/*
 * Reads, saves and voids payments together with their nested applications, deposit lines,
 * attachments and journal entry. A save passes from ApplyUpdates through BeforeApplyUpdates, then
 * InternalProcessUpdates, which picks a writer by provider name for the row it is given, to
 * AfterApplyUpdates. The writers share state for the length of a save: m_saved remembers the
 * method and side of written payments, m_paidByCardBookings batches booking flags, and
 * m_invoiceChangeList gathers invoices to touch at the end. A detail row relies on its payment
 * having been written first. The check methods and the void run in InTransaction instead.
 */
#include "payments/server/TdmServerPayment.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/dataset/DatasetProcs.h"
#include "foundation/dataset/VeskoFieldDefs.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/server/ServerModuleRegistration.h"
#include "invoices/server/TdmServerInvoice.h"
#include "ledger/server/TdmServerJE.h"
#include "payments/server/TPaymentApplications.h"
#include "payments/server/TPaymentJournalEntry.h"
#include "payments/server/TPaymentPayables.h"
#include "payments/server/TPaymentPayee.h"
#include "payments/server/TPaymentStatements.h"
#include "payments/server/TPaymentVoid.h"
#include "payments/server/TPaymentVoucherInvoice.h"
#include "platform/Exception.h"
#include "platform/dataset/FieldByLiteral.h"
#include "platform/sql/ESqlError.h"
#include "profiles/server/TdmServerAttachment.h"
#include "setup/server/TdmServerBank.h"

#include <QSet>
#include <algorithm>
#include <limits>
#include <utility>

VESKO_REGISTER_SERVER_MODULE(TdmServerPayment)

namespace {

// Request fields and what is read for the client: never written.
const QString kNotStored = QStringLiteral(
    "CKCCNoDecrypt,Deposit_LinkNo,Voucher_Type,Voucher_InvoiceNo,Voucher_InvoiceNumber,Voucher_BranchNo,"
    "Voucher_BookingNo,Voucher_ClientNo,Voucher_AgentNo,Voucher_Remarks,Voucher_InvoiceGroup,Voucher_Amount,"
    "Voucher_TravelType,Voucher_TotalFare,Voucher_HomeNo,Voucher_HostNo,Voucher_ConfirmNo,ProfileType_LinkCode,"
    "PayableList");
// Fixed at insert, or written only with the enciphered number.
const QString kInsertOnly = QStringLiteral(
    "PayType_LinkNo,AppExCr,Voucher_LinkNo,CCDataMasked,SubmitTo_LinkCode,Voided,CKCCNo,CKCCNoEncrypt");

bool Is(const QString &ProviderName, const char *Name)
{
    return ProviderName.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0;
}

// Names are literals: found through the remembered position.
QVariant Value(TDataSet &Delta, const char *Name)
{
    return TdmBaseDataSnap::GetFieldValue(*FieldByLiteral(Delta, Name));
}

// Null and blank values both come back as an empty string, so callers test isEmpty() for "not
// given". Trimming also lets padded one-letter codes compare equal.
QString Text(TDataSet &Delta, const char *Name)
{
    const QVariant v = Value(Delta, Name);
    return v.isNull() ? QString() : v.toString().trimmed();
}

// Returns null when the delta has no such field or it is not a nested dataset, so callers can
// treat a missing child set as nothing to do.
TClientDataSet *Nested(TDataSet &Ds, const char *Name)
{
    TField *f = Ds.FindField(QString::fromLatin1(Name));
    return f && f->DataType() == ftDataSet ? static_cast<TDataSetField *>(f)->NestedDataSet() : nullptr;
}

// For these methods InsertPayment and ModifyPayment keep a masked number in CKCCNo. The list in
// GetData is a different one and also has method 6.
bool IsCardMethod(int Method)
{
    return Method == 3 || Method == 5 || Method == 7;
}

QString Translated(const char *Name, const char *Default)
{
    return Translate::TranslationManager().LookupString(QString::fromLatin1(Name), QString::fromLatin1(Default));
}

} // namespace

TdmServerPayment::TdmServerPayment() = default;
TdmServerPayment::~TdmServerPayment() = default;

// Created on first use and given the session if there is one by then. If not, SetDatabaseDM passes
// it on later. JE() and Journal() work the same way.
TdmServerAttachment &TdmServerPayment::Attachment()
{
    if (!m_attachment) {
        m_attachment = std::make_unique<TdmServerAttachment>();
        if (HasDatabaseDM())
            m_attachment->SetDatabaseDM(&DatabaseDM());
    }
    return *m_attachment;
}

// Supplies the nested entry's field layout and deletes entries for the void. Entry rows in a save
// go through Journal() instead.
TdmServerJE &TdmServerPayment::JE()
{
    if (!m_je) {
        m_je = std::make_unique<TdmServerJE>();
        if (HasDatabaseDM())
            m_je->SetDatabaseDM(&DatabaseDM());
    }
    return *m_je;
}

// One object is kept across calls because entries and their lines arrive in separate
// InternalProcessUpdates calls, between Start in BeforeApplyUpdates and Finish in
// AfterApplyUpdates.
TPaymentJournalEntry &TdmServerPayment::Journal()
{
    if (!m_journal) {
        m_journal = std::make_unique<TPaymentJournalEntry>();
        if (HasDatabaseDM())
            m_journal->SetDatabaseDM(&DatabaseDM());
    }
    return *m_journal;
}

// Helpers that already exist must follow a change of session, or they would go on working with the
// former one. Helpers not yet created pick up the session on first use.
void TdmServerPayment::SetDatabaseDM(TBaseDatabaseDataModule *Value)
{
    TdmServerBaseDSEditProvider::SetDatabaseDM(Value);
    if (m_attachment)
        m_attachment->SetDatabaseDM(Value);
    if (m_je)
        m_je->SetDatabaseDM(Value);
    if (m_journal)
        m_journal->SetDatabaseDM(Value);
}

// Ties statements to the transaction of m_work, so they take part in a save or void that is under
// way. The agency number handed over here serves the :AgencyNo in the statement texts, which
// callers do not list among their parameters.
TPaymentStatements TdmServerPayment::Statements()
{
    return TPaymentStatements(*this, QueryTransaction(m_work), DatabaseDM().AgencyNo());
}

// Work must report failure by throwing, because a normal return commits. Its return value is
// dropped, so callers bring results out through captured references. On an error the message is
// logged, the transaction rolled back and the same exception rethrown.
template <class F> void TdmServerPayment::InTransaction(const QString &Name, F Work)
{
    StartDBTransaction(Name);
    try {
        Work();
    } catch (const std::exception &e) {
        LogMessage(ClassName() + QLatin1Char('.') + Name + QStringLiteral(" Error: ") + QString::fromUtf8(e.what()), 0);
        RollbackDBTransaction(Name);
        throw;
    }
    CommitDBTransaction(Name);
}

void TdmServerPayment::CreateVeskoFieldDefs(TVeskoFieldDefs &Defs)
{
    Defs.TableName = QStringLiteral("Payment");
    // The definition is kept because the application, deposit and attachment children below tie
    // their link fields to this key.
    TVeskoFieldDef *key = Defs.AddGeneratorField(QStringLiteral("PaymentNo"), QStringLiteral("PaymentNo_Generator"));
    Defs.Add(QStringLiteral("PayType_LinkNo"), ftInteger);
    Defs.Add(QStringLiteral("Bank_LinkNo"), ftInteger);
    Defs.AddString(QStringLiteral("Code"), 20);
    Defs.Add(QStringLiteral("PaymentDate"), ftDateTime);
    Defs.Add(QStringLiteral("DateCleared"), ftDateTime);
    Defs.Add(QStringLiteral("PayMethod_LinkNo"), ftInteger);
    Defs.Add(QStringLiteral("Profile_LinkNo"), ftLargeint);
    Defs.Add(QStringLiteral("JERecord_LinkNo"), ftLargeint);
    Defs.AddString(QStringLiteral("CKCCNo"), 35);
    Defs.Add(QStringLiteral("CheckNo"), ftInteger);
    Defs.AddString(QStringLiteral("SubmitTo_LinkCode"), 1);
    Defs.Add(QStringLiteral("Amount"), ftLargeint);
    Defs.Add(QStringLiteral("AppExCr"), ftLargeint);
    Defs.Add(QStringLiteral("ConvRate"), ftInteger);
    Defs.AddString(QStringLiteral("Remarks"), 512);
    Defs.AddString(QStringLiteral("PayeeName"), 128);
    Defs.Add(QStringLiteral("EquivAmount"), ftLargeint);
    Defs.AddString(QStringLiteral("PaymentGroup"), 128);
    Defs.AddString(QStringLiteral("CurrencyCode"), 3);
    Defs.AddString(QStringLiteral("PayeeAddr"), 512);
    Defs.AddString(QStringLiteral("Voided"), 1);
    Defs.Add(QStringLiteral("Branch_LinkNo"), ftInteger);
    Defs.Add(QStringLiteral("Voucher_LinkNo"), ftLargeint);
    Defs.AddString(QStringLiteral("InvoiceRef"), 30);
    Defs.Add(QStringLiteral("CKCCNoEncrypt"), ftBlob);
    Defs.AddString(QStringLiteral("CCDataMasked"), 1);
    Defs.AddAgencyLinkNo();

    TVeskoFieldDefs *details = Defs.AddChild(QStringLiteral("PayDtlQuery"));
    details->TableName = QStringLiteral("PayDtl");
    details->AddGeneratorField(QStringLiteral("PayDtlNo"), QStringLiteral("PayDtlNo_Generator"));
    details->AddRelation(QStringLiteral("Payment_LinkNo"), key);
    details->Add(QStringLiteral("Invoice_LinkNo"), ftLargeint);
    details->Add(QStringLiteral("Booking_LinkNo"), ftLargeint);
    details->Add(QStringLiteral("Amount"), ftLargeint);
    details->AddString(QStringLiteral("ProfileType_LinkCode"), 1);
    details->AddAgencyLinkNo();

    TVeskoFieldDefs *deposits = Defs.AddChild(QStringLiteral("DepositDtlQuery"));
    deposits->TableName = QStringLiteral("DepositDtl");
    deposits->Add(QStringLiteral("DepositDtlNo"), ftLargeint);
    // A deposit is itself a Payment row, so Deposit_LinkNo refers to the parent's PaymentNo, while
    // Receipt_LinkNo names another Payment row that went into it.
    deposits->AddRelation(QStringLiteral("Deposit_LinkNo"), key);
    deposits->Add(QStringLiteral("Receipt_LinkNo"), ftLargeint);
    // For display: GetData reads it from the receipt's own Payment row, and InsertDepositDtl does
    // not write it.
    deposits->Add(QStringLiteral("Amount"), ftLargeint);
    deposits->AddAgencyLinkNo();

    TVeskoFieldDefs *attachments = Defs.AddChild(QStringLiteral("AttachmentQuery"));
    attachments->TableName = QStringLiteral("Attachment");
    // The columns are taken from the attachment module, so one added there appears here without a
    // second list to maintain. String columns go through AddString because they need their size.
    TFieldDefs columns;
    Attachment().CreateFieldDefs(columns);
    for (int i = 0; i < columns.Count(); ++i) {
        const TFieldDef &c = columns.Items(i);
        if (c.DataType == ftString)
            attachments->AddString(c.Name, c.Size);
        else
            attachments->Add(c.Name, c.DataType);
    }
    attachments->AddRelation(QStringLiteral("Payment_LinkNo"), key);

    JE().CreateVeskoFieldDefs(*Defs.AddChild(QStringLiteral("JEQuery")));

    // The fields from here to the end carry request or display values. Each is also named in
    // kNotStored, and a field added here must be added there too, or the generated statements
    // would treat it as a Payment column.
    Defs.AddString(QStringLiteral("CKCCNoDecrypt"), 30);
    Defs.Add(QStringLiteral("Deposit_LinkNo"), ftLargeint);
    Defs.Add(QStringLiteral("Voucher_Type"), ftInteger);
    Defs.Add(QStringLiteral("Voucher_InvoiceNo"), ftLargeint);
    Defs.Add(QStringLiteral("Voucher_InvoiceNumber"), ftLargeint);
    Defs.Add(QStringLiteral("Voucher_BranchNo"), ftInteger);
    Defs.Add(QStringLiteral("Voucher_BookingNo"), ftLargeint);
    Defs.Add(QStringLiteral("Voucher_ClientNo"), ftLargeint);
    Defs.Add(QStringLiteral("Voucher_AgentNo"), ftLargeint);
    Defs.AddString(QStringLiteral("Voucher_Remarks"), 512);
    Defs.AddString(QStringLiteral("Voucher_InvoiceGroup"), 128);
    Defs.Add(QStringLiteral("Voucher_Amount"), ftLargeint);
    Defs.Add(QStringLiteral("Voucher_TravelType"), ftInteger);
    Defs.Add(QStringLiteral("Voucher_TotalFare"), ftLargeint);
    Defs.Add(QStringLiteral("Voucher_HomeNo"), ftLargeint);
    Defs.Add(QStringLiteral("Voucher_HostNo"), ftLargeint);
    Defs.AddString(QStringLiteral("Voucher_ConfirmNo"), 40);
    Defs.AddString(QStringLiteral("ProfileType_LinkCode"), 1);
    // A new payment's operating payables, marked paid in its save.
    Defs.AddString(QStringLiteral("PayableList"), 4000);
}

void TdmServerPayment::CreateParams(TParams &Params)
{
    TdmServerBaseDSEditProvider::CreateParams(Params);
    // When true, GetData leaves CKCCNoDecrypt unfilled whatever the user's permissions are.
    Params.CreateParam(ftBoolean, QStringLiteral("NoCCData"));
}

// Fills the payment row first and then its nested sets, which depend on the pay type found in that
// row. Without a RecNo the caller gets just what the base class prepares. The cursor is put back
// on the payment row between steps, because the nested fills work on the current record.
void TdmServerPayment::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmServerBaseDSEditProvider::GetData(DataSet, SourceQuery);
    if (!HasParam(QStringLiteral("RecNo")) || IsParamNull(QStringLiteral("RecNo")))
        return;
    QString columns;
    GenerateFieldList(DataSet, kNotStored, columns, QString(), QStringLiteral("P."));
    // ProfileType_LinkCode is in kNotStored and so is missing from the generated column list, but
    // the select below adds it as a subquery. Taking it off the not-read list lets it be filled.
    // The text removed includes the leading comma, so the name must not become the first entry of
    // kNotStored.
    QString notRead = kNotStored;
    notRead.remove(QStringLiteral(",ProfileType_LinkCode"));
    ProcessMasterQuery(MainQuery, DataSet, true, 0, 0, 0, false, notRead,
                       QStringLiteral("select %1, (select pr.ProfileType_LinkCode from Profile pr where "
                                      "pr.ProfileNo=P.Profile_LinkNo) ProfileType_LinkCode from Payment P where "
                                      "P.PaymentNo=:RecNo and P.Agency_LinkNo=:Agency_LinkNo")
                           .arg(columns));
    if (DataSet.IsEmpty())
        return;
    DataSet.First();
    // Type 3 loads deposit lines, and types 1 and 2 load applications plus the deposit that holds
    // the payment. Another type gets neither, but attachments are read in each case.
    const int payType = DataSet.FieldByName(QStringLiteral("PayType_LinkNo"))->AsInteger();
    if (payType == 3) {
        // Deposit_LinkNo is selected twice: as PaymentNo it matches the line to its payment row,
        // and under its own name it fills the line's field.
        ProcessSubQuery(DetailQuery, DataSet, false, false, QString(), QStringLiteral("PaymentNo"),
                        QStringLiteral("DepositDtlQuery"),
                        QStringLiteral("select D.Deposit_LinkNo PaymentNo, D.DepositDtlNo, D.Deposit_LinkNo, "
                                       "D.Receipt_LinkNo, R.Amount, D.Agency_LinkNo from DepositDtl D join Payment R on "
                                       "R.PaymentNo=D.Receipt_LinkNo where D.Deposit_LinkNo=:RecNo and "
                                       "D.Agency_LinkNo=:Agency_LinkNo order by D.DepositDtlNo"));
    } else if (payType == 1 || payType == 2) {
        QString detailColumns;
        GenerateFieldList(DataSet, QString(), detailColumns, QStringLiteral("PayDtlQuery"), QStringLiteral("PD."));
        DataSet.First();
        ProcessSubQuery(DetailQuery, DataSet, false, false, QString(), QStringLiteral("PaymentNo"),
                        QStringLiteral("PayDtlQuery"),
                        QStringLiteral("select PD.Payment_LinkNo PaymentNo, %1 from PayDtl PD where "
                                       "PD.Payment_LinkNo=:RecNo and PD.Agency_LinkNo=:Agency_LinkNo order by PD.PayDtlNo")
                            .arg(detailColumns));
        DataSet.First();
        StartDBTransaction(QStringLiteral("GetData"));
        QList<QVariantList> deposit;
        try {
            deposit = Statements().Rows(QStringLiteral("select Deposit_LinkNo from DepositDtl where Receipt_LinkNo=:PaymentNo "
                                                       "and Agency_LinkNo=:AgencyNo"),
                                        {{QStringLiteral("PaymentNo"), GetParamAsLargeInt(QStringLiteral("RecNo"))}});
        } catch (...) {
            RollbackDBTransaction(QStringLiteral("GetData"));
            throw;
        }
        CommitDBTransaction(QStringLiteral("GetData"));
        // Deposit_LinkNo stays null for a payment that is in no deposit, so the client can tell
        // the two cases apart.
        if (!deposit.isEmpty()) {
            DataSet.Edit();
            DataSet.FieldByName(QStringLiteral("Deposit_LinkNo"))->SetValue(deposit.first().value(0));
            DataSet.Post();
        }
    }
    QString attachmentColumns;
    DataSet.First();
    // Data is left out, so the attachments are listed without that column's content.
    // Payment_LinkNo is taken from the linking table AP rather than from Attachment.
    GenerateFieldList(DataSet, QStringLiteral("Data,Payment_LinkNo"), attachmentColumns, QStringLiteral("AttachmentQuery"),
                      QStringLiteral("A."));
    DataSet.First();
    ProcessSubQuery(DetailQuery, DataSet, false, false, QStringLiteral("Data"), QStringLiteral("PaymentNo"),
                    QStringLiteral("AttachmentQuery"),
                    QStringLiteral("select AP.Payment_LinkNo PaymentNo, %1, AP.Payment_LinkNo Attac_Payment_LinkNo "
                                   "from Attachment A join AttachmentPayment AP on AP.Attachment_LinkNo=A.AttachNo "
                                   "where AP.Payment_LinkNo=:RecNo and AP.Agency_LinkNo=:Agency_LinkNo and "
                                   "A.Agency_LinkNo=AP.Agency_LinkNo order by A.AttachNo")
                        .arg(attachmentColumns));
    DataSet.First();
    const int method = DataSet.FieldByName(QStringLiteral("PayMethod_LinkNo"))->AsInteger();
    const bool noCCData = HasParam(QStringLiteral("NoCCData")) && !IsParamNull(QStringLiteral("NoCCData")) &&
                          GetParamAsBoolean(QStringLiteral("NoCCData"));
    // The full number only for a user allowed to see card numbers.
    TBaseDatabaseDataModule &dm = DatabaseDM();
    const bool mayView = dm.AppType() == 1 && dm.KDVUserPermissions().EnableViewFullCCNo;
    // These conditions must hold together. For a type 1 payment with method 3, a back-office user
    // allowed to see full numbers gets CKCCNoDecrypt filled, but with NoCCData true the same user
    // gets it empty.
    if ((payType == 1 || payType == 2) && (method == 3 || method == 5 || method == 6 || method == 7) && !noCCData &&
        mayView && !DataSet.FieldByName(QStringLiteral("CKCCNoEncrypt"))->IsNull())
        DecryptFields(*DataSet.FieldByName(QStringLiteral("CKCCNoEncrypt")), DataSet, QStringLiteral("CKCCNoDecrypt"));
}

// Derives the insert and update texts from empty datasets that have the field definitions' layout,
// once per module. It is called from BeforeApplyUpdates and again from InternalProcessUpdates, so
// a row handed straight to the latter also finds its statements ready.
void TdmServerPayment::PrepareUpdateQueries()
{
    if (m_prepared)
        return;
    if (VeskoFieldDefs().Count() == 0)
        CreateMainDataset();
    TClientDataSet payment;
    TVeskoFieldDefs::PopulateFieldDefs(VeskoFieldDefs(), payment.FieldDefs(), false);
    payment.CreateDataSet();
    // kNotStored keeps request fields out of the statements, and kInsertOnly keeps its columns out
    // of the update. No delete query is passed, because WritePayment does nothing for a deleted
    // row.
    SetUpdateQueriesSQL(payment, &InsertQuery, &UpdateQuery, nullptr, QStringLiteral("Payment"),
                        QStringLiteral("PaymentNo"), true, kNotStored, kInsertOnly);
    TClientDataSet detail;
    TVeskoFieldDefs::PopulateFieldDefs(*VeskoFieldDefs().FindField(QStringLiteral("PayDtlQuery"))->ChildDefs(),
                                       detail.FieldDefs(), false);
    detail.CreateDataSet();
    SetUpdateQueriesSQL(detail, &InsertPayDtl, nullptr, nullptr, QStringLiteral("PayDtl"), QStringLiteral("PayDtlNo"),
                        true, QString(), QString());
    InsertDepositDtl.SetSQL(QStringLiteral("Insert Into DepositDtl (Deposit_LinkNo, Receipt_LinkNo, Agency_LinkNo) "
                                           "values (:Deposit_LinkNo, :Receipt_LinkNo, :Agency_LinkNo)"));
    m_prepared = true;
}

void TdmServerPayment::UnbindQueries()
{
    TdmServerBaseDSEditProvider::UnbindQueries();
    for (TModuleQuery *q : {&InsertPayDtl, &InsertDepositDtl, &m_work})
        q->Unprepare();
    // The texts stay, built once from the fixed field definitions.
}

// Gives an error count of 1 when an exception arrives after the rollback has been done. An
// exception without a rollback goes on to the caller, who still has to deal with it.
int TdmServerPayment::ApplyUpdates(TClientDataSet &Delta, QVariant &OwnerData)
{
    // Entries left from an earlier save could give PaidByCard an outdated method or side for a
    // payment changed since.
    m_saved.clear();
    try {
        return TdmServerBaseDSEditProvider::ApplyUpdates(Delta, OwnerData);
    } catch (const std::exception &) {
        // A check after the last row (an entry that does not balance) rolled
        // everything back: a failed save like any other.
        if (!m_rollbackInProgress)
            throw;
        return 1;
    }
}

void TdmServerPayment::BeforeApplyUpdates()
{
    PrepareUpdateQueries();
    TdmServerBaseDSEditProvider::BeforeApplyUpdates();
    // Cleared here as well as in AfterApplyUpdates, because an exception there leaves before its
    // own clearing and would carry queued bookings into the next save.
    m_invoiceChangeList.clear();
    m_paidByCardBookings.clear();
    m_cardFlags.clear();
    m_invoiceTouchedByCaller = 0;
    Journal().Start();
}

void TdmServerPayment::AfterApplyUpdates()
{
    if (!m_rollbackInProgress) {
        try {
            // The last batch of flags has no later row to flush it, so it is written here, still
            // inside the save's transaction.
            WritePaidByCard();
            Journal().Finish();
        } catch (const std::exception &e) {
            const auto *ex = dynamic_cast<const Exception *>(&e);
            SetExceptionMsg(ex ? ex->Message() : QString::fromUtf8(e.what()));
            // Must be set before the rethrow: ApplyUpdates reads this flag to report a failed save
            // instead of passing the exception on.
            m_rollbackInProgress = true;
            RollbackDBTransaction(QStringLiteral("ApplyUpdates"));
            throw;
        }
    }
    // The invoice held in m_invoiceTouchedByCaller is passed over. With invoices 7 and 9 in the
    // list and 7 held there, just 9 is updated.
    if (!m_rollbackInProgress && !m_invoiceChangeList.isEmpty()) {
        try {
            TPaymentStatements sql = Statements();
            // The database works out each touched invoice's pay status again.
            for (qint64 invoice : m_invoiceChangeList)
                if (invoice != m_invoiceTouchedByCaller)
                    sql.Exec(QStringLiteral("update Invoice set IssueDate=IssueDate where InvoiceNo=:InvoiceNo and "
                                            "Agency_LinkNo=:AgencyNo"),
                             {{QStringLiteral("InvoiceNo"), invoice}});
        } catch (const std::exception &e) {
            SetExceptionMsg(QString::fromUtf8(e.what()));
            m_rollbackInProgress = true;
            RollbackDBTransaction(QStringLiteral("ApplyUpdates"));
            throw;
        }
    }
    m_invoiceChangeList.clear();
    m_paidByCardBookings.clear();
    m_cardFlags.clear();
    m_invoiceTouchedByCaller = 0;
    TdmServerBaseDSEditProvider::AfterApplyUpdates();
}

// Sends the row to its writer by provider name. A name that matches none of the nested sets is
// taken as a payment row, which is how "PaymentQuery" from an invoice's save reaches WritePayment.
void TdmServerPayment::InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &Delta, const QString &ProviderName,
                                              bool &Applied, TUpdateKind Kind)
{
    Q_UNUSED(SourceDS);
    PrepareUpdateQueries();
    Applied = true;
    // Consecutive application rows may share a batch of booking flags. A row of another kind ends
    // the run, so the flags are written before that row is.
    if (!Is(ProviderName, "PayDtlQuery"))
        WritePaidByCard();
    if (Is(ProviderName, "PayDtlQuery"))
        WritePayDetail(Delta, Kind);
    else if (Is(ProviderName, "DepositDtlQuery"))
        WriteDepositDetail(Delta, Kind);
    else if (Is(ProviderName, "AttachmentQuery"))
        WriteAttachment(Delta, Kind);
    else if (Is(ProviderName, "JEQuery") || Is(ProviderName, "JEDtlQuery"))
        Journal().Write(Delta, Kind, Is(ProviderName, "JEDtlQuery"));
    else
        WritePayment(Delta, Kind, ProviderName);
}

void TdmServerPayment::WritePayment(TClientDataSet &Delta, TUpdateKind Kind, const QString &ProviderName)
{
    if (Kind == ukDelete)
        return; // a payment goes only through its void
    // An empty code is not checked. The payment's own number is excluded, so saving it again with
    // an unchanged code is not taken for a duplicate.
    const QString code = Text(Delta, "Code");
    if (!code.isEmpty()) {
        const auto found = Statements().Rows(QStringLiteral("select PaymentNo from Payment where PaymentNo<>:PaymentNo and "
                                                            "Code=:Code and Agency_LinkNo=:AgencyNo"),
                                             {{QStringLiteral("PaymentNo"), Value(Delta, "PaymentNo").toLongLong()},
                                              {QStringLiteral("Code"), code}});
        if (!found.isEmpty())
            throw Exception(QStringLiteral("Duplicate Payment Code"));
    }
    if (Kind == ukInsert)
        InsertPayment(Delta);
    else
        ModifyPayment(Delta);
    // A new entry names its payment, which the ledger then points at it.
    if (TClientDataSet *entries = Nested(Delta, "JEQuery"))
        DatasetProcs::AssignInsertedRowKeys(*entries, QStringLiteral("PaymentNo"), false,
                                            Value(Delta, "PaymentNo").toLongLong());
    // Recorded after the insert because InsertPayment may assign the number. The details look
    // their payment up by Payment_LinkNo, which must match the key used here.
    TSavedPayment &saved = m_saved[Value(Delta, "PaymentNo").toLongLong()];
    saved.PayMethod = Value(Delta, "PayMethod_LinkNo").toInt();
    saved.ProfileType = Text(Delta, "ProfileType_LinkCode");
    // In an invoice's save the invoice's own rows carry its bookings' pay
    // statuses and its part payments.
    saved.WithinInvoice = Is(ProviderName, "PaymentQuery");
}

// Gives null unless the payment has pay type 2, method 2 and a number. The number must be whole
// and fit 32 bits: "1042" gives 1042, while "10A2" and "3000000000" are refused, the latter for
// exceeding 2147483647.
QVariant TdmServerPayment::CheckNumber(int PayType, int PayMethod, const QString &CKCCNo)
{
    if (PayType != 2 || PayMethod != 2 || CKCCNo.isEmpty())
        return QVariant();
    bool ok = false;
    const qint64 n = CKCCNo.toLongLong(&ok);
    if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
        throw Exception(QStringLiteral("CheckNo is not valid: ") + CKCCNo);
    return n;
}

// Narrowing to int loses nothing, because CheckNumber has already refused values outside the
// 32-bit range.
void TdmServerPayment::RecordCheckNo(int BankNo, qint64 CheckNo)
{
    TdmServerBank bank;
    bank.SetDatabaseDM(&DatabaseDM());
    bank.UpdateCheckNo(BankNo, int(CheckNo));
}

// Replaces two recognised database errors with messages for the user: a clash on the check number
// index and, when modifying, an error the database raised itself. It must be called from inside a
// catch block, because the bare throw at its end rethrows the exception being handled and would
// end the program outside one.
void TdmServerPayment::RaiseWriteError(const std::exception &E, bool Modify)
{
    if (const auto *sql = dynamic_cast<const ESqlError *>(&E)) {
        if (sql->Kind() == TSqlErrorKind::UniqueViolation &&
            sql->Message().contains(QLatin1String("UX_PAYMENT_CHECKNO"), Qt::CaseInsensitive))
            throw Exception(Translated("StrDuplicateCkNo", "Duplicate %STRCHECK% Number"));
        if (Modify && sql->Kind() == TSqlErrorKind::UserException)
            throw Exception(Translated("StrCannotModifyPaymentLinkedToDeposit",
                                       "Cannot modify Amount or Bank Acct On Payment Linked to a Deposit"));
    }
    throw;
}

// The order of steps matters: the number is assigned first because child rows refer to it, the
// voucher comes next because its invoice number is stored on the payment, and the payables are
// marked after the insert because they refer to the payment.
void TdmServerPayment::InsertPayment(TClientDataSet &Delta)
{
    qint64 recNo = 0;
    GetOrAssignRecNo(Delta, QStringLiteral("PaymentNo"), QStringLiteral("Payment_LinkNo"), recNo,
                     QStringLiteral("PaymentNo_Generator"), QStringLiteral("Payment"));
    // Deposit lines are keyed separately because their link is called Deposit_LinkNo, whereas the
    // call above was given Payment_LinkNo as the link name.
    if (TClientDataSet *deposits = Nested(Delta, "DepositDtlQuery"))
        DatasetProcs::AssignInsertedRowKeys(*deposits, QStringLiteral("Deposit_LinkNo"), false, recNo);
    m_providerRecNo = recNo;

    const QString profileType = Text(Delta, "ProfileType_LinkCode");
    // The payment's side overwrites the side on its new details: with 'V' on the payment, a detail
    // carrying 'C' becomes 'V'. With neither given the save is refused, since WritePayDetail uses
    // the side to decide how an application is treated.
    if (TClientDataSet *details = Nested(Delta, "PayDtlQuery")) {
        for (details->First(); !details->Eof(); details->Next()) {
            if (details->UpdateStatus() != usInserted)
                continue;
            TField *type = details->FieldByName(QStringLiteral("ProfileType_LinkCode"));
            // A detail that names its side keeps it when the payment names none.
            if (profileType.isEmpty() && type->AsString().trimmed().isEmpty())
                throw Exception(QStringLiteral("Payment ProfileType_LinkCode Not Specified"));
            if (!profileType.isEmpty()) {
                details->Edit();
                type->SetAsString(profileType);
                details->Post();
            }
        }
        details->First();
    }
    // Must run before the parameters are bound, since it fills in Voucher_InvoiceNo, which is
    // stored below as Voucher_LinkNo, and corrects the details' links. A null Voucher_Type means
    // that no voucher is asked for.
    if (!Value(Delta, "Voucher_Type").isNull())
        CreateVoucher(Delta);

    const int payType = Value(Delta, "PayType_LinkNo").toInt();
    {
        TPaymentStatements sql = Statements();
        TPaymentPayee::RefuseOtherAgency(sql, payType, Value(Delta, "Profile_LinkNo").toLongLong());
    }
    const int method = Value(Delta, "PayMethod_LinkNo").toInt();
    const QString ckccNo = Text(Delta, "CKCCNo");
    // Comes before the SetParam calls below, which replace some of the values bound here. Done
    // later, it would put the raw delta values back.
    SetAllParamsFromFields(InsertQuery, Delta);
    const QVariant checkNo = CheckNumber(payType, method, ckccNo);
    InsertQuery.SetParam(QStringLiteral("CheckNo"), checkNo);
    if (!checkNo.isNull())
        RecordCheckNo(Value(Delta, "Bank_LinkNo").toInt(), checkNo.toLongLong());
    TBaseDatabaseDataModule &dm = DatabaseDM();
    InsertQuery.SetParam(QStringLiteral("CKCCNoEncrypt"), ckccNo.isEmpty() ? QVariant() : dm.EncryptParam(ckccNo));
    InsertQuery.SetParam(QStringLiteral("CCDataMasked"), QStringLiteral("N"));
    if (IsCardMethod(method) && !ckccNo.isEmpty()) {
        // A number that arrives already masked, such as 1234-XXXX-XXXX-5678, is stored as it
        // stands and CCDataMasked becomes Y. A full number is masked here, and the flag stays N.
        if (ckccNo.contains(QLatin1String("-XXXX-"))) {
            InsertQuery.SetParam(QStringLiteral("CCDataMasked"), QStringLiteral("Y"));
            InsertQuery.SetParam(QStringLiteral("CKCCNo"), ckccNo);
        } else {
            // Method 7 passes false as the second argument. ModifyPayment applies the same rule,
            // and the two must agree or an edit would store the same number in another form.
            InsertQuery.SetParam(QStringLiteral("CKCCNo"), dm.MaskNo(ckccNo, method != 7));
        }
    } else {
        InsertQuery.SetParam(QStringLiteral("CKCCNo"), ckccNo.isEmpty() ? QVariant() : QVariant(ckccNo));
    }
    InsertQuery.SetParam(QStringLiteral("Voucher_LinkNo"), Value(Delta, "Voucher_InvoiceNo"));
    // The journal entry module writes the link when it stores the entry.
    InsertQuery.SetParam(QStringLiteral("JERecord_LinkNo"), QVariant());
    LogQueryStart(InsertQuery);
    LogQueryParams(InsertQuery, QStringLiteral("CKCCNoEncrypt"));
    try {
        // The callback serves an insert that is held and fails later, when the try block here has
        // been left, and the catch below serves a failure during the call. Both report a repeated
        // check number with the same message. The callback must not capture local variables by
        // reference, as it can outlive this method.
        ExecuteInsert(InsertQuery, QStringLiteral("Error Inserting Payment"), [this](const ESqlError &e) {
            if (e.Kind() == TSqlErrorKind::UniqueViolation &&
                e.Message().contains(QLatin1String("UX_PAYMENT_CHECKNO"), Qt::CaseInsensitive))
                throw Exception(Translated("StrDuplicateCkNo", "Duplicate %STRCHECK% Number"));
        });
    } catch (const ESqlError &e) {
        RaiseWriteError(e, false);
    }
    TPaymentStatements sql = Statements();
    TPaymentApplications::ApplyUnapplied(sql, payType, Value(Delta, "Profile_LinkNo").toLongLong(),
                                         Value(Delta, "AppExCr").toLongLong());
    // Follows the insert because MarkPaid is given this payment's number to settle the listed
    // payables with.
    const QString payables = Text(Delta, "PayableList");
    if (!payables.isEmpty())
        TPaymentPayables::MarkPaid(sql, recNo, Value(Delta, "Profile_LinkNo").toLongLong(), payables);
}

// Updates the payment in up to two steps: the number with its enciphered form if it changed, then
// the remaining columns through UpdateQuery. Pay type, side and the other kInsertOnly columns keep
// their stored values.
void TdmServerPayment::ModifyPayment(TClientDataSet &Delta)
{
    const int payType = Value(Delta, "PayType_LinkNo").toInt();
    const int method = Value(Delta, "PayMethod_LinkNo").toInt();
    const QString ckccNo = Text(Delta, "CKCCNo");
    const QString stored = IsCardMethod(method) && !ckccNo.isEmpty() ? DatabaseDM().MaskNo(ckccNo, method != 7) : ckccNo;
    SetParamsFromDeltaExcept(UpdateQuery, Delta, QString());
    const bool numberChanged = DatasetProcs::DeltaFieldModified(*Delta.FieldByName(QStringLiteral("CKCCNo")));
    // Worked out on each update and not just when the number changed, so a payment moved from
    // method 2 to another method has its CheckNo set to null.
    const QVariant checkNo = CheckNumber(payType, method, ckccNo);
    UpdateQuery.SetParam(QStringLiteral("CheckNo"), checkNo);
    qint64 rows = 0;
    try {
        // CKCCNo and CKCCNoEncrypt are in kInsertOnly and therefore absent from UpdateQuery, so a
        // changed number needs this separate write.
        if (numberChanged)
            UpdateEncryptedField(Delta, QStringLiteral("Payment"), QStringLiteral("CKCCNo"), QStringLiteral("CKCCNoEncrypt"),
                                 true, true, true, QStringLiteral("PaymentNo"), stored);
        if (numberChanged && !checkNo.isNull())
            RecordCheckNo(Value(Delta, "Bank_LinkNo").toInt(), checkNo.toLongLong());
        LogQueryStart(UpdateQuery);
        LogQueryParams(UpdateQuery);
        rows = ExecuteQuery(UpdateQuery);
        LogMessage(QStringLiteral("Rows Updated=%1").arg(rows), 0);
    } catch (const std::exception &e) {
        RaiseWriteError(e, true);
    }
    // If no row matched, for instance because the payment is gone, the save fails instead of
    // reporting success.
    if (rows != 1)
        throw Exception(QStringLiteral("Error Updating Payment"));
}

// Collects the Voucher_ request fields, has the invoice created, and carries the resulting numbers
// back into the delta and its details. It works on the delta's current row and must run before
// InsertPayment binds its parameters.
void TdmServerPayment::CreateVoucher(TClientDataSet &Delta)
{
    TPaymentVoucherInvoice::TRequest r;
    r.Type = Value(Delta, "Voucher_Type").toInt();
    r.InvoiceNo = Value(Delta, "Voucher_InvoiceNo").toLongLong();
    const QVariant number = Value(Delta, "Voucher_InvoiceNumber");
    // A missing number becomes -1, which keeps it distinct from an entered 0.
    r.InvoiceNumber = number.isNull() ? -1 : number.toLongLong();
    r.BranchNo = Value(Delta, "Voucher_BranchNo").toInt();
    r.BookingNo = Value(Delta, "Voucher_BookingNo").toLongLong();
    r.ClientNo = Value(Delta, "Voucher_ClientNo").toLongLong();
    r.AgentNo = Value(Delta, "Voucher_AgentNo").toLongLong();
    r.Remarks = Value(Delta, "Voucher_Remarks").toString();
    r.InvoiceGroup = Value(Delta, "Voucher_InvoiceGroup").toString();
    r.Amount = Value(Delta, "Voucher_Amount").toLongLong();
    r.TravelType = Value(Delta, "Voucher_TravelType").toInt();
    r.TotalFare = Value(Delta, "Voucher_TotalFare").toLongLong();
    r.HomeNo = Value(Delta, "Voucher_HomeNo");
    r.HostNo = Value(Delta, "Voucher_HostNo");
    r.ConfirmNo = Value(Delta, "Voucher_ConfirmNo").toString();
    r.PaymentDate = Value(Delta, "PaymentDate").toDateTime();
    r.VendorNo = Value(Delta, "Profile_LinkNo").toLongLong();
    TPaymentVoucherInvoice::Create(DatabaseDM(), r);

    // Create leaves the resulting numbers in r. They are written back because InsertPayment stores
    // Voucher_InvoiceNo as the payment's Voucher_LinkNo.
    Delta.Edit();
    Delta.FieldByName(QStringLiteral("Voucher_InvoiceNo"))->SetAsLargeInt(r.InvoiceNo);
    if (r.BookingNo > 0)
        Delta.FieldByName(QStringLiteral("Voucher_BookingNo"))->SetAsLargeInt(r.BookingNo);
    Delta.Post();
    // Details holding a provisional number get the real one; one left empty
    // (an application to the invoice as a whole) stays so.
    if (TClientDataSet *details = Nested(Delta, "PayDtlQuery")) {
        // Numbers of 0 or less count as provisional. With a new invoice 5012, a new detail holding
        // -1 is changed to 5012, one holding 480 keeps it, and a null link stays null.
        auto repoint = [&](const char *Name, qint64 Key) {
            TField *f = details->FieldByName(QString::fromLatin1(Name));
            if (details->UpdateStatus() != usInserted || f->IsNull() || f->AsLargeInt() > 0)
                return;
            details->Edit();
            f->SetAsLargeInt(Key);
            details->Post();
        };
        for (details->First(); !details->Eof(); details->Next()) {
            repoint("Invoice_LinkNo", r.InvoiceNo);
            // Without a booking number in the request's result there is nothing to point at, so
            // the details' booking links are left as they are.
            if (r.BookingNo > 0)
                repoint("Booking_LinkNo", r.BookingNo);
        }
        details->First();
    }
}

// Takes the method and side from m_saved for a payment written in this save, which spares a query
// per application, and otherwise reads them from the database. If the payment is not found the
// method stays 0, and the answer is false.
bool TdmServerPayment::PaidByCard(qint64 PaymentNo, const QString &DetailProfileType)
{
    int method = 0;
    QString type;
    if (m_saved.contains(PaymentNo)) {
        method = m_saved.value(PaymentNo).PayMethod;
        type = m_saved.value(PaymentNo).ProfileType;
    } else {
        const auto rows = Statements().Rows(QStringLiteral("select p.PayMethod_LinkNo, pr.ProfileType_LinkCode from Payment p "
                                                           "left join Profile pr on pr.ProfileNo=p.Profile_LinkNo where "
                                                           "p.PaymentNo=:PaymentNo and p.Agency_LinkNo=:AgencyNo"),
                                            {{QStringLiteral("PaymentNo"), PaymentNo}});
        if (!rows.isEmpty()) {
            method = rows.first().value(0).toInt();
            type = rows.first().value(1).toString().trimmed();
        }
    }
    return PaidByCard(method, type, DetailProfileType);
}

// The payment's side decides, and the detail's side counts when the payment has none. For a client
// detail under a payment without a side, method 3 gives true and method 5 gives false, although
// both are card methods.
bool TdmServerPayment::PaidByCard(int PayMethod, const QString &PaymentProfileType, const QString &DetailProfileType)
{
    return PayMethod == 3 &&
           TPaymentApplications::IsClient(PaymentProfileType.isEmpty() ? DetailProfileType : PaymentProfileType);
}

// Works out, without writing, which flag bookings would get from the new payments in the delta.
// The rules repeat those of InsertPayment, WritePayDetail and PaidByCard, so a change to one must
// be made here too.
QHash<qint64, QString> TdmServerPayment::NewPaymentsCardFlags(TClientDataSet &Payments)
{
    // As WritePayDetail will queue them, in the order the apply walks the
    // rows: the last application to a booking sets its flag.
    QHash<qint64, QString> flags;
    // Bookings with a new application under a payment that is not new itself. Their flag is not
    // worked out here, so they are left out of the result even if a new payment also gave them
    // one.
    QSet<qint64> unknown;
    TField *detailsField = Payments.FindField(QStringLiteral("PayDtlQuery"));
    if (!detailsField || detailsField->DataType() != ftDataSet)
        return flags;
    for (Payments.First(); !Payments.Eof(); Payments.Next()) {
        if (!DatasetProcs::NestedRowsStored(Payments, detailsField->Index()))
            continue;
        TClientDataSet *details = static_cast<TDataSetField *>(detailsField)->NestedDataSet();
        if (!details || !details->Active())
            continue;
        const bool fresh = Payments.UpdateStatus() == usInserted;
        const int method = fresh ? Value(Payments, "PayMethod_LinkNo").toInt() : 0;
        const QString paymentType = fresh ? Text(Payments, "ProfileType_LinkCode") : QString();
        for (details->First(); !details->Eof(); details->Next()) {
            if (details->UpdateStatus() != usInserted)
                continue;
            const QVariant booking = Value(*details, "Booking_LinkNo");
            // A new payment's side becomes its applications' side when it is saved.
            const QString type = paymentType.isEmpty() ? Text(*details, "ProfileType_LinkCode") : paymentType;
            // An application to a whole invoice has no booking to flag, and applications on
            // another side than the client's do not touch the flag. WritePayDetail makes the same
            // choice.
            if (booking.isNull() || !TPaymentApplications::IsClient(type))
                continue;
            if (!fresh)
                unknown.insert(booking.toLongLong());
            else
                flags.insert(booking.toLongLong(),
                             PaidByCard(method, paymentType, type) ? QStringLiteral("Y") : QStringLiteral("N"));
        }
        details->First();
    }
    Payments.First();
    for (qint64 booking : unknown)
        flags.remove(booking);
    return flags;
}

// Gathers bookings that take the same flag from the same payment, so WritePaidByCard can update
// them together. If bookings 11 and 12 are queued with Y and then 13 with N, the first two are
// written in one statement and 13 starts a new batch.
void TdmServerPayment::QueuePaidByCard(qint64 PaymentNo, qint64 BookingNo, bool Paid)
{
    // A booking known to hold the flag already in this apply needs no write.
    const QString flag = Paid ? QStringLiteral("Y") : QStringLiteral("N");
    // A booking not seen yet yields an empty string, which equals neither Y nor N, so it goes on
    // to be queued.
    if (m_cardFlags.value(BookingNo) == flag)
        return;
    m_cardFlags.insert(BookingNo, flag);
    // The waiting batch must be written before m_paidByCard changes, because that one flag applies
    // to the whole batch.
    if (!m_paidByCardBookings.isEmpty() && (PaymentNo != m_paidByCardPayment || Paid != m_paidByCard))
        WritePaidByCard();
    m_paidByCardPayment = PaymentNo;
    m_paidByCard = Paid;
    m_paidByCardBookings << BookingNo;
}

// Writes the queued flags in groups and does nothing when the queue is empty, so it can be called
// between rows without a check.
void TdmServerPayment::WritePaidByCard()
{
    // Kept well under the engines' limits on a list of values.
    constexpr qsizetype kPerStatement = 200;
    if (m_paidByCardBookings.isEmpty())
        return;
    // Empties the queue while taking its contents, so a failing statement does not leave these
    // bookings to be written again by a later flush.
    const QList<qint64> bookings = std::exchange(m_paidByCardBookings, {});
    TPaymentStatements sql = Statements();
    // 450 bookings take three statements, with 200, 200 and 50 numbers.
    for (qsizetype from = 0; from < bookings.size(); from += kPerStatement) {
        QVariantMap params{{QStringLiteral("PaidByCC"), m_paidByCard ? QStringLiteral("Y") : QStringLiteral("N")}};
        QStringList names;
        for (qsizetype i = from; i < std::min(bookings.size(), from + kPerStatement); ++i) {
            // Subtracting from restarts the names at B0 for each statement, so the placeholders
            // match the parameter map built for that statement.
            const QString name = QStringLiteral("B%1").arg(i - from);
            params.insert(name, bookings[i]);
            names << u':' + name;
        }
        // Rows that already hold the flag are not updated again. Null is tested on its own because
        // comparing null with <> is not true, and such rows would otherwise be missed.
        sql.Exec(QStringLiteral("update Booking set ClientPaidByCC=:PaidByCC where BookingNo in (%1) and "
                                "(ClientPaidByCC is null or ClientPaidByCC<>:PaidByCC) and Agency_LinkNo=:AgencyNo")
                     .arg(names.join(u',')),
                 params);
    }
}

// Stores one application, first queueing the booking's card flag and noting the invoice, then
// settling the amount unless the payment came with an invoice's save.
void TdmServerPayment::WritePayDetail(TClientDataSet &Delta, TUpdateKind Kind)
{
    if (Kind != ukInsert)
        return; // applications are only ever added; the void removes them
    try {
        const QString type = Text(Delta, "ProfileType_LinkCode");
        const QVariant booking = Value(Delta, "Booking_LinkNo");
        const QVariant invoice = Value(Delta, "Invoice_LinkNo");
        const qint64 paymentNo = Value(Delta, "Payment_LinkNo").toLongLong();
        TPaymentStatements sql = Statements();
        if (!booking.isNull() && TPaymentApplications::IsClient(type)) {
            QueuePaidByCard(paymentNo, booking.toLongLong(), PaidByCard(paymentNo, type));
            // Repeats are dropped just when they follow each other: applications to invoices 7, 7,
            // 9 and 7 give the list 7, 9, 7.
            if (!invoice.isNull() && (m_invoiceChangeList.isEmpty() || m_invoiceChangeList.last() != invoice.toLongLong()))
                m_invoiceChangeList << invoice.toLongLong();
        }
        qint64 recNo = 0;
        // Comes before the parameters are bound, so that the new PayDtlNo is among them.
        GetOrAssignRecNo(Delta, QStringLiteral("PayDtlNo"), QString(), recNo, QStringLiteral("PayDtlNo_Generator"),
                         QStringLiteral("PayDtl"));
        SetAllParamsFromFields(InsertPayDtl, Delta);
        LogQueryStart(InsertPayDtl);
        LogQueryParams(InsertPayDtl);
        // A held row that fails is named as below.
        ExecuteInsert(InsertPayDtl, QString(),
                      [row = QStringLiteral(" BookingNo=%1, InvoiceNo=%2")
                                 .arg(Delta.FieldByName(QStringLiteral("Booking_LinkNo"))->AsString(),
                                      Delta.FieldByName(QStringLiteral("Invoice_LinkNo"))->AsString())](
                          const ESqlError &e) { throw Exception(e.Message() + row); });
        if (!m_saved.value(paymentNo).WithinInvoice)
            TPaymentApplications::ApplyPayDetail(sql, type, booking, invoice, Value(Delta, "Amount").toLongLong());
    } catch (const std::exception &e) {
        // Errors leave here as a plain Exception with the booking and invoice numbers added, so
        // code further up can no longer recognise an ESqlError by its type. A null link shows as
        // an empty number in the text.
        const auto *ex = dynamic_cast<const Exception *>(&e);
        const QString msg = ex ? ex->Message() : QString::fromUtf8(e.what());
        throw Exception(msg + QStringLiteral(" BookingNo=%1, InvoiceNo=%2")
                                  .arg(Delta.FieldByName(QStringLiteral("Booking_LinkNo"))->AsString(),
                                       Delta.FieldByName(QStringLiteral("Invoice_LinkNo"))->AsString()));
    }
}

// Links a receipt to the deposit being saved. Changed or deleted lines are passed over without an
// error.
void TdmServerPayment::WriteDepositDetail(TClientDataSet &Delta, TUpdateKind Kind)
{
    if (Kind != ukInsert)
        return;
    // For a new deposit this number was put into the line by InsertPayment, so the payment row
    // must have been handled first.
    InsertDepositDtl.SetParam(QStringLiteral("Deposit_LinkNo"), Value(Delta, "Deposit_LinkNo"));
    InsertDepositDtl.SetParam(QStringLiteral("Receipt_LinkNo"), Value(Delta, "Receipt_LinkNo"));
    SetAgencyParam(InsertDepositDtl);
    LogQueryStart(InsertDepositDtl);
    LogQueryParams(InsertDepositDtl);
    qint64 rows = 0;
    try {
        rows = ExecuteQuery(InsertDepositDtl);
    } catch (const ESqlError &e) {
        if (e.Kind() == TSqlErrorKind::UniqueViolation)
            throw Exception(QStringLiteral("Receipt Is Already Linked To A Deposit"));
        throw;
    }
    if (rows != 1)
        throw Exception(QStringLiteral("Error Inserting DepositDtl"));
}

// Lets the attachment module store the attachment itself and then keeps the AttachmentPayment link
// in step: added on insert, removed on delete and left alone on a change.
void TdmServerPayment::WriteAttachment(TClientDataSet &Delta, TUpdateKind Kind)
{
    TdmServerAttachment &attachment = Attachment();
    if (attachment.MainCDSQuery.FieldDefs().Count() == 0)
        attachment.CreateMainDataset();
    // The module is handed a single row instead of a whole delta, so its start and end steps are
    // called by hand around it. The end step is run on failure as well.
    attachment.BeforeApplyUpdates();
    bool applied = false;
    try {
        attachment.DoProcessUpdates(nullptr, Delta, Kind, applied, QStringLiteral("AttachmentQuery"));
    } catch (...) {
        // The reason for a failure is held by the attachment module, so it is copied here for the
        // caller of this save.
        SetExceptionMsg(attachment.GetExceptionMsg());
        attachment.AfterApplyUpdates();
        throw;
    }
    attachment.AfterApplyUpdates();
    TPaymentStatements sql = Statements();
    if (Kind == ukInsert)
        sql.Exec(QStringLiteral("insert into AttachmentPayment (Attachment_LinkNo, Payment_LinkNo, Agency_LinkNo) "
                                "values (:Attachment_LinkNo, :Payment_LinkNo, :AgencyNo)"),
                 {{QStringLiteral("Attachment_LinkNo"), Value(Delta, "AttachNo")},
                  {QStringLiteral("Payment_LinkNo"), Value(Delta, "Payment_LinkNo")}});
    else if (Kind == ukDelete)
        sql.Exec(QStringLiteral("delete from AttachmentPayment where Attachment_LinkNo=:Attachment_LinkNo and "
                                "Payment_LinkNo=:Payment_LinkNo and Agency_LinkNo=:AgencyNo"),
                 {{QStringLiteral("Attachment_LinkNo"), Value(Delta, "AttachNo")},
                  {QStringLiteral("Payment_LinkNo"), Value(Delta, "Payment_LinkNo")}});
}

// Looks among payments of type 2 and method 2, the same pair for which CheckNumber gives a
// CheckNo, at the given bank and in the session's agency.
bool TdmServerPayment::FindCheckNo(qint32 BankNo, qint32 CheckNo)
{
    bool found = false;
    InTransaction(QStringLiteral("FindCheckNo"), [&] {
        found = !Statements()
                     .Rows(QStringLiteral("select PaymentNo from Payment where CheckNo=:CheckNo and PayType_LinkNo=2 and "
                                          "PayMethod_LinkNo=2 and Bank_LinkNo=:BankNo and Agency_LinkNo=:AgencyNo"),
                           {{QStringLiteral("CheckNo"), CheckNo}, {QStringLiteral("BankNo"), BankNo}})
                     .isEmpty();
    });
    return found;
}

// The payment itself is excluded by number, so checking an existing payment against its own
// reference does not report a duplicate. The same reference under another profile does not count.
bool TdmServerPayment::CheckDupeInvoiceRef(qint64 PaymentNo, const QString &InvoiceRef, qint64 ProfileNo)
{
    bool found = false;
    InTransaction(QStringLiteral("CheckDupeInvoiceRef"), [&] {
        found = !Statements()
                     .Rows(QStringLiteral("select PaymentNo from Payment where PaymentNo<>:PaymentNo and "
                                          "InvoiceRef=:InvoiceRef and Profile_LinkNo=:ProfileNo and Agency_LinkNo=:AgencyNo"),
                           {{QStringLiteral("PaymentNo"), PaymentNo},
                            {QStringLiteral("InvoiceRef"), InvoiceRef},
                            {QStringLiteral("ProfileNo"), ProfileNo}})
                     .isEmpty();
    });
    return found;
}

// Hands the question to TPaymentVoid with the same date that VoidPayment uses. An invalid EOPDate
// is passed on as a null QDate.
bool TdmServerPayment::CheckVoidPayment(qint64 PaymentNo, QString &Msg)
{
    bool ask = false;
    InTransaction(QStringLiteral("CheckVoidPayment"), [&] {
        TPaymentStatements sql = Statements();
        const QDateTime eop = DatabaseDM().EOPDate();
        TPaymentVoid check(sql, eop.isValid() ? eop.date() : QDate());
        ask = check.Check(PaymentNo, Msg);
    });
    return ask;
}

// A failure leaves as an exception after InTransaction has rolled back, so the result is true
// whenever the method returns at all.
bool TdmServerPayment::VoidPayment(qint64 PaymentNo, bool TrackVoid)
{
    InTransaction(QStringLiteral("VoidPayment"), [&] {
        TPaymentStatements sql = Statements();
        const QDateTime eop = DatabaseDM().EOPDate();
        TPaymentVoid voider(sql, eop.isValid() ? eop.date() : QDate());
        // TPaymentVoid decides when the entry and the voucher invoice have to go and calls back
        // for each. Both callbacks use modules on this session, so their changes are rolled back
        // together with the payment's if a later step throws.
        voider.Void(
            PaymentNo, TrackVoid, [&](qint64 JERecordNo) { JE().DeleteRecord(JERecordNo); },
            [&](qint64 InvoiceNo) {
                // Within this transaction: a voucher invoice that cannot go
                // keeps the payment too.
                TdmServerInvoice invoice;
                invoice.SetDatabaseDM(&DatabaseDM());
                invoice.VoidInvoice(InvoiceNo, 2, false);
            });
    });
    return true;
}

// Adds a payment row to MainCDS and returns its number. The method does not execute the Payment
// insert itself, so the row is stored when the caller applies the dataset.
qint64 TdmServerPayment::InsertPay(qint64 PayType, qint64 Amount, qint32 BankNo, const QDateTime &PayDate,
                                   qint32 PayMethod, qint64 ProfileNo, const QString &Remarks, const QString &CCCkNo,
                                   const QString &SubmitTo, const QString &PayGroup, qint32 BranchNo)
{
    if (!MainCDS.Active())
        StartTransaction(QStringLiteral("RecNo"));
    QVariant checkNo;
    // For method 2, " 1042 " gives check number 1042 and "12A" is refused. When the row is saved
    // through InsertPayment the number is worked out again by CheckNumber, which also requires pay
    // type 2.
    if (!CCCkNo.isEmpty() && PayMethod == 2) {
        bool ok = false;
        const int n = CCCkNo.trimmed().toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("CheckNo is not valid: ") + CCCkNo);
        checkNo = n;
    }
    const qint64 no = GetNewRecNo();
    // A null QVariant stands for "not given": an empty number, submit-to code or group is passed
    // as null, and so is a BranchNo of -1. EquivAmount simply repeats Amount.
    auto set = [&](const char *Name, const QVariant &V) { MainCDS.FieldByName(QString::fromLatin1(Name))->SetValue(V); };
    MainCDS.Append();
    set("PaymentNo", no);
    set("PayType_LinkNo", PayType);
    set("Amount", Amount);
    set("AppExCr", 0);
    set("Bank_LinkNo", BankNo);
    set("Code", QVariant());
    set("ConvRate", 10000);
    set("CurrencyCode", QVariant());
    set("PaymentDate", PayDate);
    set("DateCleared", QVariant());
    set("EquivAmount", Amount);
    set("PayMethod_LinkNo", PayMethod);
    set("Profile_LinkNo", ProfileNo);
    set("CCDataMasked", QStringLiteral("N"));
    set("Remarks", Remarks);
    set("CKCCNo", CCCkNo.isEmpty() ? QVariant() : QVariant(CCCkNo));
    set("CheckNo", checkNo);
    set("SubmitTo_LinkCode", SubmitTo.isEmpty() ? QVariant() : QVariant(SubmitTo));
    set("PaymentGroup", PayGroup.isEmpty() ? QVariant() : QVariant(PayGroup));
    set("Branch_LinkNo", BranchNo == -1 ? QVariant() : QVariant(BranchNo));
    MainCDS.Post();
    return no;
}
