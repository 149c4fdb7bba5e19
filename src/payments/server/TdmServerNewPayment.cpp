/*
 * Reads, saves and voids payments with their nested applications to invoices, deposited receipts,
 * attachments and journal entry, and answers a few lookups about them. On a save PreparePayment
 * checks and completes the payment row, then one handler per level writes the rows singly, and
 * EndApplyUpdates touches the invoices collected on the way. Deleting and voiding both end in
 * VoidSteps. BeginApplyUpdates has to come before VoidSteps, because it records in
 * m_inCallersTransaction whether an outer module already owns the transaction and with it the
 * permission decision.
 */
#include "payments/server/TdmServerNewPayment.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/dataset/DatasetProcs.h"
#include "foundation/dataset/VeskoFieldDefs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/server/ServerQueryExceptions.h"
#include "invoices/server/TdmServerNewInvoice.h"
#include "ledger/server/TdmServerNewJE.h"
#include "payments/server/TPaymentApplications.h"
#include "payments/server/TPaymentPayables.h"
#include "payments/server/TPaymentPayee.h"
#include "payments/server/TPaymentStatements.h"
#include "payments/server/TPaymentVoid.h"
#include "payments/server/TPaymentVoucherInvoice.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/sql/ESqlError.h"
#include "profiles/server/TdmServerNewAttachment.h"
#include "setup/server/TdmServerBank.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerNewPayment)

namespace
{
// The first two are values of AppType() and select the permission rule. The rest belong to two
// different columns: kPayTypeMade and kPayMethodCheck are both 2, but one is compared with
// payType_LinkNo and the other with payMethod_LinkNo, so they must not be swapped.
constexpr int kBackOffice = 1;
constexpr int kCustomerRelationship = 2000;
constexpr int kPayTypeMade = 2;
constexpr int kPayTypeDeposit = 3;
constexpr int kPayMethodCheck = 2;
constexpr int kPayMethodCard = 3;
const QString kPayDtl = QStringLiteral("payDtl");
const QString kDepositDtl = QStringLiteral("depositDtl");
const QString kAttachment = QStringLiteral("attachment");
const QString kJE = QStringLiteral("JE");

QString Translated(const char *Name, const char *Default)
{
    return Translate::TranslationManager().LookupString(QString::fromLatin1(Name), QString::fromLatin1(Default));
}

bool IsClientSide(const QString &ProfileType)
{
    // Of the types an application may carry (I, C or V), V is not on the client side, and neither
    // is an empty type.
    return ProfileType == u"I" || ProfileType == u"C";
}

// Card and account numbers are stored masked; 7 is a bank account.
bool IsMaskedMethod(int PayMethod)
{
    return PayMethod == 3 || PayMethod == 5 || PayMethod == 7;
}

QVariant Current(TDataSet &Row, const char *Name)
{
    return TdmBaseDataSnap::GetFieldValue(*Row.FieldByName(QString::fromLatin1(Name)));
}

bool IsNull(const QVariant &V)
{
    // Covers a variant that was never set as well as a typed null. Zero is not null here, so
    // callers that treat zero as no value test for it themselves.
    return !V.isValid() || V.isNull();
}

void SetValue(TDataSet &Row, const char *Name, const QVariant &Value)
{
    Row.FieldByName(QString::fromLatin1(Name))->SetValue(Value);
}

TClientDataSet &NestedOf(TDataSet &Row, const QString &Name)
{
    // The cast is unchecked, so Name has to be one of the nested levels declared in
    // CreateVeskoFieldDefs.
    return *static_cast<TDataSetField *>(Row.FieldByName(Name))->NestedDataSet();
}

// The check number a check made carries in CKCCNo; raises for one that is
// not a whole number.
QVariant CheckNumberOf(int PayType, int PayMethod, const QString &CKCCNo)
{
    // With pay type 2 and method 2, " 1042 " gives 1042, while "10A" or a text of blanks raises.
    // Another type or method, or an empty text, gives null, which WritePayment later takes as
    // having no check number to pass to the bank.
    if (PayType != kPayTypeMade || PayMethod != kPayMethodCheck || CKCCNo.isEmpty())
        return QVariant();
    bool ok = false;
    const qint64 number = CKCCNo.trimmed().toLongLong(&ok);
    if (!ok)
        throw Exception(QStringLiteral("CheckNo is not valid: ") + CKCCNo);
    return QVariant(number);
}
} // namespace

TdmServerNewPayment::TdmServerNewPayment()
    : m_attachment(std::make_unique<TdmServerNewAttachment>()), m_je(std::make_unique<TdmServerNewJE>())
{
    // Each row is written in its own handler, so its error can be told
    // apart there.
    BatchRows = false;
}

TdmServerNewPayment::~TdmServerNewPayment()
{
    // A virtual call in a destructor runs this class's version, here while the query members still
    // exist.
    UnbindQueries();
}

void TdmServerNewPayment::SetDatabaseDM(TBaseDatabaseDataModule *Value)
{
    TdmServerBaseUpdateDataset::SetDatabaseDM(Value);
    // Both helper modules write rows of the same save, so they need the same session; otherwise
    // their work would not be undone with the payment.
    m_attachment->SetDatabaseDM(Value);
    m_je->SetDatabaseDM(Value);
}

