#pragma once

#include "ledger/JEStandIn.h"
#include "payments/server/TdmServerNewPaymentMethods.h"

// The payment server module's stand-in: a payment with its pay details,
// deposit details, attachments and journal entry (with its lines) over the
// test tables SI_PAY*, SI_JE and SI_JEDTL; the checks and the void answer
// from fixed values.
class TdmStandInNewPayment : public TStandInUpdateModule, public TdmServerNewPaymentMethods
{
public:
    // Shared by the whole test program and not reset here, so a test compares it with the value it
    // read beforehand or sets it to 0 first.
    static inline int VoidCalls = 0;

    // Must stay the same text as the name used in Register.
    QString ClassName() const override { return QStringLiteral("TdmServerNewPayment"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(Defs);
        AddPaymentDefs(Defs);
    }
    // Static, so another module can nest a payment in its own definitions. With Invoice given, the
    // payment gets an invoice_LinkNo related to that parent key; without it the field is not
    // defined, and the nullable column in SI_PAY stays unused.
    static void AddPaymentDefs(TVeskoFieldDefs &Defs, TVeskoFieldDef *Invoice = nullptr)
    {
        Defs.TableName = QStringLiteral("SI_PAY");
        Defs.TableAlias = QStringLiteral("P");
        TVeskoFieldDef *key = Defs.AddGeneratorField(QStringLiteral("paymentNo"), QStringLiteral("SI_GEN"));
        Defs.AddAgencyLinkNo();
        if (Invoice)
            Defs.AddRelation(QStringLiteral("invoice_LinkNo"), Invoice);
        for (const char *name : {"payType_LinkNo", "bank_LinkNo", "payMethod_LinkNo", "branch_LinkNo", "convRate"})
            Defs.Add(QString::fromLatin1(name), ftInteger);
        for (const char *name : {"profile_LinkNo", "JERecord_LinkNo", "checkNo"})
            Defs.Add(QString::fromLatin1(name), ftLargeint);
        for (const char *name : {"amount", "appExCr", "equivAmount"})
            Defs.Add(QString::fromLatin1(name), ftCurrency);
        for (const char *name : {"paymentDate", "dateCleared"})
            Defs.Add(QString::fromLatin1(name), ftDate);
        // The sizes repeat the varchar lengths in TableSQL, such as 35 for ckCCNo; change both
        // together.
        const std::pair<const char *, int> texts[] = {
            {"code", 10},          {"ckCCNo", 35},         {"submitTo_LinkCode", 1}, {"remarks", 512},
            {"payeeName", 128},    {"paymentGroup", 128},  {"currencyCode", 3},      {"payeeAddr", 512},
            {"CCDataMasked", 1},   {"ckCCNoDecrypt", 30},  {"profileType_LinkCode", 1}};
        for (const auto &[name, size] : texts)
            Defs.AddString(QString::fromLatin1(name), size);
        TVeskoFieldDefs *dtl = Defs.AddChild(QStringLiteral("payDtl"));
        dtl->TableName = QStringLiteral("SI_PAYDTL");
        dtl->AddGeneratorField(QStringLiteral("payDetailNo"), QStringLiteral("SI_GEN"));
        // Ties each detail line to the payment's generated key, so the lines follow the number
        // their payment receives.
        dtl->AddRelation(QStringLiteral("payment_LinkNo"), key);
        dtl->AddAgencyLinkNo();
        dtl->Add(QStringLiteral("invoice_LinkNo"), ftLargeint);
        dtl->Add(QStringLiteral("booking_LinkNo"), ftLargeint);
        dtl->Add(QStringLiteral("amount"), ftCurrency);
        // Both lists share one shape. The table name is built from the child name: depositDtl
        // gives SI_PAYDEPOSITDTL and attachment gives SI_PAYATTACHMENT, the names that TableSQL
        // creates.
        for (const char *child : {"depositDtl", "attachment"}) {
            TVeskoFieldDefs *list = Defs.AddChild(QString::fromLatin1(child));
            list->TableName = QStringLiteral("SI_PAY") + QString::fromLatin1(child).toUpper();
            list->AddGeneratorField(QStringLiteral("itemNo"), QStringLiteral("SI_GEN"));
            list->AddRelation(QStringLiteral("payment_LinkNo"), key);
            list->AddAgencyLinkNo();
            list->AddString(QStringLiteral("remarks"), 80);
        }
        TdmStandInNewJE::AddJEDefs(*Defs.AddChild(QStringLiteral("JE")), key);
    }

    bool CheckDupeInvoiceRef(qint64, const QString &InvoiceRef, qint64) override { return InvoiceRef == u"DUP"; }
    // Only check 100 of bank 1 counts as found; check 101, or check 100 of bank 2, does not.
    bool FindCheckNo(qint32 BankNo, qint32 CheckNo) override { return BankNo == 1 && CheckNo == 100; }
    bool CheckVoidPayment(qint64, QString &Msg) override
    {
        Msg = QStringLiteral("Payment Has Been Deposited.");
        return true;
    }
    // Counts the call before comparing, so the first call already answers true.
    bool VoidPayment(qint64, bool) override { return ++VoidCalls > 0; }

    static QStringList TableSQL()
    {
        // The journal entry tables come first in the list, because the payment definitions nest an
        // entry and need them too.
        QStringList sql = TdmStandInNewJE::TableSQL();
        sql << QStringLiteral("create table SI_PAY (paymentNo bigint not null primary key, Agency_LinkNo bigint not null, "
                              "invoice_LinkNo bigint, payType_LinkNo integer, bank_LinkNo integer, "
                              "payMethod_LinkNo integer, branch_LinkNo integer, convRate integer, "
                              "profile_LinkNo bigint, JERecord_LinkNo bigint, checkNo bigint, amount numeric(18,2), "
                              "appExCr numeric(18,2), equivAmount numeric(18,2), paymentDate date, dateCleared date, "
                              "code varchar(10), ckCCNo varchar(35), submitTo_LinkCode varchar(1), remarks varchar(512), "
                              "payeeName varchar(128), paymentGroup varchar(128), currencyCode varchar(3), "
                              "payeeAddr varchar(512), CCDataMasked varchar(1), ckCCNoDecrypt varchar(30), "
                              "profileType_LinkCode varchar(1))")
            << QStringLiteral("create table SI_PAYDTL (payDetailNo bigint not null primary key, Agency_LinkNo bigint not "
                              "null, payment_LinkNo bigint not null, invoice_LinkNo bigint, booking_LinkNo bigint, "
                              "amount numeric(18,2))");
        for (const char *t : {"SI_PAYDEPOSITDTL", "SI_PAYATTACHMENT"})
            sql << QStringLiteral("create table %1 (itemNo bigint not null primary key, Agency_LinkNo bigint not null, "
                                  "payment_LinkNo bigint not null, remarks varchar(80))")
                       .arg(QLatin1String(t));
        return sql;
    }
    static void Register()
    {
        TdmStandInNewJE::Register();
        // Replaces the real module when the program has it: the test's tables are the stand-in's.
        ServerModuleFactory::Register<TdmStandInNewPayment>(QStringLiteral("TdmServerNewPayment"));
    }
};
