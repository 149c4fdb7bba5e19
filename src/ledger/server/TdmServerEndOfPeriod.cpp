#include "ledger/server/TdmServerEndOfPeriod.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/money/MoneyMath.h"
#include "foundation/system/GlobalConsts.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

#include <vector>

VESKO_REGISTER_SERVER_MODULE(TdmServerEndOfPeriod)

namespace {

constexpr int AllowBranchSettingNo = 29;
constexpr int CountryVersionSettingNo = 39;
constexpr int EOPRefSettingNo = 1029;
constexpr int SupplierCCEOPSettingNo = 1046;

// Names of the miscellaneous accounts (setup type 7) by setup number.
const char *const MiscNames[15] = {"",
                                   "Client Balances",
                                   "Vendor Balances",
                                   "ARC/BSP Balances",
                                   "Retained Earnings",
                                   "Operating Payable",
                                   "CC Merchant",
                                   "ARC/BSP Adjustment",
                                   "GST/VAT Payable",
                                   "QST Payable",
                                   "VAT Receivable",
                                   "CC Merchant Fee",
                                   "CC Merchant Discount",
                                   "Supplier CC Receivable",
                                   "G/L Transfer"};

enum { ClientBalances = 1, VendorBalances = 2, ARCBalances = 3, CCMerchant = 6, ARCAdjustment = 7, GSTPayable = 8,
       QSTPayable = 9, VATReceivable = 10, SupplierCCReceivable = 13 };

QString Sum(const QString &Expr)
{
    return QStringLiteral("cast(sum(%1) as bigint)").arg(Expr);
}

// Sums the database makes of the booking's amounts.
const QString TF = QStringLiteral("coalesce(B.TotalFare,0)");
const QString NS = QStringLiteral("(coalesce(B.TotalFare,0)-coalesce(B.CommAmt,0)-coalesce(B.GSTAmt,0)-coalesce(B.QSTAmt,0))");
const QString CG = QStringLiteral("coalesce(B.ClientGSTAmt,0)");
const QString PDAmt = QStringLiteral("coalesce(PD.Amount,0)");

// The period: invoices by issue date, payments by payment date; every
// statement is the session agency's.
const QString InvoicePeriod = QStringLiteral("I.Agency_LinkNo=:AgencyNo and I.IssueDate between :Date1 and :Date2");
const QString PaymentPeriod = QStringLiteral("P.Agency_LinkNo=:AgencyNo and P.PaymentDate>=:PFrom and P.PaymentDate<:PTo");
const QString NotVoidInvoice = QStringLiteral("coalesce(I.PayStatus_LinkCode,' ')<>'V'");
const QString NotVoidBooking = QStringLiteral("coalesce(B.ClientPayStatus_LinkCode,' ')<>'V'");
const QString BranchJoin =
    QStringLiteral(" Left Join Branch BR On BR.BranchNo=I.Branch_LinkNo and BR.Agency_LinkNo=I.Agency_LinkNo ");
// Pay details with their payment and booking, the invoice through the pay
// detail or through the booking.
const QString PayDtlFrom = QStringLiteral(" From PayDtl PD Join Payment P On P.PaymentNo=PD.Payment_LinkNo "
                                          "Left Join Booking B On B.BookingNo=PD.Booking_LinkNo ");
const QString PDInvoice = QStringLiteral(" Left Join Invoice I On I.InvoiceNo=PD.Invoice_LinkNo ") + BranchJoin;
const QString BookingInvoice = QStringLiteral(" Left Join Invoice I On I.InvoiceNo=B.Invoice_LinkNo ") + BranchJoin;
// Invoices with their bookings.
const QString InvoiceFrom =
    QStringLiteral(" From Invoice I Join Booking B On B.Invoice_LinkNo=I.InvoiceNo ") + BranchJoin;

// The setup row of a type for the booking's travel type or the payment's bank.
QString TravelSetup(const QString &Alias, const QString &Types)
{
    return QStringLiteral(" Left Join GLSetup %1 On %1.Agency_LinkNo=:AgencyNo and %1.GLSetupType_LinkNo in (%2) "
                          "and %1.SetupNumber=B.TravelType_LinkNo ")
        .arg(Alias, Types);
}
QString BankSetup(const QString &Alias, int Type, bool Inner = false)
{
    return QStringLiteral(" %3 Join GLSetup %1 On %1.Agency_LinkNo=:AgencyNo and %1.GLSetupType_LinkNo=%2 "
                          "and %1.SetupNumber=P.Bank_LinkNo ")
        .arg(Alias)
        .arg(Type)
        .arg(Inner ? QStringLiteral("Inner") : QStringLiteral("Left"));
}

qint64 Cents(TDataSet &Q, const char *Name)
{
    TField *f = Q.FieldByName(QLatin1String(Name));
    return f->IsNull() ? 0 : f->AsLargeInt();
}
QVariant Branch(TDataSet &Q)
{
    TField *f = Q.FieldByName(QStringLiteral("GLBranch"));
    return f->IsNull() ? QVariant() : QVariant(f->AsInteger());
}
// The translated word for the sales tax; a process that loaded no
// translation (the application server) uses the default.
QString SalesTaxWord()
{
    return GlobalConsts::StrGSTVAT.isEmpty() ? QStringLiteral("GST") : GlobalConsts::StrGSTVAT;
}
QString Text(TDataSet &Q, const char *Name)
{
    return Q.FieldByName(QLatin1String(Name))->AsString().trimmed();
}

} // namespace

struct TdmServerEndOfPeriod::TRun
{
    TClientDataSet *Out = nullptr;
    QDate FromDate, ToDate;
    qint32 Misc[15]{};
    int EOPRef = 0;
    bool Defer = false;
    int AllowBranch = 0;
    int Country = 0;

    bool Multi() const { return AllowBranch == 3; }
    bool VatCountry() const { return Country == 4 || Country == 6 || Country == 7 || Country == 8; }

    void Line(qint64 GLNo, const QVariant &BranchNo, const QString &Remarks, qint64 Debit, qint64 Credit)
    {
        if (Debit == 0 && Credit == 0)
            return;
        QVariant branch = BranchNo;
        if (AllowBranch == 0 || AllowBranch == 2 || (branch.isValid() && branch.toInt() == -1))
            branch = QVariant();
        if (Credit < 0) {
            Debit = -Credit;
            Credit = 0;
        } else if (Debit < 0) {
            Credit = -Debit;
            Debit = 0;
        }
        TClientDataSet &o = *Out;
        o.Append();
        if (branch.isValid())
            o.FieldByName(QStringLiteral("Branch_LinkNo"))->SetAsInteger(branch.toInt());
        o.FieldByName(QStringLiteral("GL_LinkNo"))->SetAsInteger(qint32(GLNo));
        o.FieldByName(QStringLiteral("CreditAmount"))->SetAsLargeInt(Credit);
        o.FieldByName(QStringLiteral("DebitAmount"))->SetAsLargeInt(Debit);
        o.FieldByName(QStringLiteral("Remarks"))->SetAsString(Remarks);
        o.FieldByName(QStringLiteral("JEDtlGroup"))->SetAsString(QString());
        o.Post();
    }
    void Setup(int No, const QVariant &BranchNo, const QString &Remarks, qint64 Debit, qint64 Credit)
    {
        if (Debit == 0 && Credit == 0)
            return;
        if (Misc[No] == 0)
            throw Exception(QStringLiteral("G/L Account Not Configured: ") + QLatin1String(MiscNames[No]));
        Line(Misc[No], BranchNo, Remarks, Debit, Credit);
    }
};

TdmServerEndOfPeriod::TdmServerEndOfPeriod() = default;

TdmServerEndOfPeriod::~TdmServerEndOfPeriod()
{
    if (!m_dateMoved || !HasDatabaseDM())
        return;
    try {
        ResetDate();
    } catch (const std::exception &e) {
        LogMessage(QStringLiteral("TdmServerEndOfPeriod: end-of-period date not put back: ") +
                       QString::fromUtf8(e.what()),
                   2);
    }
}

void TdmServerEndOfPeriod::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    FieldDefs.Add(QStringLiteral("Branch_LinkNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("GL_LinkNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("CreditAmount"), ftLargeint);
    FieldDefs.Add(QStringLiteral("DebitAmount"), ftLargeint);
    FieldDefs.Add(QStringLiteral("Remarks"), ftString, 80);
    FieldDefs.Add(QStringLiteral("JEDtlGroup"), ftString, 128);
}

void TdmServerEndOfPeriod::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftDateTime, QStringLiteral("FromDate"));
    Params.CreateParam(ftDateTime, QStringLiteral("ToDate"));
    Params.CreateParam(ftBoolean, QStringLiteral("PseudoEOP"));
}