void TdmServerNewPayment::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(FieldDefs);
    // Named as the invoice record nests it.
    FieldDefs.SetName(QStringLiteral("payment"));
    FieldDefs.TableName = QStringLiteral("payment");
    FieldDefs.TableAlias = QStringLiteral("P");
    FieldDefs.Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    const TVeskoFieldFlagsSet insertOnly{tffInsertOnly};
    const TVeskoFieldFlagsSet requiredInsertOnly{tffRequired, tffInsertOnly};
    const TVeskoFieldFlagsSet calculated{tffCalculated};

    // The key is kept in a variable because the nested levels below link to it; their link fields
    // take the payment's number from there.
    TVeskoFieldDef *key = FieldDefs.AddGeneratorField(QStringLiteral("paymentNo"), QStringLiteral("PaymentNo_Generator"));
    FieldDefs.Add(QStringLiteral("payType_LinkNo"), ftInteger, requiredInsertOnly)->CheckValueList =
        QStringLiteral("1,2,3,4,5");
    FieldDefs.Add(QStringLiteral("bank_LinkNo"), ftInteger);
    FieldDefs.AddString(QStringLiteral("code"), 10);
    FieldDefs.Add(QStringLiteral("paymentDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("dateCleared"), ftDateTime);
    FieldDefs.Add(QStringLiteral("payMethod_LinkNo"), ftInteger, requiredInsertOnly);
    FieldDefs.AddRelation(QStringLiteral("profile_LinkNo"), QStringLiteral("Profile"), QStringLiteral("ProfileNo"))
        ->Flags.Include(tffRequired);
    FieldDefs.AddRelation(QStringLiteral("JERecord_LinkNo"), QStringLiteral("JE"), QStringLiteral("JERecordNo"));
    FieldDefs.AddString(QStringLiteral("ckCCNo"), 35);
    FieldDefs.Add(QStringLiteral("checkNo"), ftInteger);
    FieldDefs.AddString(QStringLiteral("submitTo_LinkCode"), 1, insertOnly)->CheckValueList = QStringLiteral("A,S,C");
    FieldDefs.Add(QStringLiteral("amount"), ftLargeint)->Flags.Include(tffRequired);
    FieldDefs.Add(QStringLiteral("appExCr"), ftLargeint, insertOnly)->DefaultValue = QStringLiteral("0");
    // Scaled by 10000: an omitted rate is 1.0000.
    FieldDefs.Add(QStringLiteral("convRate"), ftInteger, insertOnly)->DefaultValue = QStringLiteral("10000");
    FieldDefs.AddString(QStringLiteral("remarks"), 512);
    FieldDefs.AddString(QStringLiteral("payeeName"), 128);
    FieldDefs.Add(QStringLiteral("equivAmount"), ftLargeint)->Flags.Include(tffRequired);
    FieldDefs.AddString(QStringLiteral("paymentGroup"), 128);
    FieldDefs.AddString(QStringLiteral("currencyCode"), 3);
    FieldDefs.AddString(QStringLiteral("payeeAddr"), 512);
    FieldDefs.AddString(QStringLiteral("voided"), 1);
    FieldDefs.Add(QStringLiteral("branch_LinkNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("voucher_LinkNo"), ftInteger, insertOnly);
    FieldDefs.AddString(QStringLiteral("invoiceRef"), 30);
    FieldDefs.AddEncryptedField(QStringLiteral("ckCCNoEncrypt"));
    FieldDefs.AddYNField(QStringLiteral("CCDataMasked"));
    FieldDefs.AddString(QStringLiteral("ckCCNoDecrypt"), 30, calculated);
    // Computed on reading: the deposit that lists this payment as a receipt. Without one, max over
    // no rows gives null.
    FieldDefs.Add(QStringLiteral("deposit_LinkNo"), ftInteger, QString(),
                  QStringLiteral("(Select max(Deposit_LinkNo) from DepositDtl where Receipt_LinkNo=P.PaymentNo)"));
    // The voucher_ fields are flagged calculated: they carry a request into PreparePayment, and
    // RunQuery leaves them out of its select.
    for (const char *name : {"voucher_Type", "voucher_BranchNo", "voucher_TravelType"})
        FieldDefs.Add(QString::fromLatin1(name), ftInteger, calculated);
    for (const char *name : {"voucher_InvoiceNo", "voucher_InvoiceNumber", "voucher_BookingNo", "voucher_ClientNo",
                             "voucher_AgentNo", "voucher_Amount", "voucher_TotalFare", "voucher_HomeNo",
                             "voucher_HostNo"})
        FieldDefs.Add(QString::fromLatin1(name), ftLargeint, calculated);
    FieldDefs.AddString(QStringLiteral("voucher_Remarks"), 512, calculated);
    FieldDefs.AddString(QStringLiteral("voucher_InvoiceGroup"), 128, calculated);
    FieldDefs.AddString(QStringLiteral("voucher_ConfirmNo"), 40, calculated);
    // A new payment's operating payables, marked paid in its save.
    FieldDefs.AddString(QStringLiteral("payableList"), 4000, calculated);
    FieldDefs.AddString(QStringLiteral("profileType_LinkCode"), 1, QString(),
                        QStringLiteral("(select profiletype_linkcode from profile where profileno=P.profile_linkno)"));
    FieldDefs.AddAgencyLinkNo();
    FieldDefs.ServerDM = this;
    // PreparePayment may change the payment row and its nested applications; the handlers below
    // then write the changed values.
    FieldDefs.OnAfterUpdateDataRow = [this](TClientDataSet &Row) { PreparePayment(Row); };
    FieldDefs.OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied) {
        WritePayment(Delta, Kind, Defs, Applied);
    };

    TVeskoFieldDefs *details = FieldDefs.AddChild(kPayDtl);
    details->TableName = QStringLiteral("payDtl");
    details->TableAlias = QStringLiteral("PD");
    details->Flags = TVeskoDatasetFlagsSet{tdfInsert};
    details->AddGeneratorField(QStringLiteral("payDtlNo"), QStringLiteral("PayDtlNo_Generator"));
    details->AddRelation(QStringLiteral("payment_LinkNo"), key);
    details->AddRelation(QStringLiteral("invoice_LinkNo"), QStringLiteral("Invoice"), QStringLiteral("InvoiceNo"))
        ->Flags.Include(tffRequired);
    details->AddRelation(QStringLiteral("booking_LinkNo"), QStringLiteral("Booking"), QStringLiteral("BookingNo"));
    details->Add(QStringLiteral("amount"), ftLargeint)->Flags.Include(tffRequired);
    details->AddString(QStringLiteral("profileType_LinkCode"), 1)->CheckValueList = QStringLiteral("I,C,V");
    details->AddAgencyLinkNo();
    details->OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied) {
        WritePayDtl(Delta, Kind, Defs, Applied);
    };

    TVeskoFieldDefs *deposits = FieldDefs.AddChild(kDepositDtl);
    deposits->TableName = QStringLiteral("depositDtl");
    deposits->TableAlias = QStringLiteral("DD");
    deposits->Flags = TVeskoDatasetFlagsSet{tdfInsert};
    // Here the payment record is the deposit itself, and receipt_LinkNo points at another row of
    // the same Payment table. The amount is that receipt's own, read by a subselect and not stored
    // a second time.
    deposits->AddRelation(QStringLiteral("deposit_LinkNo"), key);
    deposits->AddRelation(QStringLiteral("receipt_LinkNo"), QStringLiteral("Payment"), QStringLiteral("PaymentNo"))
        ->Flags.Include(tffRequired);
    deposits->Add(QStringLiteral("amount"), ftLargeint, TVeskoFieldFlagsSet{tffReadOnly}, QString(),
                  QStringLiteral("(Select amount from Payment where PaymentNo = DD.Receipt_LinkNo)"));
    deposits->AddAgencyLinkNo();
    deposits->OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs,
                                        bool &Applied) { WriteDepositDtl(Delta, Kind, Defs, Applied); };

    TVeskoFieldDefs *att = FieldDefs.AddChild(kAttachment);
    att->TableName = QStringLiteral("attachment");
    att->TableAlias = QStringLiteral("A");
    TdmServerNewAttachment::AddAttachmentFields(*att, m_attachment.get());
    TVeskoFieldDef *attPayment = att->AddRelation(QStringLiteral("payment_LinkNo"), key);
    // The link is not a column of Attachment but of AttachmentPayment, which RunQuery joins as AP.
    // It is flagged custom, and WriteAttachment stores it with a statement of its own.
    attPayment->TableAlias = QStringLiteral("AP");
    attPayment->Flags.Include(tffCustom);
    att->OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied) {
        WriteAttachment(Delta, Kind, Defs, Applied);
    };

    // The payment's journal entry, written by the journal-entry module,
    // which links the payment to it once both are stored.
    TVeskoFieldDefs &je = m_je->VeskoFieldDefs();
    // The entry's definitions live in m_je and outlast this call; they are built only while empty,
    // so a second run does not add the fields twice.
    if (je.Count() == 0) {
        m_je->CreateVeskoFieldDefs(je);
        je.ServerDM = m_je.get();
    }
    je.SetName(kJE);
    // The entry's paymentNo follows the key of the payment it is nested in.
    if (TVeskoFieldDef *link = je.FindField(QStringLiteral("paymentNo")))
        link->ParentField = key;
    FieldDefs.LinkChild(&je);
}

