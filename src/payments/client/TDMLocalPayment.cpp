/*
 * Edits one payment through the main dataset and its detail views, and also collects a batch of
 * payments to be sent together. For a batch, StartTransaction prepares the query, the first
 * InsertPay opens the dataset and binds the views, details and journal entries follow, and
 * CommitTransaction posts pending rows and applies the changes. A failed commit discards the local
 * rows and raises again. The insert overloads that take a dataset let another module use the same
 * code for its own nested payments. Checks and voids call the server directly or over the channel.
 */
#include "payments/client/TDMLocalPayment.h"

#include "foundation/dataset/VESKOClientDataSet.h"
#include "foundation/datasetjson/TransportValues.h"
#include "framework/client/ClientModuleRegistration.h"
#include "framework/client/TDMLocalAppMethods.h"
#include "ledger/client/TDMLocalJE.h"
#include "payments/server/TdmServerPayment.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/LocalTimeMemo.h"
#include "platform/dataset/FieldByLiteral.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalPayment)

namespace
{
TField *F(TDataSet &Ds, const char *Name)
{
    return FieldByLiteral(Ds, Name);
}

// Empty text becomes null, so an optional code is either a real value or absent.
void SetTextOrNull(TField *Field, const QString &Value)
{
    if (Value.isEmpty())
        Field->Clear();
    else
        Field->SetAsString(Value);
}

// Columns a payment layout may not carry (another module's nested
// payments): set where it has them.
void SetIfPresent(TDataSet &Ds, const char *Name, const QVariant &Value)
{
    if (TField *f = Ds.FindField(QString::fromLatin1(Name)))
        f->SetValue(Value);
}

// A missing column, or one that is not a nested dataset, gives null, and binding to null leaves
// that view unbound instead of failing.
TDataSetField *Nested(TDataSet &Ds, const char *Name)
{
    TField *f = Ds.FindField(QString::fromLatin1(Name));
    return f && f->DataType() == ftDataSet ? static_cast<TDataSetField *>(f) : nullptr;
}

constexpr int kPayMethodCheck = 2;
constexpr qint32 kConvRateOne = 10000;
const QString kFormName = QStringLiteral("Payment/JE");
} // namespace

TDMLocalPayment::TDMLocalPayment(TDMAppServerClient *ParamDMAppServerClient)
    : TDMBaseLocalDSEditProvider(ParamDMAppServerClient), m_payDtl(std::make_unique<TVESKOClientDataSet>()),
      m_depositDtl(std::make_unique<TVESKOClientDataSet>()), m_attachments(std::make_unique<TVESKOClientDataSet>()),
      m_je(std::make_unique<TVESKOClientDataSet>()), m_jeDtl(std::make_unique<TVESKOClientDataSet>())
{
    // A new attachment belongs to the current payment under a provisional key.
    m_attachments->AfterInsert = [this](TClientDataSet &Ds) {
        // The handler runs for attachment rows started by any caller. With no open main dataset
        // the row gets its key but no payment link.
        SetIfPresent(Ds, "AttachNo", RecNoIndex());
        if (TClientDataSet *main = GetMainQueryDataset(); main && main->Active())
            SetIfPresent(Ds, "Payment_LinkNo", F(*main, "PaymentNo")->Value());
    };
}

TDMLocalPayment::~TDMLocalPayment()
{
    // The views must let go before the base class, which holds the main dataset, is destroyed.
    UnbindDetails();
}

TdmServerPayment *TDMLocalPayment::Server()
{
    // Null when the server module is not in-process; each server call below then takes the
    // channel.
    return dynamic_cast<TdmServerPayment *>(LocalAppServer());
}

void TDMLocalPayment::UnbindDetails()
{
    // Goes from the inside out, since the entry lines depend on a field of the entry view.
    for (TClientDataSet *ds : {m_jeDtl.get(), m_je.get(), m_attachments.get(), m_depositDtl.get(), m_payDtl.get()})
        ds->SetDataSetField(nullptr);
}

