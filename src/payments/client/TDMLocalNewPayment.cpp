/*
 * Holds a payment in the main dataset and shows its nested rows through five detail views, bound
 * after a load and released before the rows behind them change. Loading, starting and copying work
 * on the main dataset, while the payment and detail inserts write to a dataset the caller passes.
 * InsertJE writes a journal entry, then stores its number in the current payment, and the entry's
 * lines come after it. Checks and voids call an in-process server module directly or else go over
 * the channel.
 */
#include "payments/client/TDMLocalNewPayment.h"

#include "foundation/dataset/VESKOClientDataSet.h"
#include "foundation/datasetjson/TransportValues.h"
#include "framework/client/ClientModuleRegistration.h"
#include "ledger/client/TDMLocalNewJE.h"
#include "framework/server/TdmBaseDataSnap.h"
#include "payments/server/TdmServerNewPaymentMethods.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/FieldByLiteral.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalNewPayment)

namespace
{
TField *F(TDataSet &Ds, const char *Name)
{
    return FieldByLiteral(Ds, Name);
}

// Empty text is stored as null, so optional codes do not end up as blank strings.
void SetTextOrNull(TField *Field, const QString &Value)
{
    if (Value.isEmpty())
        Field->Clear();
    else
        Field->SetAsString(Value);
}

// Gives null when the module is not an in-process payment server, which sends the callers to the
// channel.
TdmServerNewPaymentMethods *Server(TdmBaseDataSnap *Module)
{
    return dynamic_cast<TdmServerNewPaymentMethods *>(Module);
}

constexpr int PayMethodCheck = 2;
// Written to convRate together with an equivAmount equal to the amount itself.
constexpr qint32 ConvRateOne = 10000;
} // namespace