void TdmServerNewPayment::PrepareUpdateQueries()
{
    TdmServerBaseUpdateDataset::PrepareUpdateQueries();
    // Set once with the other update queries; WriteAttachment then only fills in the three
    // parameters for each new attachment.
    InsertAttachmentPayment.SetSQL(QStringLiteral("insert into AttachmentPayment (attachment_linkno, payment_linkno, "
                                                  "agency_linkno) values (:Attachment_LinkNo, :payment_LinkNo, "
                                                  ":agency_linkno)"));
}

void TdmServerNewPayment::UnbindQueries()
{
    TdmServerBaseUpdateDataset::UnbindQueries();
    for (TModuleQuery *q : {&m_work, &m_read, &m_rows, &InsertAttachmentPayment})
        q->Unprepare();
}

qint64 TdmServerNewPayment::Execute(const QString &Sql, const QVariantMap &Params)
{
    // Runs one writing statement and returns what ExecuteQuery reports. The agency parameter is
    // filled in here, so callers name only their own parameters, as WritePayDtl does for the
    // booking flag.
    m_work.SetSQL(ExpandMacros(Sql));
    for (auto it = Params.cbegin(); it != Params.cend(); ++it)
        m_work.SetParam(it.key(), it.value());
    SetAgencyParam(m_work);
    LogQueryStart(m_work);
    LogQueryParams(m_work);
    return ExecuteQuery(m_work);
}

void TdmServerNewPayment::Open(const QString &Sql, const QVariantMap &Params)
{
    // One reader serves all lookups, so a second Open discards the rows of the first. Callers
    // therefore copy their values out and close it before going on, also before they throw.
    m_read.Close();
    m_read.SetSQL(ExpandMacros(Sql));
    for (auto it = Params.cbegin(); it != Params.cend(); ++it)
        m_read.SetParam(it.key(), it.value());
    SetAgencyParam(m_read);
    LogQueryStart(m_read);
    LogQueryParams(m_read);
    OpenQuery(m_read, false);
}

// Reading.

void TdmServerNewPayment::RunQuery()
{
    // Without a record number nothing is read, and no permission is asked for either.
    if (IsParamNull(QStringLiteral("recNo")))
        return;
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // Three rules by application type: the back office refuses only users without any payment
    // level, customer relationship refuses nobody, and the others require user authorization 2.
    const bool refused = dm.AppType() == kBackOffice
                             ? dm.KDVUserPermissions().PaymentPermissions == TKDVUserPermissions::NoLevel
                             : dm.AppType() != kCustomerRelationship && dm.UserAuthorization() != 2;
    if (refused)
        throw EViewPermissionException(QStringLiteral("No permission to view payments."));
    PrepareQuery();
    // Never read: the agency, the enciphered number (a client asks for one
    // number through DecryptCCNo) and the attachments' data.
    QStringList unreadNames{QStringLiteral("agency_LinkNo"), QStringLiteral("ckCCNoEncrypt"), QStringLiteral("data")};
    // Request fields and the deciphered number are never columns.
    for (int i = 0; i < VeskoFieldDefs().Count(); ++i)
        if (VeskoFieldDefs().Items(i)->Flags.Contains(tffCalculated))
            unreadNames << VeskoFieldDefs().Items(i)->Name;
    const QString unread = unreadNames.join(QLatin1Char(','));
    // Builds the column list of one level; an empty name means the payment itself. The unread
    // names are left out at each level.
    auto columns = [&](const QString &Level) {
        return ExpandMacros(TVeskoFieldDefs::GenerateFieldList(VeskoFieldDefs(), Level, true, QString(), QString(), unread));
    };
    // Payment and attachments come in one pass. Both joins are left joins, so a payment without
    // attachments still returns one row, while one with three returns three rows that are folded
    // under a single payment.
    RunMasterDetailQuery(QStringLiteral("select %1, %2 from Payment P left join AttachmentPayment AP on "
                                        "AP.Payment_LinkNo=P.PaymentNo and AP.Agency_LinkNo=P.Agency_LinkNo left join "
                                        "Attachment A on A.AttachNo=AP.Attachment_LinkNo where P.PaymentNo=:RecNo and "
                                        "P.Agency_LinkNo=:Agency_LinkNo order by A.AttachNo")
                             .arg(columns(QString()), columns(kAttachment)),
                         QStringLiteral("paymentNo"), {kAttachment + QStringLiteral(",attachNo")}, unread, false, true);
    // Nothing found for this number and agency, so there is no pay type to choose a detail query
    // by.
    if (m_mainCDSQuery.RecordCount() == 0)
        return;
    m_mainCDSQuery.First();
    // The type decides which detail level is filled: 3 reads the deposited receipts, 1 and 2 read
    // the applications, and 4 and 5 read neither. Both detail queries alias their link column to
    // paymentNo, so that the rows find the payment already loaded.
    const int payType = m_mainCDSQuery.FieldByName(QStringLiteral("payType_LinkNo"))->AsInteger();
    if (payType == kPayTypeDeposit)
        RunMasterDetailQuery(QStringLiteral("select DD.Deposit_LinkNo paymentNo, %1 from DepositDtl DD join Payment R on "
                                            "R.PaymentNo=DD.Receipt_LinkNo where DD.Deposit_LinkNo=:RecNo and "
                                            "DD.Agency_LinkNo=:Agency_LinkNo order by DD.Receipt_LinkNo")
                                 .arg(columns(kDepositDtl)),
                             QStringLiteral("paymentNo"), {kDepositDtl}, unread, false, true);
    else if (payType == 1 || payType == kPayTypeMade)
        RunMasterDetailQuery(QStringLiteral("select PD.Payment_LinkNo paymentNo, %1 from PayDtl PD where "
                                            "PD.Payment_LinkNo=:RecNo and PD.Agency_LinkNo=:Agency_LinkNo order by "
                                            "PD.PayDtlNo")
                                 .arg(columns(kPayDtl)),
                             QStringLiteral("paymentNo"), {kPayDtl}, unread, false, true);
    // Puts the cursor back on the payment after the detail pass.
    m_mainCDSQuery.First();
}