void TdmServerEndOfPeriod::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    TRun run;
    run.Out = &DataSet;
    TBaseDatabaseDataModule &dm = DatabaseDM();
    const QString action = QStringLiteral("EndOfPeriod");
    // One picture of the database for every step: a payment saved meanwhile
    // is wholly in or wholly out.
    StartDBTransaction(action, TSqlIsolation::Snapshot);
    try {
        m_query.SetSQL(QStringLiteral("select SetupNumber, GL_LinkNo from GLSetup where GLSetupType_LinkNo=7 and "
                                      "Agency_LinkNo=:AgencyNo"));
        SetAgencyParam(m_query);
        OpenQuery(m_query, false);
        for (TQueryResultDataSet &q = *m_query.Rows(); !q.Eof(); q.Next()) {
            const int no = q.FieldByName(QStringLiteral("SetupNumber"))->AsInteger();
            if (no >= 1 && no <= 14)
                run.Misc[no] = q.FieldByName(QStringLiteral("GL_LinkNo"))->IsNull()
                                   ? 0
                                   : q.FieldByName(QStringLiteral("GL_LinkNo"))->AsInteger();
        }
        m_query.Close();
        const QString eopRef = dm.GetGlobalSetting(EOPRefSettingNo).trimmed();
        bool ok = true;
        run.EOPRef = eopRef.isEmpty() ? 0 : eopRef.toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(eopRef));
        run.Defer = dm.GetGlobalSetting(SupplierCCEOPSettingNo) == QLatin1String("1");
        run.AllowBranch = dm.GetGlobalSetting(AllowBranchSettingNo).trimmed().toInt();
        run.Country = dm.GetGlobalSetting(CountryVersionSettingNo).trimmed().toInt();
        run.FromDate = GetParamAsDateTime(QStringLiteral("FromDate")).date();
        run.ToDate = GetParamAsDateTime(QStringLiteral("ToDate")).date();
        Generate(run);
    } catch (...) {
        m_query.Close();
        try {
            RollbackDBTransaction(action);
        } catch (...) {
        }
        throw;
    }
    m_query.Close();
    RollbackDBTransaction(action);
}

void TdmServerEndOfPeriod::Generate(TRun &Run)
{
    CheckEquivAmounts(Run);
    using TStep = void (TdmServerEndOfPeriod::*)(TRun &);
    const TStep steps[] = {&TdmServerEndOfPeriod::Step1, &TdmServerEndOfPeriod::Step2, &TdmServerEndOfPeriod::Step3,
                           &TdmServerEndOfPeriod::Step4, &TdmServerEndOfPeriod::Step5, &TdmServerEndOfPeriod::Step6,
                           &TdmServerEndOfPeriod::Step7, &TdmServerEndOfPeriod::Step8};
    int n = 0;
    for (TStep s : steps) {
        (this->*s)(Run);
        if (AfterStep)
            AfterStep(++n);
    }
    if (Run.Country >= 2 && Run.Country <= 8)
        Step9(Run);
    if (Run.VatCountry())
        Step9A(Run);
}

TQueryResultDataSet &TdmServerEndOfPeriod::Open(TRun &Run, const QString &Title, const QString &Sql)
{
    m_query.Close();
    m_query.SetSQL(ExpandMacros(Sql));
    const QVariantMap values{{QStringLiteral("Date1"), Run.FromDate},
                             {QStringLiteral("Date2"), Run.ToDate},
                             {QStringLiteral("PFrom"), QDateTime(Run.FromDate, QTime(0, 0))},
                             {QStringLiteral("PTo"), QDateTime(Run.ToDate.addDays(1), QTime(0, 0))}};
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (m_query.HasParam(it.key()))
            m_query.SetParam(it.key(), it.value());
    SetAgencyParam(m_query);
    if (StatementOpened)
        StatementOpened(m_query.SQL(), m_query.Values());
    LogQueryStart(m_query, Title);
    LogQueryParams(m_query);
    OpenQuery(m_query, true);
    LogQueryExecutionTime(m_query);
    return *m_query.Rows();
}

// A conversion by a payment whose equivalent amount is 0 would divide by
// zero: the run stops and names the payment.
void TdmServerEndOfPeriod::CheckEquivAmounts(TRun &Run)
{
    TQueryResultDataSet &q = Open(Run, QStringLiteral("EquivAmountCheck"),
                                  QStringLiteral("select P.PaymentNo from Payment P where ") + PaymentPeriod +
                                      QStringLiteral(" and coalesce(P.EquivAmount,0)=0 and coalesce(P.Amount,0)<>0 "
                                                     "order by P.PaymentNo"));
    if (!q.Eof())
        throw Exception(QStringLiteral("Payment %1 has an amount but no equivalent amount. Correct the payment "
                                       "before running the End Of Period.")
                            .arg(q.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt()));
    m_query.Close();
}

// Consecutive rows of one bank and branch make a run: the converted and the
// equivalent amounts are summed truncated and booked at the run's end.
namespace {
struct TConvRun
{
    QVariant Branch;
    qint64 BankGL = 0, ConvGL = 0, C = 0, B = 0;
};
std::vector<TConvRun> ConvRuns(TDataSet &Q)
{
    std::vector<TConvRun> runs;
    QVariant bank, branch;
    for (; !Q.Eof(); Q.Next()) {
        const QVariant rowBank = Q.FieldByName(QStringLiteral("Bank_LinkNo"))->Value();
        const QVariant rowBranch = Branch(Q);
        if (runs.empty() || rowBank != bank || rowBranch != branch) {
            runs.push_back({rowBranch});
            bank = rowBank;
            branch = rowBranch;
        }
        TConvRun &r = runs.back();
        r.BankGL = Cents(Q, "BankGL");
        r.ConvGL = Cents(Q, "ConvBankGL");
        const qint64 pd = Cents(Q, "PDSum");
        const qint64 amount = Cents(Q, "Amount");
        const qint64 equiv = Cents(Q, "EquivAmount");
        r.C += Money::MulDiv(pd, amount, equiv, TMoneyRounding::TowardZero);
        r.B += Money::MulDiv(pd, equiv, equiv, TMoneyRounding::TowardZero);
    }
    return runs;
}
} // namespace