void TDMLocalPayment::BindDetails(TClientDataSet &Payments)
{
    UnbindDetails();
    m_payDtl->SetDataSetField(Nested(Payments, "PayDtlQuery"));
    m_depositDtl->SetDataSetField(Nested(Payments, "DepositDtlQuery"));
    m_attachments->SetDataSetField(Nested(Payments, "AttachmentQuery"));
    m_je->SetDataSetField(Nested(Payments, "JEQuery"));
    // A layout without a nested entry leaves m_je unbound, with no fields to search, so the lines
    // are left unbound too.
    if (m_je->DataSetField())
        m_jeDtl->SetDataSetField(Nested(*m_je, "JEDtlQuery"));
}

qint64 TDMLocalPayment::LoadPayment(qint64 RecNo, bool LogView)
{
    // Released before the load replaces the rows, and bound again once the new ones are there. If
    // the load raises, the views stay unbound.
    UnbindDetails();
    const qint64 number = LoadRecord(RecNo, QStringLiteral("RecNo"), LogView);
    BindDetails(*GetMainQueryDataset());
    return number;
}

qint64 TDMLocalPayment::NewPayment()
{
    // Record number -2 asks for a new row. The load also binds the detail views, so details can be
    // entered straight away.
    const qint64 number = LoadPayment(-2, false);
    TClientDataSet &pay = *GetMainQueryDataset();
    F(pay, "PaymentNo")->SetAsLargeInt(number);
    F(pay, "PayType_LinkNo")->SetAsInteger(1);
    F(pay, "PayMethod_LinkNo")->SetAsInteger(1);
    F(pay, "Profile_LinkNo")->SetAsLargeInt(3);
    F(pay, "AppExCr")->SetAsLargeInt(0);
    F(pay, "Amount")->SetAsLargeInt(0);
    F(pay, "ConvRate")->SetAsInteger(0);
    F(pay, "EquivAmount")->SetAsLargeInt(0);
    F(pay, "CCDataMasked")->SetAsString(QStringLiteral("N"));
    return number;
}

void TDMLocalPayment::CopyPayment(qint64 RecNo, bool IsReapply)
{
    CopyRecord(RecNo, QStringLiteral("RecNo"));
    TClientDataSet &source = CopyDataset();
    TClientDataSet &pay = *GetMainQueryDataset();
    // Keeps a row that NewPayment has just started in insert state; a posted row is reopened for
    // editing.
    if (pay.State() != dsInsert && pay.State() != dsEdit)
        pay.Edit();
    auto copy = [&](const char *Name) { F(pay, Name)->SetValue(F(source, Name)->Value()); };
    copy("PayType_LinkNo");
    copy("Bank_LinkNo");
    // A source without a branch leaves the payment's present branch alone, so it is not cleared by
    // the copy.
    if (!F(source, "Branch_LinkNo")->IsNull())
        copy("Branch_LinkNo");
    for (const char *name : {"Amount", "ConvRate", "EquivAmount", "PayMethod_LinkNo", "ProfileType_LinkCode",
                             "Profile_LinkNo", "Remarks", "PaymentGroup", "PayeeName", "PayeeAddr", "CKCCNoDecrypt",
                             "CKCCNo"})
        copy(name);
    // Reapplying keeps the source's date; a plain copy leaves the date of the new payment.
    if (IsReapply)
        copy("PaymentDate");
}

QString TDMLocalPayment::DecryptCCNo(qint64, qint64)
{
    TClientDataSet &pay = *GetMainQueryDataset();
    auto log = Create<TDMLocalAppMethods>(&DMAppServerClient());
    // The viewing is logged before the number is returned, so if logging raises, the caller does
    // not get the number. Both parameters are ignored: the current payment is the one read and
    // logged.
    log->LogMessage(QStringLiteral("PAYMENT"), QStringLiteral("View Encrypted Field"), F(pay, "PaymentNo")->AsLargeInt(),
                    QString(), QStringLiteral("CK/CC No"), F(pay, "CKCCNo")->AsString());
    return F(pay, "CKCCNoDecrypt")->AsString();
}