void TdmServerNewPayment::InternalDecryptCCNo(const QString &TableName, TField *EncryptedField, qint64 RecNo,
                                              qint64 ParentRecNo, const QString &OldValueText, const QString &FieldName,
                                              QString &Result)
{
    Q_UNUSED(TableName);
    Q_UNUSED(EncryptedField);
    Q_UNUSED(OldValueText);
    Q_UNUSED(FieldName);
    // The field and old text passed in are ignored; the enciphered value and the stored text are
    // read from the payment row of this agency. Clearing the result first means an unknown payment
    // gives an empty text and not a leftover one.
    Result.clear();
    StartDBTransaction(QStringLiteral("DecryptCCNo"));
    try {
        Open(QStringLiteral("select CKCCNo, CKCCNoEncrypt from Payment where PaymentNo=:RecNo and Agency_LinkNo=:AgencyNo"),
             {{QStringLiteral("RecNo"), RecNo}});
        if (!m_read.Eof())
            TdmServerBaseUpdateDataset::InternalDecryptCCNo(
                QStringLiteral("PAYMENT"), m_read.Rows()->FieldByName(QStringLiteral("CKCCNoEncrypt")), RecNo,
                ParentRecNo, m_read.Rows()->FieldByName(QStringLiteral("CKCCNo"))->AsString(), QStringLiteral("CK/CC No"),
                Result);
        // Closed before the commit ends the transaction the reader works in; the catch block does
        // the same before its rollback.
        m_read.Close();
    } catch (...) {
        m_read.Close();
        RollbackDBTransaction(QStringLiteral("DecryptCCNo"));
        throw;
    }
    CommitDBTransaction(QStringLiteral("DecryptCCNo"));
}

// Saving.

void TdmServerNewPayment::BeginApplyUpdates()
{
    // Inside another module's save or void (an invoice with its payments)
    // that module's permission rule has decided.
    m_inCallersTransaction = DatabaseDM().InTransaction();
    // The flag is taken before the base class begins the update, so it tells whether a caller was
    // already in a transaction. VoidSteps relies on it later in the same save.
    if (!m_inCallersTransaction) {
        TBaseDatabaseDataModule &dm = DatabaseDM();
        bool allowed = true;
        if (dm.AppType() == kBackOffice) {
            // In the back office levels 1, 2 and 4 may save. Level 2 is also the only one
            // CheckVoidPermission lets delete a payment untracked.
            const qint32 level = dm.KDVUserPermissions().PaymentPermissions;
            allowed = level == 1 || level == 2 || level == 4;
        } else if (dm.AppType() != kCustomerRelationship) {
            // Customer relationship users pass without this test; other application types need
            // authorization 2.
            allowed = dm.UserAuthorization() == 2;
        }
        if (!allowed)
            throw EViewPermissionException(QStringLiteral("No permission to insert/update payments."));
    }
    TdmServerBaseUpdateDataset::BeginApplyUpdates();
    // The list belongs to one save; WritePayDtl fills it and EndApplyUpdates uses it up.
    m_invoiceChangeList.clear();
}

void TdmServerNewPayment::EndApplyUpdates()
{
    // current_exception is set only while an exception is being handled, so this recognises an end
    // reached through a failure that has not yet been turned into a rollback.
    if (!m_rollbackInProgress && std::current_exception()) {
        // Ended from a failed preparation pass: nothing is kept.
        try {
            // Thrown again only to get at its text; both handlers keep it from leaving this
            // method, so the closing steps below still run.
            std::rethrow_exception(std::current_exception());
        } catch (const std::exception &e) {
            HandleUpdateError(QString::fromUtf8(e.what()), QStringLiteral("ApplyUpdates"));
        } catch (...) {
            HandleUpdateError(QStringLiteral("Error Saving Payment"), QStringLiteral("ApplyUpdates"));
        }
    }
    // The no-op update the database's own logic on an invoice hangs on; a
    // failed apply has nothing to finish (and on PostgreSQL its transaction
    // takes no further statement).
    if (!m_rollbackInProgress && !m_invoiceChangeList.isEmpty()) {
        try {
            // A local invoice module on the same session, so that the touched invoices belong to
            // the same transaction as the payment.
            TdmServerNewInvoice invoices;
            invoices.SetDatabaseDM(&DatabaseDM());
            for (qint64 invoiceNo : std::as_const(m_invoiceChangeList))
                invoices.DummyUpdateInvoice(invoiceNo);
        } catch (const std::exception &e) {
            HandleUpdateError(QString::fromUtf8(e.what()), QStringLiteral("EndApplyUpdates"));
            // The base class has to end the update on this path as well, so it is called before
            // the exception goes on; otherwise the rethrow would skip the call at the end of the
            // method.
            m_invoiceChangeList.clear();
            TdmServerBaseUpdateDataset::EndApplyUpdates();
            throw;
        }
    }
    m_invoiceChangeList.clear();
    TdmServerBaseUpdateDataset::EndApplyUpdates();
}