void TdmServerEndOfPeriod::Step1(TRun &Run)
{
    const QString quorvelPay = QStringLiteral("P.SubmitTo_LinkCode in ('C','V') and P.PayMethod_LinkNo not in (3,4) "
                                              "and B.SubmitTo_LinkCode='C'");
    if (Run.EOPRef == 1) {
        TQueryResultDataSet &q = Open(
            Run, QStringLiteral("End1AQuery"),
            QStringLiteral("select B.TravelType_LinkNo, BR.GLBranch_LinkNo GLBranch, S1.GL_LinkNo GL1, S2.GL_LinkNo GL2, ") +
                Sum(TF) + QStringLiteral(" TF, ") + Sum(NS) + QStringLiteral(" NS") + PayDtlFrom + PDInvoice +
                TravelSetup(QStringLiteral("S1"), QStringLiteral("1")) + TravelSetup(QStringLiteral("S2"), QStringLiteral("2")) +
                QStringLiteral(" where ") + PaymentPeriod + QStringLiteral(" and ") + quorvelPay +
                QStringLiteral(" group by B.TravelType_LinkNo, BR.GLBranch_LinkNo, S1.GL_LinkNo, S2.GL_LinkNo "
                               "order by 1, 2"));
        for (; !q.Eof(); q.Next()) {
            Run.Line(Cents(q, "GL1"), Branch(q), QString(), 0, Cents(q, "TF"));
            Run.Line(Cents(q, "GL2"), Branch(q), QString(), Cents(q, "NS"), 0);
        }
    } else {
        TQueryResultDataSet &q = Open(
            Run, QStringLiteral("End1CQuery"),
            QStringLiteral("select BR.GLBranch_LinkNo GLBranch, S3.GL_LinkNo GL3, ") + Sum(TF) + QStringLiteral(" TF, ") +
                Sum(NS) + QStringLiteral(" NS") + PayDtlFrom + PDInvoice +
                TravelSetup(QStringLiteral("S3"), QStringLiteral("3")) + QStringLiteral(" where ") + PaymentPeriod +
                QStringLiteral(" and ") + quorvelPay +
                QStringLiteral(" group by BR.GLBranch_LinkNo, S3.GL_LinkNo order by 1, 2"));
        for (; !q.Eof(); q.Next())
            Run.Line(Cents(q, "GL3"), Branch(q), QString(), 0, Cents(q, "TF") - Cents(q, "NS"));
    }

    // Cash of commission-tracking payments: (a) paid to the agency as
    // commission, (b) vendor payments of commission-tracking bookings.
    const QString kindA = QStringLiteral("P.SubmitTo_LinkCode='C'");
    const QString kindB = QStringLiteral("P.SubmitTo_LinkCode='V' and B.SubmitTo_LinkCode='C'");
    const QString bookingFrom = QStringLiteral(" From PayDtl PD Join Payment P On P.PaymentNo=PD.Payment_LinkNo "
                                               "Join Booking B On B.BookingNo=PD.Booking_LinkNo "
                                               "Join Invoice I On I.InvoiceNo=B.Invoice_LinkNo "
                                               "Join Branch BR On BR.BranchNo=I.Branch_LinkNo and "
                                               "BR.Agency_LinkNo=I.Agency_LinkNo ");
    auto part = [&](const QString &Kind, const QString &Cond, const QString &Setups, const QString &Select,
                    const QString &GroupBy) {
        return QStringLiteral("select ") + Select + QStringLiteral(", ") + Sum(PDAmt) + QStringLiteral(" PDSum") +
               bookingFrom + Setups + QStringLiteral(" where ") + PaymentPeriod + QStringLiteral(" and ") + Kind +
               QStringLiteral(" and ") + Cond + QStringLiteral(" group by ") + GroupBy;
    };
    if (Run.Multi()) {
        const QString cash = QStringLiteral("P.PayType_LinkNo in (1,2) and P.PayMethod_LinkNo not in (3,4,5)");
        const QString sel = QStringLiteral("P.Bank_LinkNo, S5.GL_LinkNo BankGL, BR.GLBranch_LinkNo GLBranch");
        const QString grp = QStringLiteral("P.Bank_LinkNo, S5.GL_LinkNo, BR.GLBranch_LinkNo");
        const QString s5 = BankSetup(QStringLiteral("S5"), 5, true);
        const QString same = cash + QStringLiteral(" and P.Amount=P.EquivAmount");
        TQueryResultDataSet &e = Open(Run, QStringLiteral("End1EQuery"),
                                      part(kindA, same, s5, sel, grp) + QStringLiteral(" union all ") +
                                          part(kindB, same, s5, sel, grp));
        for (; !e.Eof(); e.Next())
            Run.Line(Cents(e, "BankGL"), Branch(e), QString(), Cents(e, "PDSum"), 0);

        const QString merchant = QStringLiteral("P.PayType_LinkNo in (1,2) and P.PayMethod_LinkNo=5");
        TQueryResultDataSet &g = Open(Run, QStringLiteral("End1GQuery"),
                                      part(kindA, merchant, s5, sel, grp) + QStringLiteral(" union ") +
                                          part(kindB, merchant, s5, sel, grp));
        for (; !g.Eof(); g.Next())
            Run.Setup(CCMerchant, Branch(g), QStringLiteral("Quorvel CC Merchant"), Cents(g, "PDSum"), 0);

        const QString conv = cash + QStringLiteral(" and P.Amount<>P.EquivAmount");
        const QString convSel = QStringLiteral("P.Bank_LinkNo, BR.GLBranch_LinkNo GLBranch, S5.GL_LinkNo BankGL, "
                                               "S6.GL_LinkNo ConvBankGL, P.Amount, P.EquivAmount");
        const QString convGrp = QStringLiteral("P.Bank_LinkNo, BR.GLBranch_LinkNo, S5.GL_LinkNo, S6.GL_LinkNo, "
                                               "P.Amount, P.EquivAmount");
        const QString s56 = s5 + BankSetup(QStringLiteral("S6"), 6, true);
        Step1Runs(Run,
                  part(kindA, conv, s56, convSel, convGrp) + QStringLiteral(" union ") +
                      part(kindB, conv, s56, convSel, convGrp) + QStringLiteral(" order by 1, 2"));
    } else {
        // (a) whole payments with the bank's accounts of type 5 and 6;
        // (b) the pay details of commission-tracking bookings.
        auto bankPart = [&](const QString &Methods, bool WithConv) {
            const QString bankSetups = QStringLiteral(
                " Left Join GLSetup S On S.Agency_LinkNo=:AgencyNo and S.GLSetupType_LinkNo in (5,6) "
                "and S.SetupNumber=P.Bank_LinkNo ");
            QString a = QStringLiteral("select P.Bank_LinkNo, S.GL_LinkNo GLNo, S.GLSetupType_LinkNo SetupType, ") +
                        Sum(QStringLiteral("coalesce(P.Amount,0)")) + QStringLiteral(" AmountSum, ") +
                        Sum(QStringLiteral("coalesce(P.EquivAmount,0)")) +
                        QStringLiteral(" EquivSum From Payment P") + bankSetups + QStringLiteral(" where ") +
                        PaymentPeriod + QStringLiteral(" and P.SubmitTo_LinkCode='C' and P.PayType_LinkNo in (1,2) "
                                                       "and ") +
                        Methods + QStringLiteral(" group by P.Bank_LinkNo, S.GL_LinkNo, S.GLSetupType_LinkNo");
            QString b = QStringLiteral("select P.Bank_LinkNo, S.GL_LinkNo GLNo, S.GLSetupType_LinkNo SetupType, ") +
                        Sum(PDAmt) + QStringLiteral(" AmountSum, ") + Sum(PDAmt) +
                        QStringLiteral(" EquivSum From PayDtl PD Join Payment P On P.PaymentNo=PD.Payment_LinkNo "
                                       "Join Booking B On B.BookingNo=PD.Booking_LinkNo") +
                        bankSetups + QStringLiteral(" where ") + PaymentPeriod +
                        QStringLiteral(" and P.SubmitTo_LinkCode='V' and P.PayType_LinkNo in (1,2) and ") + Methods +
                        (WithConv ? QStringLiteral(" and P.Amount=P.EquivAmount") : QString()) +
                        QStringLiteral(" and B.SubmitTo_LinkCode='C' group by P.Bank_LinkNo, S.GL_LinkNo, "
                                       "S.GLSetupType_LinkNo");
            return a + QStringLiteral(" union all ") + b;
        };
        TQueryResultDataSet &b = Open(Run, QStringLiteral("End1BQuery"),
                                      bankPart(QStringLiteral("P.PayMethod_LinkNo not in (3,4,5)"), true));
        for (; !b.Eof(); b.Next()) {
            const int type = b.FieldByName(QStringLiteral("SetupType"))->AsInteger();
            const qint64 amount = Cents(b, "AmountSum"), equiv = Cents(b, "EquivSum");
            if (type == 5)
                Run.Line(Cents(b, "GLNo"), QVariant(), QStringLiteral("Quorvel Cash In Bank"), amount, 0);
            else if (type == 6 && amount != equiv)
                Run.Line(Cents(b, "GLNo"), QVariant(), QStringLiteral("Quorvel Foreign Currency Conv"), 0,
                         amount - equiv);
        }
        TQueryResultDataSet &f =
            Open(Run, QStringLiteral("End1FQuery"), bankPart(QStringLiteral("P.PayMethod_LinkNo=5"), false));
        for (; !f.Eof(); f.Next())
            if (f.FieldByName(QStringLiteral("SetupType"))->AsInteger() == 5)
                Run.Setup(CCMerchant, QVariant(), QString(), Cents(f, "EquivSum"), 0);

        TQueryResultDataSet &h = Open(
            Run, QStringLiteral("End1HQuery"),
            QStringLiteral("select P.PaymentNo, P.Amount, P.EquivAmount, S5.GL_LinkNo BankGLNo, S6.GL_LinkNo "
                           "CurrConvGLNo, ") +
                Sum(PDAmt) +
                QStringLiteral(" AmountTotal From PayDtl PD Join Payment P On P.PaymentNo=PD.Payment_LinkNo "
                               "Join Booking B On B.BookingNo=PD.Booking_LinkNo") +
                BankSetup(QStringLiteral("S5"), 5) + BankSetup(QStringLiteral("S6"), 6) + QStringLiteral(" where ") +
                PaymentPeriod +
                QStringLiteral(" and P.SubmitTo_LinkCode='V' and P.PayType_LinkNo in (1,2) and P.PayMethod_LinkNo "
                               "not in (3,4,5) and P.Amount<>P.EquivAmount and B.SubmitTo_LinkCode='C' "
                               "group by P.PaymentNo, P.Amount, P.EquivAmount, S5.GL_LinkNo, S6.GL_LinkNo "
                               "order by 1"));
        for (; !h.Eof(); h.Next()) {
            const qint64 total = Cents(h, "AmountTotal");
            const qint64 c = Money::MulDiv(total, Cents(h, "Amount"), Cents(h, "EquivAmount"), TMoneyRounding::HalfEven);
            Run.Line(Cents(h, "BankGLNo"), QVariant(), QStringLiteral("Quorvel Cash In Bank"), c, 0);
            Run.Line(Cents(h, "CurrConvGLNo"), QVariant(), QStringLiteral("Quorvel Foreign Currency Conv"), 0,
                     c - total);
        }
    }

    // Vendor vouchers paid by commission-tracking payments.
    TQueryResultDataSet &vv = Open(
        Run, QStringLiteral("EndVVQuery"),
        QStringLiteral("select BR.GLBranch_LinkNo GLBranch, ") + Sum(PDAmt) + QStringLiteral(" PDSum") + PayDtlFrom +
            BookingInvoice + QStringLiteral(" where ") + PaymentPeriod +
            QStringLiteral(" and P.SubmitTo_LinkCode='C' and P.PayMethod_LinkNo<>4 and B.SubmitTo_LinkCode='V' "
                           "group by BR.GLBranch_LinkNo order by 1"));
    for (; !vv.Eof(); vv.Next())
        Run.Setup(VendorBalances, Branch(vv), QStringLiteral("Quorvel Vendor Vouchers"), 0, Cents(vv, "PDSum"));
}