// Server calls.

bool TDMLocalPayment::CheckDupeInvoiceRef(qint64 PaymentNo, qint64 ProfileNo, const QString &InvoiceRef)
{
    return CallServer(QStringLiteral("TdmLocalPayment.CheckDupeInvoiceRef"), [&] {
        if (TdmServerPayment *server = Server())
            return server->CheckDupeInvoiceRef(PaymentNo, InvoiceRef, ProfileNo);
        return TransportValues::ToBoolean(Channel().Call(
            QStringLiteral("CheckDupeInvoiceRef"),
            TTransportValues{TransportValues::FromInt64(PaymentNo), TransportValues::FromText(InvoiceRef),
                             TransportValues::FromInt64(ProfileNo)}));
    });
}

bool TDMLocalPayment::FindCheckNo(qint32 BankNo, qint32 CheckNo)
{
    return CallServer(QStringLiteral("TdmLocalPayment.FindCheckNo"), [&] {
        if (TdmServerPayment *server = Server())
            return server->FindCheckNo(BankNo, CheckNo);
        return TransportValues::ToBoolean(
            Channel().Call(QStringLiteral("FindCheckNo"),
                           TTransportValues{TransportValues::FromInt32(BankNo), TransportValues::FromInt32(CheckNo)}));
    });
}

bool TDMLocalPayment::CheckVoidPayment(qint64 PaymentNo, QString &Msg)
{
    return CallServer(QStringLiteral("TDMLocalPayment.CheckVoidPayment"), [&] {
        if (TdmServerPayment *server = Server())
            return server->CheckVoidPayment(PaymentNo, Msg);
        // Msg travels both ways: it is sent as the second argument, overwritten by the reply and
        // read back from index 1. The direct call fills it by reference.
        TTransportValues args{TransportValues::FromInt64(PaymentNo), TransportValues::FromText(Msg)};
        const bool result = TransportValues::ToBoolean(Channel().Call(QStringLiteral("CheckVoidPayment"), args));
        Msg = TransportValues::ToText(args[1]);
        return result;
    });
}

bool TDMLocalPayment::VoidPayment(qint64 PaymentNo, bool TrackVoid)
{
    // Sent once: a repeat after a lost connection answers with the first outcome.
    return CallServerOnce(QStringLiteral("TDMLocalPayment.VoidPayment"), [&](const QString &onceKey) {
        if (TdmServerPayment *server = Server())
            return server->VoidPayment(PaymentNo, TrackVoid);
        return TransportValues::ToBoolean(Channel().Call(
            QStringLiteral("VoidPayment"),
            TTransportValues{TransportValues::FromInt64(PaymentNo), TransportValues::FromBoolean(TrackVoid)},
            onceKey));
    });
}

// The batch.

void TDMLocalPayment::StartTransaction()
{
    // Closed: the first InsertPay opens it empty. Open: an earlier batch was
    // committed and its rows, already sent, stay.
    if (!GetMainQueryDataset()->Active())
        PrepareQuery();
    m_inTrans = true;
}

qint64 TDMLocalPayment::InsertPay(int PayType, qint64 Amount, qint32 BankNo, const QDate &PayDate, int PayMethod,
                                  qint64 ProfileNo, const QString &Remarks, const QString &CCCkNo,
                                  const QString &SubmitTo, const QString &ProfileType, const QString &PayGroup,
                                  qint32 BranchNo)
{
    // Passing the main dataset makes the other overload open it through the provider when it is
    // closed.
    return InsertPay(*GetMainQueryDataset(), PayType, Amount, BankNo, PayDate, PayMethod, ProfileNo, Remarks, CCCkNo,
                     SubmitTo, ProfileType, PayGroup, BranchNo);
}

