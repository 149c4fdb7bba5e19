/*
 * Selects an agency's payments by a set of optional criteria and returns them with the invoices
 * and bookings they paid, and on request their journal entry lines, as nested rows. GetData drives
 * a run: it empties WhereSQL and GeneratedParams, lets AddConditions fill both, and builds one or
 * two statements from them, whose flat rows ProcessMasterDetailQuery nests by PaymentNo. Card
 * numbers are stored enciphered and cannot be compared in SQL, so CardPayments compares them in
 * memory and hands back payment numbers for the condition.
 */
#include "payments/server/TdmServerPaymentAnalysis.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "foundation/text/CreditCardFuncs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/ServerSQL.h"
#include "framework/server/TModuleQuery.h"
#include "payments/server/PaymentCodeLists.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerPaymentAnalysis)

void TdmServerPaymentAnalysis::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    // The names declared here have to agree with the column names GetData selects. Name is the
    // only top-level column taken from the payment's Profile row; the others are the payment's
    // own.
    FieldDefs.Add(QStringLiteral("PaymentDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("PaymentNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("Name"), ftString, 150);
    FieldDefs.Add(QStringLiteral("CKCCNo"), ftString, 40);
    FieldDefs.Add(QStringLiteral("Remarks"), ftMemo);
    FieldDefs.Add(QStringLiteral("EquivAmount"), ftLargeint);
    FieldDefs.Add(QStringLiteral("AppExCr"), ftLargeint);
    FieldDefs.Add(QStringLiteral("Profile_LinkNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("PayMethod_LinkNo"), ftInteger);
    // ChildDefs returns the column list of the nested field, so what is added through inv
    // describes one paid item, not the payment. The item's remarks are the invoice's and need a
    // name of their own, InvoiceRemarks, because the payment's Remarks travel in the same flat
    // row.
    TFieldDefs &inv = FieldDefs.Add(QStringLiteral("InvoiceQuery"), ftDataSet).ChildDefs();
    inv.Add(QStringLiteral("InvoiceNo"), ftLargeint);
    inv.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    inv.Add(QStringLiteral("BookingNo"), ftLargeint);
    inv.Add(QStringLiteral("Amount"), ftLargeint);
    inv.Add(QStringLiteral("StartingTicketNo"), ftString, 10);
    inv.Add(QStringLiteral("ConfirmNo"), ftString, 40);
    inv.Add(QStringLiteral("PassengerName"), ftString, 80);
    inv.Add(QStringLiteral("Itinerary"), ftString, 80);
    inv.Add(QStringLiteral("InvoiceType_LinkCode"), ftString, 1);
    inv.Add(QStringLiteral("InvoiceRemarks"), ftMemo);
    // Declared for every run, but filled only when PrintJE is true. Its Remarks column shares its
    // name with the payment's, so GetData selects it as JEQuery_Remarks to keep the two apart.
    TFieldDefs &je = FieldDefs.Add(QStringLiteral("JEQuery"), ftDataSet).ChildDefs();
    je.Add(QStringLiteral("GLNo"), ftInteger);
    je.Add(QStringLiteral("GLName"), ftString, 80);
    je.Add(QStringLiteral("Branch_LinkNo"), ftInteger);
    je.Add(QStringLiteral("DebitAmount"), ftLargeint);
    je.Add(QStringLiteral("CreditAmount"), ftLargeint);
    je.Add(QStringLiteral("Remarks"), ftString, 80);
}

// AddConditions and GetData name several of these parameters inside SQL text, such as
// :InvoiceRecNo, :BankNo and :BranchNo, so renaming one here means changing the statements as
// well.
void TdmServerPaymentAnalysis::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftInteger, QStringLiteral("PaymentNo"));
    Params.CreateParam(ftString, QStringLiteral("PaymentNoList"));
    Params.CreateParam(ftDateTime, QStringLiteral("FromDate"));
    Params.CreateParam(ftDateTime, QStringLiteral("ToDate"));
    Params.CreateParam(ftString, QStringLiteral("PayTypeList"));
    Params.CreateParam(ftString, QStringLiteral("PayMethodList"));
    Params.CreateParam(ftString, QStringLiteral("Remarks"));
    Params.CreateParam(ftInteger, QStringLiteral("BankNo"));
    Params.CreateParam(ftInteger, QStringLiteral("BranchNo"));
    Params.CreateParam(ftInteger, QStringLiteral("ProfileType"));
    Params.CreateParam(ftInteger, QStringLiteral("ProfileNo"));
    Params.CreateParam(ftBoolean, QStringLiteral("Unapplied"));
    Params.CreateParam(ftString, QStringLiteral("PaymentGroup"));
    Params.CreateParam(ftString, QStringLiteral("ProfileGroup"));
    Params.CreateParam(ftString, QStringLiteral("CheckCCNo"));
    Params.CreateParam(ftInteger, QStringLiteral("PayStatus"));
    Params.CreateParam(ftString, QStringLiteral("NameOnCheck"));
    Params.CreateParam(ftInteger, QStringLiteral("InvoiceRecNo"));
    Params.CreateParam(ftBoolean, QStringLiteral("PrintJE"));
    Params.CreateParam(ftInteger, QStringLiteral("SortBy"));
}