void TdmServerEndOfPeriod::Step1Runs(TRun &Run, const QString &Sql)
{
    const std::vector<TConvRun> runs = ConvRuns(Open(Run, QStringLiteral("End1DQuery"), Sql));
    for (size_t i = 0; i < runs.size(); ++i) {
        const TConvRun &r = runs[i];
        const bool last = i + 1 == runs.size();
        Run.Line(r.BankGL, r.Branch, QStringLiteral("Quorvel Cash In Bank"), r.C, 0);
        Run.Line(r.ConvGL, r.Branch,
                 last ? QStringLiteral("Quorvel Foreign Currency Conv") : QStringLiteral("Quorvel Foreign Currency Conv "),
                 0, r.C - r.B);
    }
}

void TdmServerEndOfPeriod::Step2(TRun &Run)
{
    const QString base = InvoicePeriod + QStringLiteral(" and ") + NotVoidInvoice + QStringLiteral(" and ") +
                         NotVoidBooking + QStringLiteral(" and coalesce(B.SubmitTo_LinkCode,' ')<>'C'");
    const QString deferKept = QStringLiteral(" and (B.SubmitTo_LinkCode='A' or (B.SubmitTo_LinkCode='S' and "
                                             "(B.ClientPaidByCC='N' or coalesce(B.CommAmt,0)=0)))");
    const QString deferred = QStringLiteral(" and B.SubmitTo_LinkCode='S' and B.ClientPaidByCC='Y' and "
                                            "coalesce(B.CommAmt,0)<>0");
    QString sql = QStringLiteral("select B.TravelType_LinkNo, BR.GLBranch_LinkNo GLBranch, S.GL_LinkNo GLNo, "
                                 "S.GLSetupType_LinkNo SetupType, ") +
                  Sum(TF) + QStringLiteral(" TF, ") + Sum(CG) + QStringLiteral(" CG") + InvoiceFrom +
                  TravelSetup(QStringLiteral("S"), QStringLiteral("1,8")) + QStringLiteral(" where ") + base +
                  (Run.Defer ? deferKept : QString()) +
                  QStringLiteral(" group by B.TravelType_LinkNo, BR.GLBranch_LinkNo, S.GL_LinkNo, S.GLSetupType_LinkNo");
    if (Run.Defer)
        sql += QStringLiteral(" having ") + Sum(TF) + QStringLiteral("<>0 or ") +
               Sum(QStringLiteral("coalesce(B.ConvTotalFare,0)")) + QStringLiteral("<>0");
    sql += QStringLiteral(" order by 1, 2, 3");
    TQueryResultDataSet &q = Open(Run, Run.Defer ? QStringLiteral("End2BQuery") : QStringLiteral("End2Query"), sql);
    for (; !q.Eof(); q.Next()) {
        const int type = q.FieldByName(QStringLiteral("SetupType"))->AsInteger();
        if (type == 1)
            Run.Line(Cents(q, "GLNo"), Branch(q), QString(), 0, Cents(q, "TF"));
        else if (type == 8 && Run.VatCountry())
            Run.Line(Cents(q, "GLNo"), Branch(q), QStringLiteral("Sales-VAT"), Cents(q, "CG"), 0);
    }

    if (Run.Defer) {
        TQueryResultDataSet &c = Open(
            Run, QStringLiteral("End2CQuery"),
            QStringLiteral("select BR.GLBranch_LinkNo GLBranch, ") + Sum(TF) + QStringLiteral(" TF") + InvoiceFrom +
                QStringLiteral(" where ") + InvoicePeriod + QStringLiteral(" and ") + NotVoidInvoice +
                QStringLiteral(" and ") + NotVoidBooking + deferred +
                QStringLiteral(" group by BR.GLBranch_LinkNo having ") + Sum(TF) + QStringLiteral("<>0 or ") +
                Sum(QStringLiteral("coalesce(B.ConvTotalFare,0)")) + QStringLiteral("<>0 order by 1"));
        qint64 total = 0;
        for (; !c.Eof(); c.Next()) {
            if (Run.Multi())
                Run.Setup(SupplierCCReceivable, Branch(c), QString(), 0, Cents(c, "TF"));
            else
                total += Cents(c, "TF");
        }
        if (!Run.Multi())
            Run.Setup(SupplierCCReceivable, 0, QString(), 0, total);
    }

    TQueryResultDataSet &a = Open(
        Run, QStringLiteral("End2AQuery"),
        QStringLiteral("select BR.GLBranch_LinkNo GLBranch, ") + Sum(TF) +
            QStringLiteral(" TF From Invoice I Left Join Booking B On B.Invoice_LinkNo=I.InvoiceNo") + BranchJoin +
            QStringLiteral(" where ") + InvoicePeriod + QStringLiteral(" and ") + NotVoidInvoice + QStringLiteral(" and ") +
            NotVoidBooking +
            QStringLiteral(" and coalesce(B.SubmitTo_LinkCode,' ')<>'C' group by BR.GLBranch_LinkNo order by 1"));
    qint64 total = 0;
    for (; !a.Eof(); a.Next()) {
        if (Run.Multi())
            Run.Setup(ClientBalances, Branch(a), QStringLiteral("Client Balances"), Cents(a, "TF"), 0);
        else
            total += Cents(a, "TF");
    }
    if (!Run.Multi())
        Run.Setup(ClientBalances, 0, QStringLiteral("Client Balances"), total, 0);
}