qint64 TDMLocalPayment::InsertPay(TClientDataSet &PayCDS, int PayType, qint64 Amount, qint32 BankNo,
                                  const QDate &PayDate, int PayMethod, qint64 ProfileNo, const QString &Remarks,
                                  const QString &CCCkNo, const QString &SubmitTo, const QString &ProfileType,
                                  const QString &PayGroup, qint32 BranchNo)
{
    // Stays null unless the method is 2 and a number was given, and null is then written to
    // CheckNo. For method 2, "207" is stored as 207, while "A207" raises before a key is taken or
    // a row started.
    QVariant checkNo;
    if (PayMethod == kPayMethodCheck && !CCCkNo.isEmpty()) {
        bool ok = false;
        const qint64 n = CCCkNo.trimmed().toLongLong(&ok);
        if (!ok)
            throw Exception(QStringLiteral("CheckNo is not valid: ") + CCCkNo);
        checkNo = n;
    }
    const qint64 key = RecNoIndex();
    // Runs for the first payment of a batch. Later payments find the dataset open and keep its
    // bindings, which the details and entries rely on.
    if (!PayCDS.Active()) {
        if (&PayCDS == GetMainQueryDataset())
            RunQuery(); // the provider's structure, no rows
        else
            PayCDS.Open();
        BindDetails(PayCDS);
    }
    PayCDS.Append();
    F(PayCDS, "PaymentNo")->SetAsLargeInt(key);
    F(PayCDS, "PayType_LinkNo")->SetAsInteger(PayType);
    F(PayCDS, "Amount")->SetAsLargeInt(Amount);
    F(PayCDS, "Bank_LinkNo")->SetAsInteger(BankNo);
    // An invalid date leaves the column untouched instead of writing a meaningless value.
    if (PayDate.isValid())
        F(PayCDS, "PaymentDate")->SetAsDateTime(LocalTimeMemo::Local(PayDate, QTime(0, 0)));
    F(PayCDS, "PayMethod_LinkNo")->SetAsInteger(PayMethod);
    F(PayCDS, "Profile_LinkNo")->SetAsLargeInt(ProfileNo);
    F(PayCDS, "Remarks")->SetAsString(Remarks);
    SetTextOrNull(F(PayCDS, "SubmitTo_LinkCode"), SubmitTo);
    SetTextOrNull(F(PayCDS, "PaymentGroup"), PayGroup);
    // -1 means no branch and is stored as null; 0 would be stored as 0.
    if (BranchNo == -1)
        F(PayCDS, "Branch_LinkNo")->Clear();
    else
        F(PayCDS, "Branch_LinkNo")->SetAsInteger(BranchNo);
    F(PayCDS, "CheckNo")->SetValue(checkNo);
    // From here on the columns are optional, so a nested payment layout that lacks some of them
    // still takes the row.
    SetIfPresent(PayCDS, "ProfileType_LinkCode", ProfileType.isEmpty() ? QVariant() : QVariant(ProfileType));
    SetIfPresent(PayCDS, "AppExCr", qint64(0));
    SetIfPresent(PayCDS, "Code", QVariant());
    SetIfPresent(PayCDS, "ConvRate", kConvRateOne);
    SetIfPresent(PayCDS, "CurrencyCode", QVariant());
    SetIfPresent(PayCDS, "DateCleared", QVariant());
    // Equal to the amount, in line with the fixed rate set above.
    SetIfPresent(PayCDS, "EquivAmount", Amount);
    SetIfPresent(PayCDS, "CCDataMasked", QStringLiteral("N"));
    SetIfPresent(PayCDS, "CKCCNo", CCCkNo.isEmpty() ? QVariant() : QVariant(CCCkNo));
    PayCDS.Post();
    return key;
}