// Reads every payment of the agency that has an enciphered number, deciphers each one and keeps
// the payments whose digits equal the entered ones in full; a part of a number finds nothing. The
// cost grows with the agency's payments, not with the number of matches, because no other
// criterion narrows this query.
QVariantList TdmServerPaymentAnalysis::CardPayments(const QString &Entered)
{
    const QString wanted = CreditCardFuncs::CardDigitsOnly(Entered);
    TModuleQuery q(QStringLiteral("CardCandidates"));
    q.SetSQL(QStringLiteral("select PM.PaymentNo, PM.CkCCNoEncrypt from Payment PM where PM.Agency_LinkNo=:AgencyNo "
                            "and PM.CkCCNoEncrypt is not null"));
    AssignQueryParams(q, nullptr, true);
    OpenQuery(q, false);
    QVariantList found;
    for (TQueryResultDataSet &rows = *q.Rows(); !rows.Eof(); rows.Next()) {
        const QString clear = CreditCardFuncs::CardDigitsOnly(DatabaseDM().DecryptBytes(rows.Fields(1)->Value()));
        // Without this test, an entry that holds no digits would match each stored value that has
        // none either. With it, such an entry matches no payment.
        if (!wanted.isEmpty() && clear == wanted)
            found << rows.Fields(0)->AsLargeInt();
    }
    q.Close();
    return found;
}

