#include "payments/client/TDMLocalPayment.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalPayment)

namespace
{
TField *F(TDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QString::fromLatin1(Name));
}
void SetTextOrNull(TField *Field, const QString &Value)
{
    if (Value.isEmpty())
        Field->Clear();
    else
        Field->SetAsString(Value);
}
// Columns a payment layout may not carry: set where it has them.
void SetIfPresent(TDataSet &Ds, const char *Name, const QVariant &Value)
{
    if (TField *f = Ds.FindField(QString::fromLatin1(Name)))
        f->SetValue(Value);
}

constexpr int kPayMethodCheck = 2;
constexpr qint32 kConvRateOne = 10000;
} // namespace

TDMLocalPayment::TDMLocalPayment(TDMAppServerClient *ParamDMAppServerClient)
    : TDMBaseLocalDSEditProvider(ParamDMAppServerClient)
{
}

qint64 TDMLocalPayment::InsertPay(TClientDataSet &PayCDS, int PayType, qint64 Amount, qint32 BankNo,
                                  const QDate &PayDate, int PayMethod, qint64 ProfileNo, const QString &Remarks,
                                  const QString &CCCkNo, const QString &SubmitTo, const QString &ProfileType,
                                  const QString &PayGroup, qint32 BranchNo)
{
    qint64 checkNo = 0;
    if (PayMethod == kPayMethodCheck) {
        bool ok = false;
        checkNo = CCCkNo.trimmed().toLongLong(&ok);
        if (!ok)
            throw Exception(QStringLiteral("Invalid Check Number: %1").arg(CCCkNo));
    }
    if (!PayCDS.Active())
        PayCDS.Open();
    const qint64 key = RecNoIndex();
    PayCDS.Append();
    F(PayCDS, "PaymentNo")->SetAsLargeInt(key);
    F(PayCDS, "PayType_LinkNo")->SetAsInteger(PayType);
    F(PayCDS, "Amount")->SetAsLargeInt(Amount);
    F(PayCDS, "Bank_LinkNo")->SetAsInteger(BankNo);
    if (PayDate.isValid())
        F(PayCDS, "PaymentDate")->SetAsDateTime(QDateTime(PayDate, QTime(0, 0)));
    F(PayCDS, "PayMethod_LinkNo")->SetAsInteger(PayMethod);
    F(PayCDS, "Profile_LinkNo")->SetAsLargeInt(ProfileNo);
    F(PayCDS, "Remarks")->SetAsString(Remarks);
    SetTextOrNull(F(PayCDS, "SubmitTo_LinkCode"), SubmitTo);
    SetTextOrNull(F(PayCDS, "PaymentGroup"), PayGroup);
    if (BranchNo == -1)
        F(PayCDS, "Branch_LinkNo")->Clear();
    else
        F(PayCDS, "Branch_LinkNo")->SetAsInteger(BranchNo);
    if (PayMethod == kPayMethodCheck)
        F(PayCDS, "CheckNo")->SetAsLargeInt(checkNo);
    SetIfPresent(PayCDS, "ProfileType_LinkCode", ProfileType.isEmpty() ? QVariant() : QVariant(ProfileType));
    SetIfPresent(PayCDS, "AppExCr", qint64(0));
    SetIfPresent(PayCDS, "ConvRate", kConvRateOne);
    SetIfPresent(PayCDS, "EquivAmount", Amount);
    SetIfPresent(PayCDS, "CCDataMasked", QStringLiteral("N"));
    SetIfPresent(PayCDS, "CkCCNo", CCCkNo);
    PayCDS.Post();
    return key;
}

void TDMLocalPayment::InsertPayDtl(TClientDataSet &PayDtlCDS, qint64 PaymentNo, qint64 InvoiceNo, qint64 BookingNo,
                                   qint64 Amount, const QString &ProfileType)
{
    PayDtlCDS.Append();
    SetIfPresent(PayDtlCDS, "PayDtlNo", RecNoIndex());
    F(PayDtlCDS, "Payment_LinkNo")->SetAsLargeInt(PaymentNo);
    F(PayDtlCDS, "Invoice_LinkNo")->SetAsLargeInt(InvoiceNo);
    if (BookingNo == -1)
        F(PayDtlCDS, "Booking_LinkNo")->Clear();
    else
        F(PayDtlCDS, "Booking_LinkNo")->SetAsLargeInt(BookingNo);
    F(PayDtlCDS, "Amount")->SetAsLargeInt(Amount);
    F(PayDtlCDS, "ProfileType_LinkCode")->SetAsString(ProfileType);
    PayDtlCDS.Post();
}