void TDMLocalPayment::InsertPayDtl(qint64 PaymentNo, qint64 InvoiceNo, qint64 BookingNo, qint64 Amount,
                                   const QString &ProfileType)
{
    // m_payDtl has to be bound already, by LoadPayment or by the InsertPay that opened the
    // dataset.
    InsertPayDtl(*m_payDtl, PaymentNo, InvoiceNo, BookingNo, Amount, ProfileType);
}

void TDMLocalPayment::InsertPayDtl(TClientDataSet &PayDtlCDS, qint64 PaymentNo, qint64 InvoiceNo, qint64 BookingNo,
                                   qint64 Amount, const QString &)
{
    PayDtlCDS.Append();
    F(PayDtlCDS, "Payment_LinkNo")->SetAsLargeInt(PaymentNo);
    F(PayDtlCDS, "Invoice_LinkNo")->SetAsLargeInt(InvoiceNo);
    // -1 stores null, which makes the detail apply to the invoice as a whole.
    if (BookingNo == -1)
        F(PayDtlCDS, "Booking_LinkNo")->Clear();
    else
        F(PayDtlCDS, "Booking_LinkNo")->SetAsLargeInt(BookingNo);
    F(PayDtlCDS, "Amount")->SetAsLargeInt(Amount);
    PayDtlCDS.Post();
}

qint64 TDMLocalPayment::InsertJE(int JEType, const QDate &CreateDate, const QString &Remarks, bool PostByBranch,
                                 qint64, qint64)
{
    // One entry module serves the whole batch, created at the first entry. The two unnamed numbers
    // are not used.
    if (!m_dmJE)
        m_dmJE = Create<TDMLocalJE>(&DMAppServerClient());
    // The entry's own links stay empty: the payment points to it.
    const qint64 jeNo = m_dmJE->InsertJE(*m_je, JEType, CreateDate, Remarks, PostByBranch, 0, 0);
    TClientDataSet &pay = *GetMainQueryDataset();
    // Writes to the current payment, so call this right after the InsertPay it belongs to, before
    // another payment becomes current.
    pay.Edit();
    F(pay, "JERecord_LinkNo")->SetAsLargeInt(jeNo);
    pay.Post();
    return jeNo;
}

void TDMLocalPayment::InsertJEDtl(qint64 JENo, qint32 GL_No, qint32 BranchNo, qint64 DebitAmt, qint64 CreditAmt)
{
    // The module exists once InsertJE has run, so null shows that the lines have no entry to
    // belong to.
    if (!m_dmJE)
        throw Exception(QStringLiteral("Journal Entry Lines Need A Journal Entry First."));
    m_dmJE->InsertJEDtl(*m_jeDtl, JENo, GL_No, BranchNo, DebitAmt, CreditAmt);
}

void TDMLocalPayment::CommitTransaction()
{
    try {
        // Pending edits are finished from the inside out, lines before entry and details before
        // payment, so they are part of the changes counted below. Views that were not bound are
        // closed and skipped.
        for (TClientDataSet *ds : {m_jeDtl.get(), m_je.get(), m_payDtl.get()})
            if (ds->Active())
                ds->CheckBrowseMode();
        TClientDataSet &pay = *GetMainQueryDataset();
        if (pay.Active()) {
            pay.CheckBrowseMode();
            // A batch without changes makes no server call and still ends normally.
            if (pay.ChangeCount() > 0)
                ApplyUpdates(kFormName);
        }
    } catch (...) {
        // Rolling back first leaves the dataset closed for the next batch, and the rethrow lets
        // the caller see the original error.
        RollbackTransaction();
        throw;
    }
    m_inTrans = false;
}

void TDMLocalPayment::RollbackTransaction()
{
    // The views are released before the dataset they point into closes. Closing drops all local
    // rows, including those kept from earlier committed batches, and the next StartTransaction
    // prepares the query again. Nothing is undone on the server from here.
    UnbindDetails();
    GetMainQueryDataset()->Close();
    m_inTrans = false;
}