QString TdmServerNewPayment::ProfileTypeOf(qint64 ProfileNo)
{
    // Returns an empty text for an unknown profile. PreparePayment then treats the payment as
    // having no type and looks at each application's own.
    Open(QStringLiteral("select ProfileType_LinkCode from Profile where ProfileNo=:ProfileNo"),
         {{QStringLiteral("ProfileNo"), ProfileNo}});
    const QString type = m_read.Eof() ? QString() : m_read.Rows()->Fields(0)->AsString();
    m_read.Close();
    return type;
}

void TdmServerNewPayment::PreparePayment(TClientDataSet &Row)
{
    // A deleted row needs no completion, since WritePayment hands it to VoidSteps, and an
    // unmodified row has nothing to check.
    const TUpdateStatus status = Row.UpdateStatus();
    if (status == usDeleted || status == usUnmodified)
        return;
    const bool inserted = status == usInserted;
    // Comes first, because it stores the numbers of the invoice and booking it made in the row and
    // its applications, and the steps below read them. An edited payment never makes a voucher
    // invoice.
    if (inserted && !IsNull(Current(Row, "voucher_Type")))
        CreateVoucherInvoice(Row);

    const QString code = Current(Row, "code").toString();
    if (!code.isEmpty()) {
        // The payment's own number is excluded, so an edit that keeps its code passes. An empty
        // code is not looked up, so any number of payments may go without one.
        Open(QStringLiteral("select paymentno from payment where paymentno<>:paymentno and code=:code and "
                            "Agency_LinkNo=:AgencyNo"),
             {{QStringLiteral("paymentno"), Current(Row, "paymentNo")}, {QStringLiteral("code"), code}});
        const bool dupe = !m_read.Eof();
        m_read.Close();
        if (dupe)
            throw Exception(QStringLiteral("Duplicate Payment Code"));
    }

    QString profileType = Current(Row, "profileType_LinkCode").toString();
    TClientDataSet &details = NestedOf(Row, kPayDtl);
    // Only new applications need a type. The scan keeps the profile lookup away from saves that
    // add none.
    bool newDetails = false;
    for (details.First(); !details.Eof(); details.Next())
        newDetails = newDetails || details.UpdateStatus() == usInserted;
    if (newDetails) {
        // A payment the client did not mark takes its payee's type.
        if (profileType.isEmpty() && !IsNull(Current(Row, "profile_LinkNo")))
            profileType = ProfileTypeOf(Current(Row, "profile_LinkNo").toLongLong());
        // Without one, an application keeps the side it was sent with.
        for (details.First(); !details.Eof(); details.Next()) {
            // Applications already stored keep the type they were written with.
            if (details.UpdateStatus() != usInserted)
                continue;
            if (profileType.isEmpty()) {
                // Neither the payment nor the application names a side. The save stops here,
                // because WritePayDtl would not know which side of the booking to apply the amount
                // to.
                if (Current(details, "profileType_LinkCode").toString().isEmpty())
                    throw Exception(QStringLiteral("Payment ProfileType_LinkCode Not Specified"));
                continue;
            }
            // The payment's type replaces whatever type the application was sent with.
            details.Edit();
            SetValue(details, "profileType_LinkCode", profileType);
            details.Post();
        }
        details.First();
    }

    const int payType = Current(Row, "payType_LinkNo").toInt();
    // Asked only for new payments, before anything of the row is written.
    if (inserted) {
        TPaymentStatements sql = Statements();
        TPaymentPayee::RefuseOtherAgency(sql, payType, Current(Row, "profile_LinkNo").toLongLong());
    }
    const int payMethod = Current(Row, "payMethod_LinkNo").toInt();
    // Derived before the row enters edit state, so a bad number raises without leaving a half-made
    // edit. On an edited payment too it replaces the checkNo the client sent, which keeps checkNo
    // in step with ckCCNo.
    const QVariant checkNo = CheckNumberOf(payType, payMethod, Current(Row, "ckCCNo").toString());
    Row.Edit();
    Row.FieldByName(QStringLiteral("checkNo"))->SetValue(checkNo);
    // voucher_InvoiceNo is only a request field; voucher_LinkNo is the stored column, so the
    // number set by CreateVoucherInvoice is carried over here.
    SetValue(Row, "voucher_LinkNo", Current(Row, "voucher_InvoiceNo"));
    // A new payment starts without an entry link. The entry is stored by its own module, which
    // sets the link afterwards, so a value sent by the client must not go into the insert.
    if (inserted)
        Row.FieldByName(QStringLiteral("JERecord_LinkNo"))->Clear();
    if (inserted && IsNull(Current(Row, "CCDataMasked")))
        SetValue(Row, "CCDataMasked", QStringLiteral("N"));
    // Posted before the encryption step, which works on the row as a whole and derives
    // ckCCNoEncrypt from ckCCNo.
    Row.Post();
    // Masked (card and account numbers) and enciphered when new or changed.
    EncryptCCField(Row, QStringLiteral("ckCCNo"), false, payMethod != 7, IsMaskedMethod(payMethod),
                   QStringLiteral("ckCCNoEncrypt"));
}