void TdmServerEndOfPeriod::Step3(TRun &Run)
{
    const QString costBase = InvoicePeriod + QStringLiteral(" and (coalesce(I.InvoiceType_LinkCode,' ')<>'A' or "
                                                            "B.SubmitTo_LinkCode='S') and ") +
                             NotVoidInvoice + QStringLiteral(" and ") + NotVoidBooking +
                             QStringLiteral(" and coalesce(B.SubmitTo_LinkCode,' ')<>'C'");
    const QString deferKept = QStringLiteral(" and (B.SubmitTo_LinkCode='A' or (B.SubmitTo_LinkCode='S' and "
                                             "(B.ClientPaidByCC='N' or coalesce(B.CommAmt,0)=0)))");
    const QString deferred = QStringLiteral(" and B.SubmitTo_LinkCode='S' and B.ClientPaidByCC='Y' and "
                                            "coalesce(B.CommAmt,0)<>0");
    TQueryResultDataSet &q = Open(
        Run, Run.Defer ? QStringLiteral("End3BQuery") : QStringLiteral("End3Query"),
        QStringLiteral("select B.TravelType_LinkNo, BR.GLBranch_LinkNo GLBranch, S.GL_LinkNo GLNo, "
                       "S.GLSetupType_LinkNo SetupType, ") +
            Sum(NS) + QStringLiteral(" NS, ") + Sum(CG) + QStringLiteral(" CG") + InvoiceFrom +
            TravelSetup(QStringLiteral("S"), QStringLiteral("2,9")) + QStringLiteral(" where ") + costBase +
            (Run.Defer ? deferKept : QString()) +
            QStringLiteral(" group by B.TravelType_LinkNo, BR.GLBranch_LinkNo, S.GL_LinkNo, S.GLSetupType_LinkNo "
                           "order by 1, 2, 3"));
    for (; !q.Eof(); q.Next()) {
        const int type = q.FieldByName(QStringLiteral("SetupType"))->AsInteger();
        if (type == 2)
            Run.Line(Cents(q, "GLNo"), Branch(q), QString(), Cents(q, "NS"), 0);
        else if (type == 9 && Run.VatCountry())
            Run.Line(Cents(q, "GLNo"), Branch(q), QStringLiteral("Cost of Sales-VAT"), 0, Cents(q, "CG"));
    }

    if (Run.Defer) {
        TQueryResultDataSet &c = Open(
            Run, QStringLiteral("End3CQuery"),
            QStringLiteral("select B.TravelType_LinkNo, BR.GLBranch_LinkNo GLBranch, ") + Sum(NS) +
                QStringLiteral(" NS") + InvoiceFrom + QStringLiteral(" where ") + InvoicePeriod +
                QStringLiteral(" and coalesce(I.InvoiceType_LinkCode,' ')<>'A' and ") + NotVoidInvoice +
                QStringLiteral(" and ") + NotVoidBooking + deferred +
                QStringLiteral(" group by B.TravelType_LinkNo, BR.GLBranch_LinkNo having ") + Sum(NS) +
                QStringLiteral("<>0 order by 1, 2"));
        qint64 total = 0;
        for (; !c.Eof(); c.Next()) {
            if (Run.Multi())
                Run.Setup(SupplierCCReceivable, Branch(c), QString(), Cents(c, "NS"), 0);
            else
                total += Cents(c, "NS");
        }
        if (!Run.Multi())
            Run.Setup(SupplierCCReceivable, 0, QString(), total, 0);

        // The commission of a deferred booking has arrived: its sales and
        // cost of sales now, and the receivable reversed.
        TQueryResultDataSet &d = Open(
            Run, QStringLiteral("End3DQuery"),
            QStringLiteral("select B.TravelType_LinkNo, BR.GLBranch_LinkNo GLBranch, S.GL_LinkNo GLNo, "
                           "S.GLSetupType_LinkNo SetupType, ") +
                Sum(TF) + QStringLiteral(" TF, ") + Sum(NS) + QStringLiteral(" NS, ") + Sum(CG) +
                QStringLiteral(" CG From PayDtl PD Join Payment P On P.PaymentNo=PD.Payment_LinkNo "
                               "Join Booking B On B.BookingNo=PD.Booking_LinkNo") +
                BookingInvoice + TravelSetup(QStringLiteral("S"), QStringLiteral("1,2,8,9")) +
                QStringLiteral(" where ") + PaymentPeriod + QStringLiteral(" and P.SubmitTo_LinkCode in ('S','V') and ") +
                NotVoidBooking + deferred +
                QStringLiteral(" group by B.TravelType_LinkNo, BR.GLBranch_LinkNo, S.GL_LinkNo, S.GLSetupType_LinkNo "
                               "order by 1, 2, 3"));
        struct TRow
        {
            QVariant Branch;
            int Type;
            qint64 TF, NS;
        };
        std::vector<TRow> rows;
        for (; !d.Eof(); d.Next()) {
            const int type = d.FieldByName(QStringLiteral("SetupType"))->AsInteger();
            const QVariant br = Branch(d);
            if (type == 1)
                Run.Line(Cents(d, "GLNo"), br, QString(), 0, Cents(d, "TF"));
            else if (type == 2)
                Run.Line(Cents(d, "GLNo"), br, QString(), Cents(d, "NS"), 0);
            else if (type == 8 && Run.VatCountry())
                Run.Line(Cents(d, "GLNo"), br, QStringLiteral("Sales-VAT"), Cents(d, "CG"), 0);
            else if (type == 9 && Run.VatCountry())
                Run.Line(Cents(d, "GLNo"), br, QStringLiteral("Cost of Sales-VAT"), 0, Cents(d, "CG"));
            rows.push_back({br, type, Cents(d, "TF"), Cents(d, "NS")});
        }
        qint64 tf = 0, ns = 0;
        for (const TRow &r : rows) {
            if (Run.Multi()) {
                if (r.Type == 1)
                    Run.Setup(SupplierCCReceivable, r.Branch, QString(), r.TF, 0);
                else if (r.Type == 2)
                    Run.Setup(SupplierCCReceivable, r.Branch, QString(), 0, r.NS);
            } else if (r.Type == 1) {
                tf += r.TF;
            } else if (r.Type == 2) {
                ns += r.NS;
            }
        }
        if (!Run.Multi()) {
            Run.Setup(SupplierCCReceivable, 0, QString(), tf, 0);
            Run.Setup(SupplierCCReceivable, 0, QString(), 0, ns);
        }
    }

    TQueryResultDataSet &a = Open(
        Run, QStringLiteral("End3AQuery"),
        QStringLiteral("select B.SubmitTo_LinkCode SubmitTo, BR.GLBranch_LinkNo GLBranch, ") + Sum(NS) +
            QStringLiteral(" NS From Invoice I Left Join Booking B On B.Invoice_LinkNo=I.InvoiceNo") + BranchJoin +
            QStringLiteral(" where ") + costBase + QStringLiteral(" group by B.SubmitTo_LinkCode, BR.GLBranch_LinkNo "
                                                                  "order by 1, 2"));
    qint64 arc = 0, vendor = 0;
    for (; !a.Eof(); a.Next()) {
        const bool isArc = Text(a, "SubmitTo") == QLatin1String("A");
        if (Run.Multi()) {
            if (isArc)
                Run.Setup(ARCBalances, Branch(a), QStringLiteral("ARC Balances"), 0, Cents(a, "NS"));
            else
                Run.Setup(VendorBalances, Branch(a), QStringLiteral("Vendor Balances"), 0, Cents(a, "NS"));
        } else {
            (isArc ? arc : vendor) += Cents(a, "NS");
        }
    }
    if (!Run.Multi()) {
        Run.Setup(ARCBalances, 0, QStringLiteral("ARC Balances"), 0, arc);
        Run.Setup(VendorBalances, 0, QStringLiteral("Vendor Balances"), 0, vendor);
    }
}

void TdmServerEndOfPeriod::Step4(TRun &Run)
{
    TQueryResultDataSet &q = Open(
        Run, QStringLiteral("End4Query"),
        QStringLiteral("select BR.GLBranch_LinkNo GLBranch, ") +
            Sum(QStringLiteral("coalesce(B.CommAmt,0)+coalesce(B.GSTAmt,0)+coalesce(B.QSTAmt,0)")) +
            QStringLiteral(" CommSum") + InvoiceFrom + QStringLiteral(" where ") + InvoicePeriod +
            QStringLiteral(" and I.InvoiceType_LinkCode='A' and ") + NotVoidInvoice + QStringLiteral(" and ") +
            NotVoidBooking + QStringLiteral(" and B.SubmitTo_LinkCode='A' group by BR.GLBranch_LinkNo order by 1"));
    for (; !q.Eof(); q.Next()) {
        Run.Setup(ARCAdjustment, Branch(q), QString(), 0, Cents(q, "CommSum"));
        Run.Setup(ARCBalances, Branch(q), QString(), Cents(q, "CommSum"), 0);
    }
}

void TdmServerEndOfPeriod::Step5(TRun &Run)
{
    const QString cond = QStringLiteral(" where ") + PaymentPeriod +
                         QStringLiteral(" and P.PayMethod_LinkNo=3 and P.PayType_LinkNo in (1,2) and "
                                        "PD.ProfileType_LinkCode in ('I','C')");
    auto vendorSide = [](const QString &Code) {
        return Code == QLatin1String("A") ? ARCBalances : Code == QLatin1String("S") ? VendorBalances : 0;
    };
    if (!Run.Multi()) {
        TQueryResultDataSet &q = Open(Run, QStringLiteral("End5Query"),
                                      QStringLiteral("select B.SubmitTo_LinkCode SubmitTo, ") + Sum(PDAmt) +
                                          QStringLiteral(" PDSum") + PayDtlFrom + cond +
                                          QStringLiteral(" group by B.SubmitTo_LinkCode order by 1"));
        for (; !q.Eof(); q.Next()) {
            const qint64 pd = Cents(q, "PDSum");
            if (const int s = vendorSide(Text(q, "SubmitTo")))
                Run.Setup(s, QVariant(), QString(), pd, 0);
            Run.Setup(ClientBalances, QVariant(), QString(), 0, pd);
        }
        return;
    }
    TQueryResultDataSet &q = Open(
        Run, QStringLiteral("End5AQuery"),
        QStringLiteral("select P.PayType_LinkNo PayType, B.SubmitTo_LinkCode SubmitTo, BR.GLBranch_LinkNo GLBranch, ") +
            Sum(PDAmt) + QStringLiteral(" PDSum") + PayDtlFrom + PDInvoice + cond +
            QStringLiteral(" group by P.PayType_LinkNo, B.SubmitTo_LinkCode, BR.GLBranch_LinkNo order by 1 desc, 2, 3"));
    for (; !q.Eof(); q.Next()) {
        const int s = vendorSide(Text(q, "SubmitTo"));
        if (!s)
            continue;
        const qint64 pd = Cents(q, "PDSum");
        if (q.FieldByName(QStringLiteral("PayType"))->AsInteger() == 1) {
            Run.Setup(s, Branch(q), QString(), pd, 0);
            Run.Setup(ClientBalances, Branch(q), QString(), 0, pd);
        } else {
            Run.Setup(ClientBalances, Branch(q), QString(), 0, pd);
            Run.Setup(s, Branch(q), QString(), pd, 0);
        }
    }
}