TDMLocalNewPayment::TDMLocalNewPayment(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseUpdateDataset(ParamDMAppServerClient), m_payDtl(std::make_unique<TVESKOClientDataSet>()),
      m_depositDtl(std::make_unique<TVESKOClientDataSet>()), m_attachments(std::make_unique<TVESKOClientDataSet>()),
      m_je(std::make_unique<TVESKOClientDataSet>()), m_jeDtl(std::make_unique<TVESKOClientDataSet>())
{
}

TDMLocalNewPayment::~TDMLocalNewPayment()
{
    // The views are released while the main dataset, held by the base class, still exists.
    UnbindDetails();
}

void TDMLocalNewPayment::UnbindDetails()
{
    // Innermost first: the entry lines hang on a field of m_je, so they let go before m_je does.
    for (TClientDataSet *ds : {m_jeDtl.get(), m_je.get(), m_attachments.get(), m_depositDtl.get(), m_payDtl.get()})
        ds->SetDataSetField(nullptr);
}

void TDMLocalNewPayment::BindDetails(TClientDataSet &Payments)
{
    // Old bindings go first, because the views may still point into another dataset, such as the
    // last one given to InsertPay.
    UnbindDetails();
    m_payDtl->SetDataSetField(static_cast<TDataSetField *>(F(Payments, "payDtl")));
    m_depositDtl->SetDataSetField(static_cast<TDataSetField *>(F(Payments, "depositDtl")));
    m_attachments->SetDataSetField(static_cast<TDataSetField *>(F(Payments, "attachment")));
    m_je->SetDataSetField(static_cast<TDataSetField *>(F(Payments, "JE")));
    // The lines are nested in the entry, not in the payment, so m_je has to be bound before its
    // JEDtl field can be found.
    m_jeDtl->SetDataSetField(static_cast<TDataSetField *>(F(*m_je, "JEDtl")));
}

void TDMLocalNewPayment::RunQuery()
{
    // The views are not bound again here; LoadPayment does that once its load has finished, so a
    // caller that runs the query directly is left with unbound views.
    UnbindDetails();
    TDMLocalBaseUpdateDataset::RunQuery();
}

qint64 TDMLocalNewPayment::LoadPayment(qint64 RecNo, bool LogView)
{
    const qint64 result = LoadRecord(RecNo, QStringLiteral("recNo"), LogView);
    BindDetails(*MainQueryDataset());
    return result;
}

qint64 TDMLocalNewPayment::NewPayment()
{
    // Record number -2 requests a new row; the returned number is provisional and is written as
    // the payment's key.
    const qint64 key = LoadPayment(-2, false);
    TClientDataSet &pay = *MainQueryDataset();
    F(pay, "paymentNo")->SetAsLargeInt(key);
    F(pay, "payType_LinkNo")->SetAsInteger(1);
    F(pay, "payMethod_LinkNo")->SetAsInteger(1);
    return key;
}

void TDMLocalNewPayment::CopyPayment(qint64 RecNo, bool IsReapply)
{
    CopyRecord(RecNo, QStringLiteral("recNo"));
    TClientDataSet &source = CopyDataset();
    TClientDataSet &pay = *MainQueryDataset();
    // A payment just started is already in insert state and must stay there; a posted row has to
    // be reopened before its fields can be set.
    if (pay.State() != dsInsert && pay.State() != dsEdit)
        pay.Edit();
    auto copy = [&](const char *name) { F(pay, name)->SetValue(F(source, name)->Value()); };
    copy("payType_LinkNo");
    copy("bank_LinkNo");
    // When the source has no branch, the branch already in the new payment is kept instead of
    // being overwritten with null.
    if (!F(source, "branch_LinkNo")->IsNull())
        copy("branch_LinkNo");
    for (const char *name : {"amount", "convRate", "equivAmount", "payMethod_LinkNo", "profileType_LinkCode",
                             "profile_LinkNo", "remarks", "paymentGroup", "payeeName", "payeeAddr", "ckCCNoDecrypt",
                             "ckCCNo"})
        copy(name);
    // Without reapply, the payment keeps whatever date it already had.
    if (IsReapply)
        copy("paymentDate");
}

qint64 TDMLocalNewPayment::InsertPay(TClientDataSet &PayCDS, int PayType, qint64 Amount, qint32 BankNo,
                                     const QDate &PayDate, int PayMethod, qint64 ProfileNo, const QString &Remarks,
                                     const QString &CCCkNo, const QString &SubmitTo, const QString &ProfileType,
                                     const QString &PayGroup, qint32 BranchNo)
{
    // A cheque number that is not a whole number is refused before any row
    // is started, so the caller's dataset is left as it was.
    qint64 checkNo = 0;
    // With method 2, " 1024 " gives checkNo 1024 while ckCCNo keeps the text as passed, and "12A"
    // raises. With another method "12A" is accepted and checkNo stays null. Empty text is no error
    // for either.
    const bool isCheck = PayMethod == PayMethodCheck && !CCCkNo.isEmpty();
    if (isCheck) {
        bool ok = false;
        checkNo = CCCkNo.trimmed().toLongLong(&ok);
        if (!ok)
            throw Exception(QStringLiteral("'%1' is not a valid check number.").arg(CCCkNo));
    }
    const qint64 number = RecNoIndex();
    // An open dataset keeps its present bindings, so a caller that wants the detail views on it
    // must have bound them already.
    if (!PayCDS.Active()) {
        PayCDS.Open();
        BindDetails(PayCDS);
    }
    PayCDS.Insert();
    F(PayCDS, "paymentNo")->SetAsLargeInt(number);
    F(PayCDS, "payType_LinkNo")->SetAsInteger(PayType);
    F(PayCDS, "amount")->SetAsCurrency(Amount);
    F(PayCDS, "appExCr")->SetAsCurrency(0);
    F(PayCDS, "bank_LinkNo")->SetAsInteger(BankNo);
    F(PayCDS, "code")->SetAsString(QString());
    F(PayCDS, "convRate")->SetAsInteger(ConvRateOne);
    F(PayCDS, "currencyCode")->SetAsString(QString());
    F(PayCDS, "paymentDate")->SetAsDate(PayDate);
    F(PayCDS, "dateCleared")->Clear();
    F(PayCDS, "equivAmount")->SetAsCurrency(Amount);
    F(PayCDS, "payMethod_LinkNo")->SetAsInteger(PayMethod);
    F(PayCDS, "profile_LinkNo")->SetAsLargeInt(ProfileNo);
    F(PayCDS, "CCDataMasked")->SetAsString(QStringLiteral("N"));
    F(PayCDS, "remarks")->SetAsString(Remarks);
    if (CCCkNo.isEmpty()) {
        F(PayCDS, "ckCCNo")->Clear();
        F(PayCDS, "checkNo")->Clear();
    } else {
        F(PayCDS, "ckCCNo")->SetAsString(CCCkNo);
        if (isCheck)
            F(PayCDS, "checkNo")->SetAsLargeInt(checkNo);
        else
            F(PayCDS, "checkNo")->Clear();
    }
    SetTextOrNull(F(PayCDS, "submitTo_LinkCode"), SubmitTo);
    SetTextOrNull(F(PayCDS, "paymentGroup"), PayGroup);
    // -1 stands for no branch and becomes null; other values, 0 included, are stored as given.
    if (BranchNo == -1)
        F(PayCDS, "branch_LinkNo")->Clear();
    else
        F(PayCDS, "branch_LinkNo")->SetAsInteger(BranchNo);
    F(PayCDS, "profileType_LinkCode")->SetAsString(ProfileType);
    PayCDS.Post();
    // The key is what the caller passes to InsertPayDtl as PaymentNo to tie details to this
    // payment.
    return number;
}

void TDMLocalNewPayment::InsertPayDtl(TClientDataSet &PayDtlCDS, qint64 PaymentNo, qint64 InvoiceNo,
                                      qint64 BookingNo, qint64 Amount, const QString &)
{
    // Nothing checks here that the payment or invoice exists. The profile type is accepted for the
    // shared interface but not stored.
    PayDtlCDS.Insert();
    F(PayDtlCDS, "payment_LinkNo")->SetAsLargeInt(PaymentNo);
    F(PayDtlCDS, "invoice_LinkNo")->SetAsLargeInt(InvoiceNo);
    if (BookingNo == -1)
        F(PayDtlCDS, "booking_LinkNo")->Clear();
    else
        F(PayDtlCDS, "booking_LinkNo")->SetAsLargeInt(BookingNo);
    F(PayDtlCDS, "amount")->SetAsCurrency(Amount);
    PayDtlCDS.Post();
}

qint64 TDMLocalNewPayment::InsertJE(int JEType, const QDate &CreateDate, const QString &Remarks, bool PostByBranch,
                                    qint64, qint64)
{
    // Created on first use and kept, so later entries and their lines go through the same module.
    // The two unnamed link numbers are ignored.
    if (!m_dmJE)
        m_dmJE = Create<TDMLocalNewJE>(&DMAppServerClient());
    // The payment points to its entry; the entry's own links stay empty.
    const qint64 jeNo = m_dmJE->InsertJE(*m_je, JEType, CreateDate, Remarks, PostByBranch, 0, 0);
    TClientDataSet &pay = *MainQueryDataset();
    // The link lands in the current row of the main dataset, so the payment that owns the entry
    // must be current. The row is posted at once.
    pay.Edit();
    F(pay, "JERecord_LinkNo")->SetAsLargeInt(jeNo);
    pay.Post();
    return jeNo;
}

void TDMLocalNewPayment::InsertJEDtl(qint64 JENo, qint32 GL_No, qint32 BranchNo, qint64 DebitAmt, qint64 CreditAmt)
{
    // InsertJE is the one place that creates the module, so null means no entry was started.
    if (!m_dmJE)
        throw Exception(QStringLiteral("Journal Entry Lines Need A Journal Entry First."));
    m_dmJE->InsertJEDtl(*m_jeDtl, JENo, GL_No, BranchNo, DebitAmt, CreditAmt);
}

bool TDMLocalNewPayment::CheckDupeInvoiceRef(qint64 PaymentNo, qint64 ProfileNo, const QString &InvoiceRef)
{
    return CallServer(QStringLiteral("TdmLocalPayment.CheckDupeInvoiceRef"), [&] {
        if (auto *server = Server(LocalAppServer()))
            return server->CheckDupeInvoiceRef(PaymentNo, InvoiceRef, ProfileNo);
        return TransportValues::ToBoolean(Channel().Call(
            QStringLiteral("CheckDupeInvoiceRef"),
            TTransportValues{TransportValues::FromInt64(PaymentNo), TransportValues::FromText(InvoiceRef),
                             TransportValues::FromInt64(ProfileNo)}));
    });
}

bool TDMLocalNewPayment::FindCheckNo(qint32 BankNo, qint32 CheckNo)
{
    return CallServer(QStringLiteral("TdmLocalPayment.FindCheckNo"), [&] {
        if (auto *server = Server(LocalAppServer()))
            return server->FindCheckNo(BankNo, CheckNo);
        return TransportValues::ToBoolean(
            Channel().Call(QStringLiteral("FindCheckNo"),
                           TTransportValues{TransportValues::FromInt32(BankNo), TransportValues::FromInt32(CheckNo)}));
    });
}

bool TDMLocalNewPayment::VoidPayment(qint64 PaymentNo, bool TrackVoid)
{
    // A void changes data, so unlike the checks it is sent with a once key that lets a repeat be
    // recognised.
    return CallServerOnce(QStringLiteral("TDMLocalPayment.VoidPayment"), [&](const QString &onceKey) {
        if (auto *server = Server(LocalAppServer()))
            return server->VoidPayment(PaymentNo, TrackVoid);
        return TransportValues::ToBoolean(Channel().Call(
            QStringLiteral("VoidPayment"),
            TTransportValues{TransportValues::FromInt64(PaymentNo), TransportValues::FromBoolean(TrackVoid)},
            onceKey));
    });
}

bool TDMLocalNewPayment::CheckVoidPayment(qint64 PaymentNo, QString &Msg)
{
    return CallServer(QStringLiteral("TDMLocalPayment.CheckVoidPayment"), [&] {
        if (auto *server = Server(LocalAppServer()))
            return server->CheckVoidPayment(PaymentNo, Msg);
        // The arguments need a named list because the channel writes the reply text back into it.
        // Msg is at index 1, so a change in argument order must also change the read below.
        TTransportValues args{TransportValues::FromInt64(PaymentNo), TransportValues::FromText(Msg)};
        const bool result = TransportValues::ToBoolean(Channel().Call(QStringLiteral("CheckVoidPayment"), args));
        Msg = TransportValues::ToText(args[1]);
        return result;
    });
}