void TdmServerNewPayment::WritePayment(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied)
{
    Applied = true;
    // A deleted row goes through the same steps as an untracked void, so applied amounts,
    // applications and attachment links go with it. The key is taken from the old values, as the
    // row has no new ones.
    if (Kind == ukDelete) {
        VoidSteps(TdmBaseDataSnap::FieldValueOfKind(*Delta.FieldByName(QStringLiteral("paymentNo")), fvtOld).toLongLong(),
                  false);
        return;
    }
    try {
        ProcessDeltasFromFieldDefs(Delta, Kind, Defs);
    } catch (const ESqlError &e) {
        // The index name is checked as well as the kind, so a clash on another unique index is not
        // reported as a duplicate check number but passed on unchanged.
        if (e.Kind() == TSqlErrorKind::UniqueViolation &&
            e.Message().contains(QLatin1String("UX_PAYMENT_CHECKNO"), Qt::CaseInsensitive))
            throw Exception(Translated("StrDuplicateCkNo", "Duplicate %STRCHECK% Number"));
        // The database's own rule on a deposited payment.
        if (Kind == ukModify && e.Kind() == TSqlErrorKind::UserException)
            throw Exception(Translated("StrCannotModifyPaymentLinkedToDeposit",
                                       "Cannot modify Amount or Bank Acct On Payment Linked to a Deposit") +
                            QLatin1Char('.'));
        throw;
    }
    // The unapplied part is carried in the payee's balance until applied.
    if (Kind == ukInsert) {
        TPaymentStatements sql = Statements();
        TPaymentApplications::ApplyUnapplied(sql, Current(Delta, "payType_LinkNo").toInt(),
                                             Current(Delta, "profile_LinkNo").toLongLong(),
                                             Current(Delta, "appExCr").toLongLong());
        // Null and a text of blanks both mean that no operating payables were chosen.
        const QVariant payables = Current(Delta, "payableList");
        if (!IsNull(payables) && !payables.toString().trimmed().isEmpty())
            TPaymentPayables::MarkPaid(sql, Current(Delta, "paymentNo").toLongLong(),
                                       Current(Delta, "profile_LinkNo").toLongLong(), payables.toString());
    }
    // The bank's last check number, on every save of a check. The bank
    // module writes it in a nested transaction whose failure would roll
    // back this save as well: a bank the agency does not have is skipped
    // here, any other failure fails the save.
    const QVariant checkNo = Current(Delta, "checkNo");
    // Null for anything but a check made, as PreparePayment has set it through CheckNumberOf.
    if (!IsNull(checkNo)) {
        const QVariant bankNo = Current(Delta, "bank_LinkNo");
        Open(QStringLiteral("select BankNo from Bank where BankNo=:BankNo and Agency_LinkNo=:AgencyNo"),
             {{QStringLiteral("BankNo"), bankNo}});
        const bool known = !m_read.Eof();
        // The answer is kept in a variable and the reader closed before the bank module starts its
        // own work on the session.
        m_read.Close();
        if (known) {
            TdmServerBank bank;
            bank.SetDatabaseDM(&DatabaseDM());
            bank.UpdateCheckNo(bankNo.toInt(), checkNo.toInt());
        }
    }
}

void TdmServerNewPayment::WritePayDtl(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied)
{
    Applied = true;
    if (Kind != ukInsert)
        return; // an application is only added; the void takes it back
    const QVariant booking = Current(Delta, "booking_LinkNo");
    const QVariant invoice = Current(Delta, "invoice_LinkNo");
    try {
        // Only a client-side application with a booking changes the booking's card flag. A vendor
        // application (V) leaves the flag alone and adds no invoice to the list.
        if (!IsNull(booking) && IsClientSide(Current(Delta, "profileType_LinkCode").toString())) {
            // Paid by card when its own payment is a client card payment.
            bool paidByCC = false;
            // The nested row reaches its payment through the dataset field that holds it. A client
            // payment of type C with method 3 gives Y; the same payment by check gives N, and so
            // does an application without a parent row.
            if (TDataSetField *parent = Delta.DataSetField())
                if (TDataSet *payment = parent->DataSet())
                    paidByCC = IsClientSide(Current(*payment, "profileType_LinkCode").toString()) &&
                               Current(*payment, "payMethod_LinkNo").toInt() == kPayMethodCard;
            const QString flag = paidByCC ? QStringLiteral("Y") : QStringLiteral("N");
            // The comparison with the current flag spares a booking that already has the right
            // value a needless update.
            Execute(QStringLiteral("Update Booking Set ClientPaidByCC=:PaidByCC Where BookingNo=:BookingNo And "
                                   "ClientPaidByCC<>:PaidByCC and Agency_LinkNo=:AgencyNo"),
                    {{QStringLiteral("PaidByCC"), flag}, {QStringLiteral("BookingNo"), booking}});
            const qint64 invoiceNo = invoice.toLongLong();
            // Drops only immediate repeats, which suits applications sent grouped by invoice: 5,
            // 5, 7 becomes 5, 7, while 5, 7, 5 stays as it is and merely touches invoice 5 twice.
            if (m_invoiceChangeList.isEmpty() || m_invoiceChangeList.last() != invoiceNo)
                m_invoiceChangeList.append(invoiceNo);
        }
        // The application row is stored first, then its amount is applied to the booking and
        // invoice. If either step fails, both are reported by the handler below with the same
        // numbers.
        ProcessDeltasFromFieldDefs(Delta, Kind, Defs);
        TPaymentStatements sql = Statements();
        TPaymentApplications::ApplyPayDetail(sql, Current(Delta, "profileType_LinkCode").toString(), booking, invoice,
                                             Current(Delta, "amount").toLongLong());
    } catch (const std::exception &e) {
        // The error is rebuilt so that the user can tell which of many applications failed.
        // Database errors are first turned into their user text. The result ends like "
        // BookingNo=31, InvoiceNo=812"; a null number is left blank.
        QString message = QString::fromUtf8(e.what());
        if (const auto *sql = dynamic_cast<const ESqlError *>(&e))
            message = UserMessageOf(*sql);
        throw Exception(message + QStringLiteral(" BookingNo=%1, InvoiceNo=%2")
                                      .arg(IsNull(booking) ? QString() : booking.toString(),
                                           IsNull(invoice) ? QString() : invoice.toString()));
    }
}

void TdmServerNewPayment::WriteDepositDtl(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs,
                                          bool &Applied)
{
    // Marked as handled for every kind, although only inserts are written; receipts are not edited
    // or removed through this level.
    Applied = true;
    if (Kind != ukInsert)
        return;
    try {
        ProcessDeltasFromFieldDefs(Delta, Kind, Defs);
    } catch (const ESqlError &e) {
        // A unique violation here means that the receipt already stands in a deposit. Other
        // database errors are passed on unchanged.
        if (e.Kind() == TSqlErrorKind::UniqueViolation)
            throw Exception(QStringLiteral("Receipt Is Already Linked To A Deposit"));
        throw;
    }
}

void TdmServerNewPayment::WriteAttachment(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs,
                                          bool &Applied)
{
    Q_UNUSED(Defs);
    // The attachment module writes the row with its own statements.
    m_attachment->ProcessAttachmentDeltas(Delta, Kind, m_attachment->VeskoFieldDefs(), Applied);
    // The link row is made only with a new attachment. It has to come after the attachment itself,
    // whose number it refers to; a changed attachment keeps the link it has.
    if (Kind != ukInsert)
        return;
    InsertAttachmentPayment.SetParam(QStringLiteral("Attachment_LinkNo"), Current(Delta, "attachNo"));
    InsertAttachmentPayment.SetParam(QStringLiteral("payment_LinkNo"), Current(Delta, "payment_LinkNo"));
    SetAgencyParam(InsertAttachmentPayment);
    LogQueryStart(InsertAttachmentPayment);
    LogQueryParams(InsertAttachmentPayment);
    ExecuteQuery(InsertAttachmentPayment);
}