void TdmServerEndOfPeriod::Step6(TRun &Run)
{
    const QString merchant =
        QStringLiteral(" and P.PayMethod_LinkNo=5 and P.PayType_LinkNo in (1,2)");
    auto book = [&](TDataSet &q, int Side, const QString &Who, qint64 Amount, const QVariant &Br) {
        if (q.FieldByName(QStringLiteral("PayType"))->AsInteger() == 2) {
            Run.Setup(Side, Br, QString(), -Amount, 0);
            Run.Setup(CCMerchant, Br, Who + QStringLiteral(" CC Merchant Payments Made"), 0, -Amount);
        } else {
            Run.Setup(Side, Br, QString(), 0, Amount);
            Run.Setup(CCMerchant, Br, Who + QStringLiteral(" CC Merchant Payments Received"), Amount, 0);
        }
    };
    const QString vendorCond = QStringLiteral(" and PD.ProfileType_LinkCode='V' and B.SubmitTo_LinkCode in ('S','V')");
    const QString clientCond = QStringLiteral(" and PD.ProfileType_LinkCode in ('I','C')");
    if (!Run.Multi()) {
        TQueryResultDataSet &c = Open(
            Run, QStringLiteral("End6Query"),
            QStringLiteral("select P.PayType_LinkNo PayType, ") + Sum(QStringLiteral("coalesce(P.EquivAmount,0)")) +
                QStringLiteral(" E From Payment P Join Profile PR On PR.ProfileNo=P.Profile_LinkNo where ") +
                PaymentPeriod + merchant +
                QStringLiteral(" and PR.ProfileType_LinkCode in ('I','C') group by P.PayType_LinkNo order by 1 desc"));
        for (; !c.Eof(); c.Next())
            book(c, ClientBalances, QStringLiteral("Client"), Cents(c, "E"), QVariant());
        TQueryResultDataSet &v = Open(Run, QStringLiteral("End6BQuery"),
                                      QStringLiteral("select P.PayType_LinkNo PayType, ") + Sum(PDAmt) +
                                          QStringLiteral(" PDSum") + PayDtlFrom + QStringLiteral(" where ") +
                                          PaymentPeriod + merchant + vendorCond +
                                          QStringLiteral(" group by P.PayType_LinkNo order by 1 desc"));
        for (; !v.Eof(); v.Next())
            book(v, VendorBalances, QStringLiteral("Vendor"), Cents(v, "PDSum"), QVariant());
        return;
    }
    auto perBranch = [&](const QString &Title, const QString &Cond, int Side, const QString &Who) {
        TQueryResultDataSet &q = Open(
            Run, Title,
            QStringLiteral("select P.PayType_LinkNo PayType, BR.GLBranch_LinkNo GLBranch, ") + Sum(PDAmt) +
                QStringLiteral(" PDSum") + PayDtlFrom + PDInvoice + QStringLiteral(" where ") + PaymentPeriod +
                merchant + Cond +
                QStringLiteral(" group by P.PayType_LinkNo, BR.GLBranch_LinkNo order by 1 desc, 2"));
        for (; !q.Eof(); q.Next())
            book(q, Side, Who, Cents(q, "PDSum"), Branch(q));
    };
    perBranch(QStringLiteral("End6AQuery"), clientCond, ClientBalances, QStringLiteral("Client"));
    perBranch(QStringLiteral("End6CQuery"), vendorCond, VendorBalances, QStringLiteral("Vendor"));
}

void TdmServerEndOfPeriod::Step7(TRun &Run)
{
    const QString cash = QStringLiteral(" and P.PayMethod_LinkNo in (1,2,6,7) and P.PayType_LinkNo in (1,2)");
    if (!Run.Multi()) {
        TQueryResultDataSet &q = Open(
            Run, QStringLiteral("End7Query"),
            QStringLiteral("select P.Bank_LinkNo, P.PayType_LinkNo, S5.GL_LinkNo BankGLNo, S6.GL_LinkNo ConvBankGLNo, ") +
                Sum(QStringLiteral("coalesce(P.Amount,0)")) + QStringLiteral(" A, ") +
                Sum(QStringLiteral("coalesce(P.EquivAmount,0)")) +
                QStringLiteral(" E From Payment P Join Profile PR On PR.ProfileNo=P.Profile_LinkNo") +
                BankSetup(QStringLiteral("S5"), 5) + BankSetup(QStringLiteral("S6"), 6) + QStringLiteral(" where ") +
                PaymentPeriod + cash +
                QStringLiteral(" and PR.ProfileType_LinkCode in ('I','C') group by P.Bank_LinkNo, P.PayType_LinkNo, "
                               "S5.GL_LinkNo, S6.GL_LinkNo order by 1, 2"));
        for (; !q.Eof(); q.Next()) {
            const qint64 a = Cents(q, "A"), e = Cents(q, "E");
            Run.Line(Cents(q, "BankGLNo"), QVariant(), QString(), a, 0);
            if (a != e)
                Run.Line(Cents(q, "ConvBankGLNo"), QVariant(), QStringLiteral("Currency Conversion"), 0, a - e);
            Run.Setup(ClientBalances, QVariant(), QString(), 0, e);
        }
        return;
    }
    const QString from = PayDtlFrom + PDInvoice + BankSetup(QStringLiteral("S5"), 5) +
                         QStringLiteral(" where ") + PaymentPeriod + cash +
                         QStringLiteral(" and PD.ProfileType_LinkCode in ('I','C')");
    TQueryResultDataSet &a = Open(
        Run, QStringLiteral("End7AQuery"),
        QStringLiteral("select P.Bank_LinkNo, BR.GLBranch_LinkNo GLBranch, S5.GL_LinkNo BankGLNo, ") + Sum(PDAmt) +
            QStringLiteral(" PDSum") + from +
            QStringLiteral(" and P.Amount=P.EquivAmount group by P.Bank_LinkNo, BR.GLBranch_LinkNo, S5.GL_LinkNo "
                           "order by 1, 2"));
    for (; !a.Eof(); a.Next()) {
        Run.Line(Cents(a, "BankGLNo"), Branch(a), QString(), Cents(a, "PDSum"), 0);
        Run.Setup(ClientBalances, Branch(a), QString(), 0, Cents(a, "PDSum"));
    }
    const std::vector<TConvRun> runs = ConvRuns(Open(
        Run, QStringLiteral("End7BQuery"),
        QStringLiteral("select P.Bank_LinkNo, BR.GLBranch_LinkNo GLBranch, S5.GL_LinkNo BankGL, S6.GL_LinkNo ConvBankGL, "
                       "P.Amount, P.EquivAmount, ") +
            Sum(PDAmt) + QStringLiteral(" PDSum") + PayDtlFrom + PDInvoice + BankSetup(QStringLiteral("S5"), 5) +
            BankSetup(QStringLiteral("S6"), 6) + QStringLiteral(" where ") + PaymentPeriod + cash +
            QStringLiteral(" and PD.ProfileType_LinkCode in ('I','C') and P.Amount<>P.EquivAmount "
                           "group by P.Bank_LinkNo, BR.GLBranch_LinkNo, S5.GL_LinkNo, S6.GL_LinkNo, P.Amount, "
                           "P.EquivAmount order by 1, 2")));
    for (const TConvRun &r : runs) {
        Run.Line(r.BankGL, r.Branch, QString(), r.C, 0);
        Run.Line(r.ConvGL, r.Branch, QString(), 0, r.C - r.B);
        Run.Setup(ClientBalances, r.Branch, QString(), 0, r.B);
    }
}