// Appends to WhereSQL and GeneratedParams, which GetData must have emptied. The order matters:
// agency, allowed branches and invoice come first and hold for every request, while a payment
// number or a list of numbers returns early and skips the criteria below it. When both are given,
// the single payment number is the one used.
void TdmServerPaymentAnalysis::AddConditions()
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    AddWhere(QStringLiteral("PM.Agency_LinkNo=:AgencyNo"));
    // For this application type the user's branch list limits the payments; a blank list or "*"
    // sets no limit. It stands before the early returns so that asking for a payment by its number
    // does not get round it.
    if (dm.AppType() == 1) {
        const QString branches = dm.KDVUserPermissions().AllowBranchList.trimmed();
        if (!branches.isEmpty() && branches != QLatin1String("*"))
            AddWhere(PaymentCodeLists::Condition(QStringLiteral("PM.Branch_LinkNo"), branches,
                                                 QStringLiteral("ALLOWEDBRANCH"), true, QStringLiteral("Branch"),
                                                 GeneratedParams));
    }
    // The subquery has its own alias XD, so the condition needs no PD in the surrounding
    // statement. The journal entry query, which does not join PayDtl, can therefore use it too.
    if (NumberParam(QStringLiteral("InvoiceRecNo")) > 0)
        AddWhere(QStringLiteral("exists (select 1 from PayDtl XD where XD.Payment_LinkNo=PM.PaymentNo and "
                                "XD.Invoice_LinkNo=:InvoiceRecNo)"));
    if (NumberParam(QStringLiteral("PaymentNo")) != 0) {
        AddWhere(QStringLiteral("PM.PaymentNo=:PaymentNo"));
        return;
    }
    const QString list = TextParam(QStringLiteral("PaymentNoList"));
    if (!list.trimmed().isEmpty()) {
        QVariantList numbers;
        for (const QString &item : ServerSQL::SplitList(list)) {
            // One item that is not a whole number, for example 12a, or one too large for 64 bits
            // stops the whole request instead of being dropped from the list unnoticed.
            bool ok = false;
            const qint64 n = item.toLongLong(&ok);
            if (!ok)
                throw Exception(QStringLiteral("Invalid Payment Number: ") + item);
            numbers << n;
        }
        AddWhere(QLatin1Char('(') +
                 ServerSQL::BoundValueList(QStringLiteral("PM.PaymentNo"), QStringLiteral("LISTEDPAYMENT"), numbers,
                                           GeneratedParams) +
                 QLatin1Char(')'));
        return;
    }
    AddDateRangeWhere(QStringLiteral("PM.PaymentDate"));
    AddWhere(PaymentCodeLists::Condition(QStringLiteral("PM.PayType_LinkNo"), TextParam(QStringLiteral("PayTypeList")),
                                         QStringLiteral("PAYTYPECODE"), true, QStringLiteral("Payment Type"),
                                         GeneratedParams));
    AddWhere(PaymentCodeLists::Condition(QStringLiteral("PM.PayMethod_LinkNo"),
                                         TextParam(QStringLiteral("PayMethodList")), QStringLiteral("PAYMETHODCODE"),
                                         true, QStringLiteral("Payment Method"), GeneratedParams));
    AddRemarksWhere(QStringLiteral("PM.Remarks"));
    if (NumberParam(QStringLiteral("BankNo")) > 0)
        AddWhere(QStringLiteral("PM.Bank_LinkNo=:BankNo"));
    // Branch 0 can be asked for, unlike bank 0 above: a null or negative number means all
    // branches, so -1 sets no condition while 0 selects the payments of branch 0.
    if (!IsParamNull(QStringLiteral("BranchNo")) && GetParamAsInteger(QStringLiteral("BranchNo")) >= 0)
        AddWhere(QStringLiteral("PM.Branch_LinkNo=:BranchNo"));
    if (NumberParam(QStringLiteral("ProfileNo")) > 0) {
        AddWhere(QStringLiteral("PM.Profile_LinkNo=:ProfileNo"));
    } else {
        // Indexed by the ProfileType parameter and used only when no single profile is asked for.
        // Type 0 takes both 'I' and 'C', type 3 only 'C'; type 1 has no entry and, like a number
        // outside 0 to 6, adds no condition.
        static const char *const kinds[] = {"P.ProfileType_LinkCode In ('I','C')", nullptr,
                                            "P.ProfileType_LinkCode='I'",          "P.ProfileType_LinkCode='C'",
                                            "P.ProfileType_LinkCode='V'",          "P.ProfileType_LinkCode='A'",
                                            "P.ProfileType_LinkCode='O'"};
        const qint64 type = NumberParam(QStringLiteral("ProfileType"));
        if (type >= 0 && type < 7 && kinds[type])
            AddWhere(QString::fromLatin1(kinds[type]));
    }
    if (!TextParam(QStringLiteral("ProfileGroup")).isEmpty()) {
        // Only the entered text is put in upper case, not the column, so a group is found when its
        // MarketingValue is stored in upper case. PaymentGroup below works the same way, while
        // NameOnCheck converts both sides.
        GeneratedParams.insert(QStringLiteral("PROFILEGROUPUPPER"), TextParam(QStringLiteral("ProfileGroup")).toUpper());
        AddWhere(QStringLiteral("PM.Profile_LinkNo In (Select Profile_LinkNo From Marketing Where MarketingType_LinkNo=1 "
                                "And MarketingValue=:PROFILEGROUPUPPER and Agency_LinkNo=:AgencyNo)"));
    }
    if (!IsParamNull(QStringLiteral("Unapplied")) && GetParamAsBoolean(QStringLiteral("Unapplied")))
        AddWhere(QStringLiteral("PM.AppExcr<>0"));
    if (!TextParam(QStringLiteral("PaymentGroup")).isEmpty()) {
        GeneratedParams.insert(QStringLiteral("PAYMENTGROUPUPPER"), TextParam(QStringLiteral("PaymentGroup")).toUpper());
        AddWhere(QStringLiteral("PM.PaymentGroup=:PAYMENTGROUPUPPER"));
    }
    const QString card = TextParam(QStringLiteral("CheckCCNo")).trimmed();
    if (!card.isEmpty()) {
        // Deciphered here: the key never enters a statement or the log.
        const QVariantList matches = CardPayments(card);
        // No match has to give an empty result, so a condition that is never true is added.
        // Leaving the condition out would list the payments as if no card number had been entered.
        AddWhere(matches.isEmpty() ? QStringLiteral("1=0")
                                   : QLatin1Char('(') +
                                         ServerSQL::BoundValueList(QStringLiteral("PM.PaymentNo"),
                                                                   QStringLiteral("CARDMATCH"), matches,
                                                                   GeneratedParams) +
                                         QLatin1Char(')'));
    }
    // 2 lists voided payments and 1 those not voided, where a null Voided counts as not voided.
    // Any other number lists both.
    const qint64 status = NumberParam(QStringLiteral("PayStatus"));
    if (status == 2)
        AddWhere(QStringLiteral("PM.Voided='Y'"));
    else if (status == 1)
        AddWhere(QStringLiteral("(PM.Voided Is Null Or PM.Voided='N')"));
    if (!TextParam(QStringLiteral("NameOnCheck")).isEmpty()) {
        GeneratedParams.insert(QStringLiteral("NAMEONCHECKUPPER"), TextParam(QStringLiteral("NameOnCheck")).toUpper());
        AddWhere(QStringLiteral("Upper(PM.PayeeName)=:NAMEONCHECKUPPER"));
    }
}