void TdmServerNewPayment::CreateVoucherInvoice(TClientDataSet &Row)
{
    auto int64Or = [&](const char *Name, qint64 WhenNull) {
        const QVariant v = Current(Row, Name);
        return IsNull(v) ? WhenNull : v.toLongLong();
    };
    TPaymentVoucherInvoice::TRequest r;
    r.Type = Current(Row, "voucher_Type").toInt();
    r.InvoiceNo = int64Or("voucher_InvoiceNo", 0);
    r.InvoiceNumber = int64Or("voucher_InvoiceNumber", -1);
    r.BranchNo = qint32(int64Or("voucher_BranchNo", 0));
    r.BookingNo = int64Or("voucher_BookingNo", 0);
    r.ClientNo = int64Or("voucher_ClientNo", 0);
    r.AgentNo = int64Or("voucher_AgentNo", 0);
    r.Remarks = Current(Row, "voucher_Remarks").toString();
    r.InvoiceGroup = Current(Row, "voucher_InvoiceGroup").toString();
    r.Amount = int64Or("voucher_Amount", 0);
    r.TravelType = qint32(int64Or("voucher_TravelType", 0));
    r.TotalFare = int64Or("voucher_TotalFare", 0);
    // HomeNo and HostNo are passed on as variants, so a null stays distinguishable from 0.
    r.HomeNo = Current(Row, "voucher_HomeNo");
    r.HostNo = Current(Row, "voucher_HostNo");
    r.ConfirmNo = Current(Row, "voucher_ConfirmNo").toString();
    r.PaymentDate = Current(Row, "paymentDate").toDateTime();
    // The payee of the payment is the vendor of the voucher invoice.
    r.VendorNo = int64Or("profile_LinkNo", 0);
    TPaymentVoucherInvoice::Create(DatabaseDM(), r);
    // The payment and its new applications that still hold a provisional
    // key point at what was made.
    Row.Edit();
    // Create works on r itself, so the invoice and booking numbers are read back from it. A
    // booking number of 0 means there is none, and the row's field is then left as it was.
    Row.FieldByName(QStringLiteral("voucher_InvoiceNo"))->SetAsLargeInt(r.InvoiceNo);
    if (r.BookingNo != 0)
        Row.FieldByName(QStringLiteral("voucher_BookingNo"))->SetAsLargeInt(r.BookingNo);
    Row.Post();
    TClientDataSet &details = NestedOf(Row, kPayDtl);
    for (details.First(); !details.Eof(); details.Next()) {
        // Only new applications can still hold a provisional key; the stored ones already point at
        // real rows.
        if (details.UpdateStatus() != usInserted)
            continue;
        details.Edit();
        const QVariant invoice = Current(details, "invoice_LinkNo");
        // Null, zero and negative numbers count as provisional. If invoice 812 was made, an
        // application with -3 is set to 812, while one sent with 500 keeps 500.
        if (IsNull(invoice) || invoice.toLongLong() <= 0)
            SetValue(details, "invoice_LinkNo", r.InvoiceNo);
        const QVariant booking = Current(details, "booking_LinkNo");
        // The same rule for bookings, but only when there is a booking to point at.
        if (r.BookingNo != 0 && (IsNull(booking) || booking.toLongLong() <= 0))
            SetValue(details, "booking_LinkNo", r.BookingNo);
        details.Post();
    }
    // Leaves the cursor at the first application for the scan that PreparePayment runs next.
    details.First();
}

TPaymentStatements TdmServerNewPayment::Statements()
{
    // A short-lived helper bound to this module, to the transaction of m_work and to the session's
    // agency, so that statements of the payment helpers are undone together with the payment.
    return TPaymentStatements(*this, QueryTransaction(m_work), DatabaseDM().AgencyNo());
}

// Void.

void TdmServerNewPayment::CheckVoidPermission(bool TrackVoid)
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    bool allowed = true;
    if (dm.AppType() == kBackOffice) {
        const qint32 level = dm.KDVUserPermissions().PaymentPermissions;
        // In the back office levels 1 and 2 may void with tracking, but only level 2 may void
        // without it, which deletes the payment. Level 4 may save payments but not void them.
        allowed = TrackVoid ? (level == 1 || level == 2) : level == 2;
    } else if (dm.AppType() == kCustomerRelationship) {
        // BeginApplyUpdates lets customer relationship users pass, so authorization 2 is asked for
        // here. For other application types this method adds no rule; VoidPayment has already put
        // them through the test in BeginApplyUpdates.
        allowed = dm.UserAuthorization() == 2;
    }
    if (!allowed)
        throw Exception(QStringLiteral("No permission to void payments."));
}

void TdmServerNewPayment::VoidSteps(qint64 PaymentNo, bool TrackVoid)
{
    // When an invoice module voids its payments, its own permission rule has already decided, and
    // asking again could refuse half of its work.
    if (!m_inCallersTransaction)
        CheckVoidPermission(TrackVoid);
    TPaymentStatements sql = Statements();
    // TPaymentVoid directs the steps, while the entry and the voucher invoice are removed through
    // the two callbacks, because those belong to other modules. Both run on this session, so an
    // exception from either one undoes the whole void.
    TPaymentVoid(sql, DatabaseDM().EOPDate().date())
        .Void(
            PaymentNo, TrackVoid, [&](qint64 JERecordNo) { m_je->DeleteRecord(JERecordNo); },
            [&](qint64 InvoiceNo) {
                // The voucher invoice made with the payment goes in the same
                // transaction; a failure fails the void.
                TdmServerNewInvoice invoices;
                invoices.SetDatabaseDM(&DatabaseDM());
                invoices.VoidInvoice(InvoiceNo, 2, true);
            });
    const QVariantMap payment{{QStringLiteral("PaymentNo"), PaymentNo}};
    // A voided payment has no applications, also when its payee is of no
    // type the undo knows (none left pointing at a deleted payment).
    sql.Exec(QStringLiteral("delete from PayDtl where Payment_LinkNo=:PaymentNo and Agency_LinkNo=:AgencyNo"), payment);
    if (!TrackVoid)
        // A deleted payment's attachment links go with it.
        sql.Exec(QStringLiteral("delete from AttachmentPayment where Payment_LinkNo=:PaymentNo and "
                                "Agency_LinkNo=:AgencyNo"),
                 payment);
}