void TdmServerEndOfPeriod::Step8(TRun &Run)
{
    const QString cash = QStringLiteral(" and P.PayMethod_LinkNo in (1,2,6,7) and P.PayType_LinkNo in (1,2)");
    const QString vendorDtl = QStringLiteral(" and PD.ProfileType_LinkCode='V'");
    if (!Run.Multi()) {
        const QString banks = BankSetup(QStringLiteral("S5"), 5) + BankSetup(QStringLiteral("S6"), 6);
        TQueryResultDataSet &q = Open(
            Run, QStringLiteral("End8Query"),
            QStringLiteral("select P.Bank_LinkNo, P.SubmitTo_LinkCode Code, P.PayType_LinkNo PayType, "
                           "S5.GL_LinkNo BankGLNo, S6.GL_LinkNo ConvBankGLNo, ") +
                Sum(QStringLiteral("coalesce(P.Amount,0)")) + QStringLiteral(" A, ") +
                Sum(QStringLiteral("coalesce(P.EquivAmount,0)")) + QStringLiteral(" E From Payment P") + banks +
                QStringLiteral(" where ") + PaymentPeriod + cash +
                QStringLiteral(" and P.SubmitTo_LinkCode in ('A','S') group by P.Bank_LinkNo, P.SubmitTo_LinkCode, "
                               "P.PayType_LinkNo, S5.GL_LinkNo, S6.GL_LinkNo"
                               " union all "
                               "select P.Bank_LinkNo, 'S' Code, P.PayType_LinkNo PayType, S5.GL_LinkNo BankGLNo, "
                               "S6.GL_LinkNo ConvBankGLNo, ") +
                Sum(PDAmt) + QStringLiteral(" A, ") + Sum(PDAmt) + QStringLiteral(" E") + PayDtlFrom + banks +
                QStringLiteral(" where ") + PaymentPeriod + cash + vendorDtl +
                QStringLiteral(" and P.SubmitTo_LinkCode='V' and P.Amount=P.EquivAmount and B.SubmitTo_LinkCode in "
                               "('S','V') group by P.Bank_LinkNo, P.PayType_LinkNo, S5.GL_LinkNo, S6.GL_LinkNo, "
                               "P.AppExCr order by 1, 2 desc, 3"));
        for (; !q.Eof(); q.Next()) {
            const qint64 a = Cents(q, "A"), e = Cents(q, "E");
            const qint64 bankGL = Cents(q, "BankGLNo");
            if (Text(q, "Code") == QLatin1String("A")) {
                const qint64 abs = a < 0 ? -a : a;
                if (q.FieldByName(QStringLiteral("PayType"))->AsInteger() == 1) {
                    Run.Line(bankGL, QVariant(), QString(), abs, 0);
                    Run.Setup(ARCBalances, QVariant(), QString(), 0, abs);
                } else {
                    Run.Line(bankGL, QVariant(), QString(), 0, abs);
                    Run.Setup(ARCBalances, QVariant(), QString(), abs, 0);
                }
            } else {
                Run.Line(bankGL, QVariant(), QString(), a, 0);
                if (a != e)
                    Run.Line(Cents(q, "ConvBankGLNo"), QVariant(), QStringLiteral("Currency Conversion"), e - a, 0);
                Run.Setup(VendorBalances, QVariant(), QString(), 0, e);
            }
        }
        TQueryResultDataSet &d = Open(
            Run, QStringLiteral("End8DQuery"),
            QStringLiteral("select P.PaymentNo, P.PayType_LinkNo PayType, P.Amount, P.EquivAmount, S5.GL_LinkNo BankGLNo, "
                           "S6.GL_LinkNo ConvBankGLNo, ") +
                Sum(PDAmt) + QStringLiteral(" PDSum") + PayDtlFrom + banks + QStringLiteral(" where ") +
                PaymentPeriod + cash + vendorDtl +
                QStringLiteral(" and P.SubmitTo_LinkCode='V' and P.Amount<>P.EquivAmount and B.SubmitTo_LinkCode in "
                               "('S','V') group by P.PaymentNo, P.PayType_LinkNo, P.Amount, P.EquivAmount, "
                               "S5.GL_LinkNo, S6.GL_LinkNo order by 1"));
        for (; !d.Eof(); d.Next()) {
            const qint64 pd = Cents(d, "PDSum");
            const qint64 c = Money::MulDiv(pd, Cents(d, "Amount"), Cents(d, "EquivAmount"), TMoneyRounding::HalfEven);
            Run.Line(Cents(d, "BankGLNo"), QVariant(), QString(), c, 0);
            Run.Line(Cents(d, "ConvBankGLNo"), QVariant(), QStringLiteral("Currency Conversion"), pd - c, 0);
            Run.Setup(VendorBalances, QVariant(), QString(), 0, pd);
        }
        TQueryResultDataSet &c = Open(Run, QStringLiteral("End8CQuery"),
                                      QStringLiteral("select ") + Sum(QStringLiteral("coalesce(P.AppExCr,0)")) +
                                          QStringLiteral(" AppExCrSum From Payment P where ") + PaymentPeriod +
                                          QStringLiteral(" and P.SubmitTo_LinkCode='C' and P.AppExCr<>0 and "
                                                         "P.PayMethod_LinkNo in (1,2,6,7)"));
        if (!c.Eof())
            Run.Setup(VendorBalances, QVariant(), QString(), 0, Cents(c, "AppExCrSum"));
        return;
    }
    const QString from = PayDtlFrom + BookingInvoice + BankSetup(QStringLiteral("S5"), 5, true);
    const QString where = QStringLiteral(" where ") + PaymentPeriod + cash + vendorDtl +
                          QStringLiteral(" and P.SubmitTo_LinkCode in ('A','S','V') and B.SubmitTo_LinkCode in "
                                         "('A','S','V')");
    TQueryResultDataSet &a = Open(
        Run, QStringLiteral("End8AQuery"),
        QStringLiteral("select P.Bank_LinkNo, B.SubmitTo_LinkCode SubmitTo, BR.GLBranch_LinkNo GLBranch, "
                       "S5.GL_LinkNo BankGL, ") +
            Sum(PDAmt) + QStringLiteral(" PDSum") + from + where +
            QStringLiteral(" and P.Amount=P.EquivAmount group by P.Bank_LinkNo, B.SubmitTo_LinkCode, "
                           "BR.GLBranch_LinkNo, S5.GL_LinkNo order by 1, 2 desc, 3"));
    for (; !a.Eof(); a.Next()) {
        const qint64 pd = Cents(a, "PDSum");
        Run.Line(Cents(a, "BankGL"), Branch(a), QString(), pd, 0);
        Run.Setup(Text(a, "SubmitTo") == QLatin1String("A") ? ARCBalances : VendorBalances, Branch(a), QString(), 0,
                  pd);
    }
    const std::vector<TConvRun> runs = ConvRuns(Open(
        Run, QStringLiteral("End8BQuery"),
        QStringLiteral("select P.Bank_LinkNo, BR.GLBranch_LinkNo GLBranch, S5.GL_LinkNo BankGL, S6.GL_LinkNo ConvBankGL, "
                       "P.Amount, P.EquivAmount, ") +
            Sum(PDAmt) + QStringLiteral(" PDSum") + from + BankSetup(QStringLiteral("S6"), 6, true) + where +
            QStringLiteral(" and P.Amount<>P.EquivAmount group by P.Bank_LinkNo, BR.GLBranch_LinkNo, S5.GL_LinkNo, "
                           "S6.GL_LinkNo, P.Amount, P.EquivAmount order by 1, 2")));
    for (size_t i = 0; i < runs.size(); ++i) {
        const TConvRun &r = runs[i];
        const QString remark = i + 1 == runs.size() ? QString() : QStringLiteral("Currency Conversion");
        Run.Line(r.BankGL, r.Branch, remark, r.C, 0);
        Run.Line(r.ConvGL, r.Branch, remark, 0, r.C - r.B);
        Run.Setup(VendorBalances, r.Branch, QString(), 0, r.B);
    }
}

namespace {
// (a) bookings of the period's invoices, (b) commission-tracking bookings
// paid in the period; Select is the select list before the sums.
QString TaxUnion(const QString &Sums, const QString &SetupJoin, const QString &Select, const QString &GroupBy,
                 const QString &QuorvelMethods)
{
    const QString a = QStringLiteral("select ") + Select + Sums + InvoiceFrom + SetupJoin + QStringLiteral(" where ") +
                      InvoicePeriod + QStringLiteral(" and ") + NotVoidInvoice + QStringLiteral(" and ") +
                      NotVoidBooking + QStringLiteral(" and coalesce(B.SubmitTo_LinkCode,' ') not in ('C','V') group by ") +
                      GroupBy;
    const QString b = QStringLiteral("select ") + Select + Sums +
                      QStringLiteral(" From PayDtl PD Join Payment P On P.PaymentNo=PD.Payment_LinkNo "
                                     "Join Booking B On B.BookingNo=PD.Booking_LinkNo") +
                      BookingInvoice + SetupJoin + QStringLiteral(" where ") + PaymentPeriod +
                      QStringLiteral(" and P.SubmitTo_LinkCode in ('C','V') and P.PayMethod_LinkNo not in ") +
                      QuorvelMethods + QStringLiteral(" and B.SubmitTo_LinkCode='C' group by ") + GroupBy;
    return a + QStringLiteral(" union all ") + b;
}
} // namespace