void TdmServerPaymentAnalysis::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    // Both lists belong to the object and are only appended to. Conditions left from an earlier
    // run would narrow this one, and their generated parameters would stay behind with them.
    WhereSQL.clear();
    GeneratedParams.clear();
    AddConditions();
    const QString where = SQLProcs::WhereClause(WhereSQL, QStringLiteral("AND"));
    // With an invoice given, the details are joined inner and a payment shows only its items on
    // that invoice. Otherwise the left join keeps payments that have no details at all, for
    // example a wholly unapplied one.
    const bool byInvoice = NumberParam(QStringLiteral("InvoiceRecNo")) > 0;
    QString source = byInvoice ? QStringLiteral("From PayDtl PD Join Payment PM on Pm.PaymentNo=PD.Payment_LinkNo Join "
                                                "Profile P On P.ProfileNo=PM.Profile_LinkNo ")
                               : QStringLiteral("from Payment PM Join Profile P On P.ProfileNo=PM.Profile_LinkNo left "
                                                "Join PayDtl PD on Pm.PaymentNo=PD.Payment_LinkNo ");
    source += QStringLiteral("left join Booking B on B.BookingNo=PD.Booking_LinkNo left join Invoice I on "
                             "I.InvoiceNo=PD.Invoice_LinkNo ");
    // The extra condition names PD and goes into a copy, since the journal entry query below
    // reuses where and has no PD. The exists condition picks the payments; this one also drops
    // their items on other invoices.
    QString mainWhere = where;
    if (byInvoice)
        mainWhere = SQLProcs::WhereClause(QStringList(WhereSQL) << QStringLiteral("PD.Invoice_LinkNo=:InvoiceRecNo"),
                                          QStringLiteral("AND"));
    // A payment with three details comes back as three rows that repeat its own columns. Ordering
    // by PaymentNo keeps these rows together, and PayDtlNo gives the nested items a fixed order.
    const QString sql = QStringLiteral("Select pm.PaymentDate, pm.CKCCNo, pm.Remarks, pm.EquivAmount, pm.AppExCr, "
                                       "pm.Profile_LinkNo, pm.PayMethod_LinkNo, Pm.PaymentNo, P.Name, I.InvoiceNo, "
                                       "I.InvoiceNumber, B.BookingNo, B.StartingTicketNo, B.ConfirmNo, B.PassengerName, "
                                       "B.Itinerary, PD.Amount, I.InvoiceType_LinkCode, I.Remarks InvoiceRemarks ") +
                        source + mainWhere + QStringLiteral(" order by Pm.PaymentNo, PD.PayDtlNo");
    ProcessMasterDetailQuery(MainQuery, DataSet, sql, QStringLiteral("PaymentNo"), {QStringLiteral("InvoiceQuery")},
                             QString(), true, true, 0, 0, 0, nullptr, true);
    // The second query uses the same conditions as the first, so its lines belong to payments
    // already in DataSet, and it is not run when the first found none. The inner joins give no
    // rows for a payment without a journal entry, and lines with an FC_LinkNo are left out.
    if (!IsParamNull(QStringLiteral("PrintJE")) && GetParamAsBoolean(QStringLiteral("PrintJE")) && !DataSet.IsEmpty()) {
        const QString je = QStringLiteral("Select Pm.PaymentNo, JD.Branch_LinkNo, JD.DebitAmount, JD.CreditAmount, "
                                          "JD.Remarks JEQuery_Remarks, GL.GLNo, GL.GLName From Payment Pm Join Profile P "
                                          "On P.ProfileNo=PM.Profile_LinkNo join JE J on "
                                          "Pm.JERecord_LinkNo=J.JERecordNo join JEDtl JD on "
                                          "JD.JERecord_LinkNo=J.JERecordNo And JD.FC_LinkNo Is Null join GL on "
                                          "GL.GLNo=JD.GL_LinkNo and GL.Agency_LinkNo=PM.Agency_LinkNo ") +
                           where + QStringLiteral(" order by Pm.PaymentNo, JD.IndexNo, JD.JEDtlNo");
        TModuleQuery q(QStringLiteral("JEQuery"));
        ProcessMasterDetailQuery(q, DataSet, je, QStringLiteral("PaymentNo"), {QStringLiteral("JEQuery")}, QString(),
                                 true, true, 0, 0, 0, nullptr, true);
    }
    DataSet.First();
}