bool TdmServerNewPayment::CheckVoidPayment(qint64 PaymentNo, QString &Msg)
{
    // Only asks, before the user voids: the return value and Msg come from TPaymentVoid, and no
    // voiding is done here. It runs in a transaction of its own, so every way out has to end it
    // with a commit or a rollback.
    const QString action = QStringLiteral("CheckVoidPayment");
    bool ask = false;
    StartDBTransaction(action);
    try {
        TPaymentStatements sql = Statements();
        ask = TPaymentVoid(sql, DatabaseDM().EOPDate().date()).Check(PaymentNo, Msg);
    } catch (...) {
        RollbackDBTransaction(action);
        throw;
    }
    CommitDBTransaction(action);
    return ask;
}

bool TdmServerNewPayment::VoidPayment(qint64 PaymentNo, bool TrackVoid)
{
    // Needed before the step: it checks the save permission and sets m_inCallersTransaction, which
    // VoidSteps reads to decide whether the void permission still has to be checked.
    BeginApplyUpdates();
    RunUpdateStep(QStringLiteral("VoidPayment"), [&] { VoidSteps(PaymentNo, TrackVoid); });
    return true;
}

void TdmServerNewPayment::InternalDeleteRecord(qint64 RecNo, QString &Result)
{
    Result.clear();
    // Deletes as an untracked void. Called inside another module's update, it relies on the flag
    // set by the last BeginApplyUpdates.
    VoidSteps(RecNo, false);
}

// Questions of the payment dialog.

bool TdmServerNewPayment::FindCheckNo(qint32 BankNo, qint32 CheckNo)
{
    const QString action = QStringLiteral("FindCheckNo");
    bool found = false;
    StartDBTransaction(action);
    try {
        // The literals are the values of kPayTypeMade and kPayMethodCheck: only checks made from
        // this bank count, so the same number at another bank or on a received check is not found.
        Open(QStringLiteral("Select PaymentNo From Payment Where CheckNo=:CheckNo And PayType_LinkNo=2 And "
                            "PayMethod_LinkNo=2 And Bank_LinkNo=:BankNo and Agency_LinkNo=:AgencyNo"),
             {{QStringLiteral("CheckNo"), CheckNo}, {QStringLiteral("BankNo"), BankNo}});
        found = !m_read.Eof();
        m_read.Close();
    } catch (...) {
        m_read.Close();
        RollbackDBTransaction(action);
        throw;
    }
    CommitDBTransaction(action);
    return found;
}

bool TdmServerNewPayment::CheckDupeInvoiceRef(qint64 PaymentNo, const QString &InvoiceRef, qint64 ProfileNo)
{
    const QString action = QStringLiteral("CheckDupeInvoiceRef");
    bool found = false;
    StartDBTransaction(action);
    try {
        // The payment's own number is excluded, so asking about a stored payment does not find
        // itself. The reference is compared within one profile, so two payees may use the same
        // one.
        Open(QStringLiteral("select paymentno from payment where paymentno<>:paymentno and InvoiceRef=:InvoiceRef and "
                            "Profile_LinkNo=:ProfileNo and Agency_LinkNo=:AgencyNo"),
             {{QStringLiteral("paymentno"), PaymentNo}, {QStringLiteral("InvoiceRef"), InvoiceRef},
              {QStringLiteral("ProfileNo"), ProfileNo}});
        found = !m_read.Eof();
        m_read.Close();
    } catch (...) {
        m_read.Close();
        RollbackDBTransaction(action);
        throw;
    }
    CommitDBTransaction(action);
    return found;
}

qint64 TdmServerNewPayment::InsertPay(qint64 PayType, qint64 Amount, qint32 BankNo, const QDateTime &PayDate,
                                      qint32 PayMethod, qint64 ProfileNo, const QString &Remarks,
                                      const QString &CCCkNo, const QString &SubmitTo, const QString &PayGroup,
                                      qint32 BranchNo)
{
    // A check number that is not a whole number fails before a row starts.
    QVariant checkNo;
    // The rule depends on the pay method alone, whatever the pay type: method 2 with "1042" gives
    // 1042, and an empty text leaves the number null.
    if (PayMethod == kPayMethodCheck && !CCCkNo.isEmpty()) {
        bool ok = false;
        const qint64 n = CCCkNo.trimmed().toLongLong(&ok);
        if (!ok)
            throw Exception(QStringLiteral("CheckNo is not valid: ") + CCCkNo);
        checkNo = n;
    }
    // Skipped when the dataset is already open, so that several calls can add their rows to the
    // same set.
    if (!m_mainCDSQuery.Active())
        StartTransaction(QStringLiteral("recNo"));
    // The key is drawn before the row is filled, so the caller gets the number of the new payment
    // at once, while the row itself is only posted to the dataset.
    const qint64 key = GetNewRecNo();
    // Empty texts become null for the check number, the submit code and the group; the remarks are
    // stored as given.
    auto textOrNull = [](const QString &S) { return S.isEmpty() ? QVariant() : QVariant(S); };
    m_mainCDSQuery.Append();
    SetValue(m_mainCDSQuery, "paymentNo", key);
    SetValue(m_mainCDSQuery, "payType_LinkNo", PayType);
    SetValue(m_mainCDSQuery, "amount", Amount);
    SetValue(m_mainCDSQuery, "appExCr", qint64(0));
    SetValue(m_mainCDSQuery, "bank_LinkNo", BankNo);
    SetValue(m_mainCDSQuery, "convRate", 10000);
    SetValue(m_mainCDSQuery, "paymentDate", PayDate.isValid() ? QVariant(PayDate) : QVariant());
    // Equal to the amount, because the rate above is 10000, which stands for 1.0000.
    SetValue(m_mainCDSQuery, "equivAmount", Amount);
    SetValue(m_mainCDSQuery, "payMethod_LinkNo", PayMethod);
    SetValue(m_mainCDSQuery, "profile_LinkNo", ProfileNo);
    SetValue(m_mainCDSQuery, "CCDataMasked", QStringLiteral("N"));
    SetValue(m_mainCDSQuery, "remarks", Remarks);
    SetValue(m_mainCDSQuery, "ckCCNo", textOrNull(CCCkNo));
    SetValue(m_mainCDSQuery, "checkNo", checkNo);
    SetValue(m_mainCDSQuery, "submitTo_LinkCode", textOrNull(SubmitTo));
    SetValue(m_mainCDSQuery, "paymentGroup", textOrNull(PayGroup));
    // Callers pass -1 for no branch; any other number, 0 included, is stored.
    SetValue(m_mainCDSQuery, "branch_LinkNo", BranchNo == -1 ? QVariant() : QVariant(BranchNo));
    m_mainCDSQuery.Post();
    return key;
}