void TdmServerEndOfPeriod::Step9(TRun &Run)
{
    TQueryResultDataSet &q = Open(
        Run, QStringLiteral("End9Query"),
        TaxUnion(Sum(QStringLiteral("coalesce(B.GSTAmt,0)")) + QStringLiteral(" GSTSum, ") +
                     Sum(QStringLiteral("coalesce(B.QSTAmt,0)")) + QStringLiteral(" QSTSum"),
                 TravelSetup(QStringLiteral("S"), QStringLiteral("2")),
                 QStringLiteral("S.GL_LinkNo GLNo, BR.GLBranch_LinkNo GLBranch, "),
                 QStringLiteral("S.GL_LinkNo, BR.GLBranch_LinkNo"), QStringLiteral("(3,4,5)")) +
            QStringLiteral(" order by 1, 2"));
    struct TRow
    {
        qint64 GLNo;
        QVariant Branch;
        qint64 GST, QST;
    };
    std::vector<TRow> rows;
    for (; !q.Eof(); q.Next())
        rows.push_back({Cents(q, "GLNo"), Branch(q), Cents(q, "GSTSum"), Cents(q, "QSTSum")});
    auto pass = [&](bool Gst) {
        qint64 total = 0;
        for (const TRow &r : rows) {
            const qint64 v = Gst ? r.GST : r.QST;
            if (v == 0)
                continue;
            Run.Line(r.GLNo, r.Branch, QString(), v, 0);
            if (Run.Multi())
                Run.Setup(Gst ? GSTPayable : QSTPayable, r.Branch,
                          Gst ? QStringLiteral("GST Payable") : QStringLiteral("QST Payable"), 0, v);
            total += v;
        }
        if (!Run.Multi() && total != 0)
            Run.Setup(Gst ? GSTPayable : QSTPayable, QVariant(),
                      Gst ? SalesTaxWord() + QStringLiteral(" Payable") : QStringLiteral("QST Payable"), 0,
                      total);
    };
    pass(true);
    pass(false);
}

void TdmServerEndOfPeriod::Step9A(TRun &Run)
{
    TQueryResultDataSet &q = Open(
        Run, QStringLiteral("End9AQuery"),
        TaxUnion(Sum(QStringLiteral("coalesce(B.ClientGSTAmt,0)-coalesce(B.GSTAmt,0)")) +
                     QStringLiteral(" ClientGSTSum"),
                 QString(), QStringLiteral("BR.GLBranch_LinkNo GLBranch, "), QStringLiteral("BR.GLBranch_LinkNo"),
                 QStringLiteral("(3,4)")) +
            QStringLiteral(" order by 1"));
    for (; !q.Eof(); q.Next()) {
        const qint64 v = Cents(q, "ClientGSTSum");
        if (v == 0)
            continue;
        Run.Setup(VATReceivable, Branch(q), QString(), v, 0);
        Run.Setup(GSTPayable, Branch(q), QString(), 0, v);
    }
}

void TdmServerEndOfPeriod::UpdateEOPDate(const QDateTime &EOPDate)
{
    const QString action = QStringLiteral("UpdateEOPDate");
    GrabDatabaseConnection(action);
    try {
        m_work.SetSQL(QStringLiteral("select jerecordno from je where jetype_linkno=1 and remarks like 'Pseudo EOP%' "
                                     "and postdate is null and agency_linkno=:agencyno"));
        m_work.Writes = false;
        SetAgencyParam(m_work);
        LogQueryStart(m_work);
        OpenQuery(m_work, false);
        const bool pending = !m_work.Eof();
        m_work.Close();
        m_work.Writes = true;
        if (pending)
            throw Exception(QStringLiteral("Pseudo EOP entries exist.  You must void these entries before running an "
                                           "Actual EOP."));
        StartDBTransaction(action);
        try {
            m_work.SetSQL(QStringLiteral("update vesko_global set eopdate=:date where agency_linkno=:agencyno"));
            m_work.SetParam(QStringLiteral("date"), EOPDate);
            SetAgencyParam(m_work);
            LogQueryStart(m_work);
            LogQueryParams(m_work);
            ExecuteQuery(m_work);
            CommitDBTransaction(action);
        } catch (...) {
            RollbackDBTransaction(action);
            throw;
        }
        m_dateMoved = true;
    } catch (...) {
        m_work.Writes = true;
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
}

QString TdmServerEndOfPeriod::UnclosedDocuments(const QDateTime &FromDate)
{
    const QString action = QStringLiteral("UnclosedDocuments");
    GrabDatabaseConnection(action);
    QStringList lines;
    auto open = [&](const QString &Sql) {
        m_work.SetSQL(Sql);
        m_work.Writes = false;
        SetAgencyParam(m_work);
        LogQueryStart(m_work);
    };
    try {
        open(QStringLiteral("select eopdate from vesko_global where agency_linkno=:agencyno"));
        OpenQuery(m_work, false);
        QDate closed;
        if (!m_work.Eof() && !m_work.Rows()->FieldByName(QStringLiteral("eopdate"))->IsNull())
            closed = m_work.Rows()->FieldByName(QStringLiteral("eopdate"))->AsDateTime().date();
        m_work.Close();
        // Documents of a closed period are in its entry already.
        const auto after = [&closed](const QString &Column) {
            return closed.isValid() ? QStringLiteral(" and %1>=:afterdate").arg(Column) : QString();
        };
        open(QStringLiteral("select cast(I.IssueDate as timestamp) DocDate, 1 Kind, cast(I.InvoiceNumber as varchar(20)) DocNo "
                            "from Invoice I where "
                            "I.Agency_LinkNo=:agencyno and coalesce(I.PayStatus_LinkCode,' ')<>'V' and "
                            "I.IssueDate<:fromdate") +
             after(QStringLiteral("I.IssueDate")) +
             QStringLiteral(" union all select cast(P.PaymentDate as timestamp) DocDate, 2 Kind, cast(P.PaymentNo as varchar(20)) "
                            "DocNo from Payment P where "
                            "P.Agency_LinkNo=:agencyno and P.PaymentDate<:fromdate") +
             after(QStringLiteral("P.PaymentDate")) + QStringLiteral(" order by 1, 2, 3"));
        m_work.SetParam(QStringLiteral("fromdate"), QDateTime(FromDate.date(), QTime(0, 0)));
        if (closed.isValid())
            m_work.SetParam(QStringLiteral("afterdate"), QDateTime(closed.addDays(1), QTime(0, 0)));
        OpenQuery(m_work, false);
        for (TQueryResultDataSet &q = *m_work.Rows(); !q.Eof(); q.Next())
            lines << q.FieldByName(QStringLiteral("DocDate"))->AsDateTime().date().toString(Qt::ISODate) + u'\t' +
                         (q.FieldByName(QStringLiteral("Kind"))->AsInteger() == 1 ? QStringLiteral("Invoice")
                                                                                 : QStringLiteral("Payment")) +
                         u'\t' + q.FieldByName(QStringLiteral("DocNo"))->AsString();
        m_work.Close();
        m_work.Writes = true;
    } catch (...) {
        m_work.Close();
        m_work.Writes = true;
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
    return lines.join(u'\n');
}

void TdmServerEndOfPeriod::ResetEOPDate()
{
    ResetDate();
}

void TdmServerEndOfPeriod::ResetDate()
{
    const QString action = QStringLiteral("ResetEOPDate");
    StartDBTransaction(action);
    try {
        m_work.SetSQL(QStringLiteral("update vesko_global set eopdate=(select max(creationdate) from je where "
                                     "jetype_linkno=2 and agency_linkno=:agencyno) where agency_linkno=:agencyno"));
        SetAgencyParam(m_work);
        LogQueryStart(m_work);
        LogQueryParams(m_work);
        ExecuteQuery(m_work);
        CommitDBTransaction(action);
    } catch (...) {
        RollbackDBTransaction(action);
        throw;
    }
    m_dateMoved = false;
}
