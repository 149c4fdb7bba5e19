/*
 * Builds the select statement that lists payments, and answers separately whether a payment's
 * receipt may be reprinted. The field and parameter definitions come first; PrepareQuery then
 * turns each supplied parameter into a condition, and those conditions decide which tables are
 * joined and whether the rows must be made distinct. Permission and agency limits are added ahead
 * of the optional filters, so they hold for a single-record lookup as well. Card numbers are the
 * exception to plain SQL filtering: a helper query runs while the statement is still being
 * prepared, deciphers candidate numbers in memory and hands back payment numbers to filter on.
 */
#include "payments/server/TdmServerPaymentQuery.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "foundation/text/CreditCardFuncs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/ServerSQL.h"
#include "framework/server/TModuleQuery.h"

#include <climits>

VESKO_REGISTER_SERVER_MODULE(TdmServerPaymentQuery)

void TdmServerPaymentQuery::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    // The aliases used from here on must agree with the from clause in PrepareQuery: P is Payment
    // and PR is the left-joined Profile, so the two PR fields come back null for a payment without
    // a profile. The enciphered CkCCNoEncrypt column is not made a field; MatchingCardPayments
    // reads it itself.
    TdmServerBaseQuery::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.SetName(QStringLiteral("paymentQuery"));
    FieldDefs.TableName = QStringLiteral("Payment");
    FieldDefs.TableAlias = QStringLiteral("P");
    const QString p = QStringLiteral("P");
    FieldDefs.Add(QStringLiteral("paymentNo"), ftLargeint, TVeskoFieldFlagsSet{tffPKField}, p);
    FieldDefs.Add(QStringLiteral("paymentDate"), ftDateTime, p);
    FieldDefs.AddString(QStringLiteral("ckCCNo"), 40, p);
    FieldDefs.Add(QStringLiteral("amount"), ftLargeint, p);
    FieldDefs.Add(QStringLiteral("bank_LinkNo"), ftInteger, p);
    FieldDefs.Add(QStringLiteral("payType_LinkNo"), ftInteger, p);
    FieldDefs.Add(QStringLiteral("payMethod_LinkNo"), ftInteger, p);
    FieldDefs.Add(QStringLiteral("profile_LinkNo"), ftLargeint, p);
    FieldDefs.Add(QStringLiteral("JERecord_LinkNo"), ftLargeint, p);
    FieldDefs.AddString(QStringLiteral("submitTo_LinkCode"), 1, p);
    FieldDefs.AddString(QStringLiteral("name"), 150, QStringLiteral("PR"));
    FieldDefs.AddString(QStringLiteral("profileType_LinkCode"), 1, QStringLiteral("PR"));
    FieldDefs.AddString(QStringLiteral("remarks"), 255, p);
    FieldDefs.AddString(QStringLiteral("paymentGroup"), 80, p);
    FieldDefs.Add(QStringLiteral("dateCleared"), ftDateTime, p);
    FieldDefs.AddString(QStringLiteral("currencyCode"), 3, p);
    FieldDefs.AddString(QStringLiteral("code"), 20, p);
    FieldDefs.AddString(QStringLiteral("payeeName"), 80, p);
    FieldDefs.Add(QStringLiteral("branch_LinkNo"), ftInteger, p);
    // A payment can appear in several deposit details. The minimum reduces them to one number,
    // since a subquery in the select list may return one row at most, and it gives null when the
    // payment is in no deposit.
    FieldDefs.Add(QStringLiteral("deposit_LinkNo"), ftLargeint, p,
                  QStringLiteral("(select min(Deposit_LinkNo) from DepositDtl where Receipt_LinkNo=p.PaymentNo)"));
    FieldDefs.AddString(QStringLiteral("invoiceRef"), 20, p);
    // Counting in a subquery rather than through a join keeps one row per payment, and gives 0
    // instead of null when there are no attachments.
    FieldDefs.Add(QStringLiteral("attachmentCount"), ftInteger, p,
                  QStringLiteral("(select count(*) from attachmentpayment where payment_linkno=p.paymentno)"));
}

// PrepareQuery looks these parameters up by name, and writes some of the names, such as bankGroup,
// branchGroup and invoiceRef, into the SQL as placeholders. A renamed parameter has to be changed
// in both places.
void TdmServerPaymentQuery::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseQuery::AddParamDefs(Params, NoChildDefs);
    Params.AddLargeInt(QStringLiteral("invoiceNo"));
    Params.AddLargeInt(QStringLiteral("invoiceNumber"));
    Params.AddDate(QStringLiteral("paymentDateFrom"));
    Params.AddDate(QStringLiteral("paymentDateTo"));
    Params.Add(QStringLiteral("payType"), ftInteger, {1, 2, 3, 4}, true);
    Params.AddBoolean(QStringLiteral("cleared"));
    Params.AddDate(QStringLiteral("dateClearedFrom"));
    Params.AddDate(QStringLiteral("dateClearedTo"));
    Params.AddString(QStringLiteral("paymentGroup"));
    Params.AddStringCompare(QStringLiteral("remarksCombo"));
    Params.AddString(QStringLiteral("remarks"));
    Params.AddLargeInt(QStringLiteral("amountFrom"));
    Params.AddLargeInt(QStringLiteral("amountTo"));
    Params.Add(QStringLiteral("payMethod"), ftInteger, {1, 2, 3, 4, 5, 6, 7}, true);
    Params.AddBoolean(QStringLiteral("onlyUnapplied"));
    Params.AddInteger(QStringLiteral("checkNoFrom"));
    Params.AddInteger(QStringLiteral("checkNoTo"));
    Params.AddInteger(QStringLiteral("bankGroup"));
    Params.AddInteger(QStringLiteral("bankNo"));
    Params.AddString(QStringLiteral("paymentCode"));
    Params.AddStringCompare(QStringLiteral("creditCardCombo"));
    Params.AddString(QStringLiteral("creditCardNo"));
    Params.AddLargeInt(QStringLiteral("profileNo"));
    Params.Add(QStringLiteral("profileType"), ftString,
               {QStringLiteral("I"), QStringLiteral("C"), QStringLiteral("V"), QStringLiteral("A"), QStringLiteral("O")});
    Params.AddStringCompare(QStringLiteral("payeeNameCombo"));
    Params.AddString(QStringLiteral("payeeName"));
    Params.AddBoolean(QStringLiteral("voidedOnly"));
    Params.AddInteger(QStringLiteral("branchGroup"));
    Params.AddInteger(QStringLiteral("branchNo"));
    Params.AddString(QStringLiteral("invoiceRef"));
    Params.AddLargeInt(QStringLiteral("bookingNo"));
    Params.AddBoolean(QStringLiteral("hasAttachments"));
    Params.AddLargeInt(QStringLiteral("invoiceClientNo"));
}

// Limits a column to the values chosen in a list parameter. The count is tested first, so an empty
// list adds no condition and returns false instead of producing an "in" with nothing behind it.
// With 1 and 3 chosen for payType, payments of the other types drop out.
bool TdmServerPaymentQuery::AddCheckedListWhere(const QString &Column, const QString &ParamName)
{
    int count = 0;
    QString set;
    GetListParamAsSQLSet(ParamName, count, set, true);
    return count > 0 && AddWhere(Column + QStringLiteral(" in ") + set);
}

// Filters on the size of the amount whatever its sign, so a payment of 50 and one of -50 are
// treated alike. A bound of zero counts as not given. The bounds may come in either order and with
// either sign: from -50 to 20 becomes 20 to 50, or -50 to -20.
void TdmServerPaymentQuery::AddAmountWhere()
{
    const qint64 from = Int(QStringLiteral("amountFrom"));
    const qint64 to = Int(QStringLiteral("amountTo"));
    if (from == 0 && to == 0)
        return;
    // The amount without its sign against the bounds; one bound compares that bound alone.
    const qint64 a = qAbs(from), b = qAbs(to);
    QString positive, negative;
    if (a != 0 && b != 0) {
        positive = SQLProcs::NumRangeWhere(QStringLiteral("P.Amount"), qMin(a, b), qMax(a, b));
        negative = SQLProcs::NumRangeWhere(QStringLiteral("P.Amount"), -qMax(a, b), -qMin(a, b));
        // When both bounds have the same size the negative side shrinks to one value, so it is
        // written as an equality: from 50 to 50 accepts -50 here and 50 through the positive
        // range.
        if (a == b)
            negative = QStringLiteral("P.Amount=") + QString::number(-a);
    } else {
        // With a single bound, v is its size. An upper bound of 100 alone means between -100 and
        // 100, one unbroken range around zero, so it is added at once. A lower bound of 100 alone
        // leaves two separate pieces, 100 and above or -100 and below, which are joined with Or at
        // the end.
        const qint64 v = a != 0 ? a : b;
        if (a == 0) {
            AddWhere(QStringLiteral("P.Amount Between %1 and %2").arg(-v).arg(v));
            return;
        }
        positive = QStringLiteral("P.Amount>=%1").arg(v);
        negative = QStringLiteral("P.Amount<=%1").arg(-v);
    }
    AddWhere(QStringLiteral("(%1 Or %2)").arg(negative, positive));
}

// Returns the numbers of the payments whose deciphered card or account number meets the
// comparison. The database cannot compare the enciphered column with typed text, so the candidates
// are fetched and tested one by one. AddCardNumberWhere fills Digits for equal and not equal only;
// the other comparisons work from Text. The result already reflects negated comparisons, so
// callers must not negate it again.
QVariantList TdmServerPaymentQuery::MatchingCardPayments(int CompareType, const QString &Digits, const QString &Text)
{
    TModuleQuery q(QStringLiteral("CardCandidates"));
    QString sql = QStringLiteral("select P.PaymentNo, P.CkCCNoEncrypt from Payment P where P.Agency_LinkNo=:AgencyNo and "
                                 "P.PayMethod_LinkNo in (3, 5, 7) and P.CkCCNoEncrypt is not null");
    // For an equality search the masked text in CkCCNo narrows the candidates before anything is
    // deciphered. Four digits are the least the second form needs: a search starting with 1234
    // looks for "1234-XXXX". A stored CkCCNo must have one of the two forms to be found this way.
    // The other comparisons cannot be judged from a masked number, so they go through all
    // candidates of the agency.
    const bool maskedPrefilter = CompareType == SQLProcs::scEqual && Digits.size() >= 4;
    if (maskedPrefilter)
        sql += QStringLiteral(" and (Upper(P.CKCCNo)=:MASKEDCC or Upper(P.CKCCNo)=:MASKEDCC4)");
    q.SetSQL(sql);
    AssignQueryParams(q, nullptr, true);
    if (maskedPrefilter) {
        // These two placeholders exist in the SQL only when the prefilter was appended, so the
        // same flag guards both places.
        q.SetParam(QStringLiteral("MASKEDCC"), CreditCardFuncs::MaskCardNumber(Digits).toUpper());
        q.SetParam(QStringLiteral("MASKEDCC4"), Digits.left(4) + QStringLiteral("-XXXX"));
    }
    OpenQuery(q, false);
    QVariantList found;
    const QString wanted = Text.toUpper();
    for (TQueryResultDataSet &rows = *q.Rows(); !rows.Eof(); rows.Next()) {
        // Field 1 is the enciphered number and field 0 the payment number, following the column
        // order of the select above.
        const QString clear = DatabaseDM().DecryptBytes(rows.Fields(1)->Value());
        const QString digits = CreditCardFuncs::CardDigitsOnly(clear);
        bool match = false;
        switch (CompareType) {
        case SQLProcs::scEqual: match = !Digits.isEmpty() ? digits == Digits : clear.toUpper() == wanted; break;
        case SQLProcs::scNotEqual: match = !Digits.isEmpty() ? digits != Digits : clear.toUpper() != wanted; break;
        // From here on the text is tried against both the number as stored and its bare digits.
        // For a stored "1234-5678", a search for "3456" is contained only in the digits and "4-5"
        // only in the stored form. The positive comparisons accept either hit, while the negative
        // ones require both forms to miss.
        case SQLProcs::scStartingWith: match = clear.toUpper().startsWith(wanted) || digits.startsWith(wanted); break;
        case SQLProcs::scContains: match = clear.toUpper().contains(wanted) || digits.contains(wanted); break;
        case SQLProcs::scNotStartingWith: match = !clear.toUpper().startsWith(wanted) && !digits.startsWith(wanted); break;
        case SQLProcs::scNotContaining: match = !clear.toUpper().contains(wanted) && !digits.contains(wanted); break;
        default: match = clear.toUpper() == wanted || digits == wanted; break;
        }
        if (match)
            found << rows.Fields(0)->AsLargeInt();
    }
    q.Close();
    return found;
}

// Turns the card number filter into one condition covering two kinds of payment: those with an
// enciphered number, matched in memory, and those whose number is compared as plain column text.
// Without a comparison type the typed number has no effect.
void TdmServerPaymentQuery::AddCardNumberWhere()
{
    const int t = Has(QStringLiteral("creditCardCombo")) ? GetParamAsInteger(QStringLiteral("creditCardCombo")) : 0;
    const QString v = GetParamAsString(QStringLiteral("creditCardNo"));
    if (t <= 0)
        return;
    // Blank and not blank need no typed value, so they are handled before the check that gives up
    // on an empty one.
    if (t == SQLProcs::scBlank || t == SQLProcs::scNotBlank) {
        AddWhere(BuildStringCompareSQL(QStringLiteral("P.CKCCNo"), QStringLiteral("creditCardNo"), false, true, false, t));
        return;
    }
    if (v.isEmpty())
        return;
    QString digits;
    // Equality ignores separators by comparing digits alone. If the typed text holds no digits,
    // there is nothing to compare with a card, and the text is checked against CkCCNo for every
    // payment method instead.
    if (t == SQLProcs::scEqual || t == SQLProcs::scNotEqual) {
        digits = CreditCardFuncs::CardDigitsOnly(CreditCardFuncs::ExtractCardDigits(v));
        if (digits.isEmpty()) {
            AddWhere(BuildStringCompareSQL(QStringLiteral("P.CKCCNo"), QStringLiteral("creditCardNo"), false, true, false, t));
            return;
        }
    }
    // Card and account methods: the numbers deciphered here, applied as payment numbers.
    const QVariantList matches = MatchingCardPayments(t, digits, v);
    // No matches must mean that no enciphered payment qualifies, hence the condition that is never
    // true; leaving the condition out would let them all through. This holds for not equal too,
    // because the list contains the payments that passed the comparison.
    const QString cards = matches.isEmpty()
                              ? QStringLiteral("1=0")
                              : ServerSQL::BoundValueList(QStringLiteral("P.PaymentNo"), QStringLiteral("CARDMATCH"), matches,
                                                          GeneratedParams);
    const QString others = BuildStringCompareSQL(QStringLiteral("P.CkCCNo"), QStringLiteral("creditCardNo"), false,
                                                 t != SQLProcs::scEqual && t != SQLProcs::scNotEqual, false, t);
    // The method list 3, 5, 7 appears here twice and again in the MatchingCardPayments query, and
    // the three must stay the same. A payment with one of these methods but no enciphered number
    // falls in neither half and is left out.
    AddWhere(QStringLiteral("((P.PayMethod_LinkNo in (3, 5, 7) and p.ckccnoencrypt is not null and %1) Or "
                            "(not P.PayMethod_LinkNo in (3, 5, 7) and %2))")
                 .arg(cards, others));
}

QString TdmServerPaymentQuery::PrepareQuery()
{
    LogMaskedParams = QStringLiteral("creditCardNo");
    TdmServerBaseQuery::PrepareQuery();
    // The permission level is checked before the filters are built, so a refused user gets the
    // exception before any card number is deciphered.
    TBaseDatabaseDataModule &dm = DatabaseDM();
    if (dm.AppType() == 1 && dm.KDVUserPermissions().PaymentPermissions == TKDVUserPermissions::NoLevel)
        throw Exception(QStringLiteral("You Do Not Have Permission To View Payments"));
    AddWhere(QStringLiteral("P.Agency_LinkNo=:Agency_LinkNo"));
    if (dm.AppType() == 1) {
        // The user's lists are numbers, bound as values.
        const QString branches = dm.KDVUserPermissions().AllowBranchList.trimmed();
        // An empty list or "*" means no branch limit. Otherwise payments without a branch stay
        // visible next to those of the listed branches.
        if (!branches.isEmpty() && branches != QLatin1String("*")) {
            int count = 0;
            SQLProcs::ListToSQLSet(branches, count);
            QVariantList values;
            for (const QString &b : ServerSQL::SplitList(branches))
                values << b.toLongLong();
            AddWhere(QStringLiteral("(P.Branch_LinkNo Is Null Or %1)")
                         .arg(ServerSQL::BoundValueList(QStringLiteral("P.Branch_LinkNo"), QStringLiteral("PAYBRANCH"), values,
                                                        GeneratedParams)));
        }
        const QString banks = dm.KDVUserPermissions().AllowBankList.trimmed();
        // The same rule for an empty list or "*" applies to banks, but there is no alternative for
        // null here: once a bank list is in force, payments without a bank are not shown.
        if (!banks.isEmpty() && banks != QLatin1String("*")) {
            int count = 0;
            SQLProcs::ListToSQLSet(banks, count);
            QVariantList values;
            for (const QString &b : ServerSQL::SplitList(banks))
                values << b.toLongLong();
            AddWhere(QStringLiteral("(%1)").arg(ServerSQL::BoundValueList(QStringLiteral("P.Bank_LinkNo"),
                                                                          QStringLiteral("PAYBANK"), values, GeneratedParams)));
        }
    }
    bool distinct = false;
    // A lookup by record number skips all the optional filters below, while the agency, branch and
    // bank limits above still apply to it.
    if (Has(QStringLiteral("recNo"))) {
        AddWhere(QStringLiteral("P.PaymentNo=:recNo"));
    } else {
        // These two conditions refer to the payment details, so adding either one makes the PayDtl
        // join below necessary. The join can repeat a payment: one with three details on the same
        // invoice would come back three times, which is why the same flag also asks for distinct
        // rows.
        if (AddParamWhere(QStringLiteral("PD.Invoice_LinkNo"), QStringLiteral("invoiceNo"), LLONG_MIN))
            distinct = true;
        if (AddParamWhere(QStringLiteral("PD.Booking_LinkNo"), QStringLiteral("bookingNo"), LLONG_MIN))
            distinct = true;
        // These two conditions use the invoice alias I, which exists only in the first of the two
        // from clauses below. The test that chooses that clause must name the same two parameters.
        AddParamWhere(QStringLiteral("i.client_linkno"), QStringLiteral("invoiceClientNo"), LLONG_MIN);
        AddParamWhere(QStringLiteral("i.invoicenumber"), QStringLiteral("invoiceNumber"), LLONG_MIN);
        {
            TSQLParamMap values;
            values.Set(QStringLiteral("paymentDateFrom"), ParamValue(QStringLiteral("paymentDateFrom")))
                .Set(QStringLiteral("paymentDateTo"), ParamValue(QStringLiteral("paymentDateTo")));
            AddWhere(SQLProcs::DateRangeWhere(QStringLiteral("P.PaymentDate"), values, QStringLiteral("paymentDateFrom"),
                                              QStringLiteral("paymentDateTo"), false, dm.DBType()));
        }
        AddCheckedListWhere(QStringLiteral("P.PayType_LinkNo"), QStringLiteral("payType"));
        // The filter has three states: not given shows both kinds, true only cleared payments,
        // false only those without a clearing date.
        if (Has(QStringLiteral("cleared")))
            AddWhere(GetParamAsBoolean(QStringLiteral("cleared")) ? QStringLiteral("P.DateCleared is not null")
                                                                   : QStringLiteral("P.DateCleared is null"));
        {
            TSQLParamMap values;
            values.Set(QStringLiteral("dateClearedFrom"), ParamValue(QStringLiteral("dateClearedFrom")))
                .Set(QStringLiteral("dateClearedTo"), ParamValue(QStringLiteral("dateClearedTo")));
            AddWhere(SQLProcs::DateRangeWhere(QStringLiteral("P.DateCleared"), values, QStringLiteral("dateClearedFrom"),
                                              QStringLiteral("dateClearedTo"), false, dm.DBType()));
        }
        if (HasText(QStringLiteral("paymentGroup")))
            AddWhere(BuildStringCompareSQL(QStringLiteral("P.PaymentGroup"), QStringLiteral("paymentGroup"), false, false,
                                           true, SQLProcs::scStartingWith));
        if (HasText(QStringLiteral("remarks")))
            AddStringCompareWhere(QStringLiteral("P.Remarks"), QStringLiteral("remarks"), false, true, false,
                                  Has(QStringLiteral("remarksCombo")) ? GetParamAsInteger(QStringLiteral("remarksCombo")) : 0);
        AddAmountWhere();
        AddCheckedListWhere(QStringLiteral("P.PayMethod_LinkNo"), QStringLiteral("payMethod"));
        // Unapplied only when asked for: false adds nothing.
        if (Has(QStringLiteral("onlyUnapplied")) && GetParamAsBoolean(QStringLiteral("onlyUnapplied")))
            AddWhere(QStringLiteral("P.AppExCr<>0"));
        // Within payment method 2 the number is looked up in CheckNo for payment type 2 and in
        // CkCCNo for payment type 1, so the same range is built once for each column. While the
        // range is active, payments with other methods or types are excluded.
        if (Has(QStringLiteral("checkNoFrom")) || Has(QStringLiteral("checkNoTo"))) {
            TSQLParamMap values;
            values.Set(QStringLiteral("checkNoFrom"), ParamValue(QStringLiteral("checkNoFrom")))
                .Set(QStringLiteral("checkNoTo"), ParamValue(QStringLiteral("checkNoTo")));
            const QString checkRange = SQLProcs::IntRangeWhere(QStringLiteral("P.CheckNo"), values,
                                                               QStringLiteral("checkNoFrom"), QStringLiteral("checkNoTo"));
            const QString textRange = SQLProcs::IntRangeWhere(QStringLiteral("P.CKCCNo"), values,
                                                              QStringLiteral("checkNoFrom"), QStringLiteral("checkNoTo"));
            if (!checkRange.isEmpty())
                AddWhere(QStringLiteral("((P.PayMethod_LinkNo=2 and (P.PayType_LinkNo=2 and P.CheckNo is not null and %1) or"
                                        "(P.PayType_LinkNo=1 and P.CkCCNo is not null and P.CkCCNo<>'' and %2)))")
                             .arg(checkRange, textRange));
        }
        // A bank group takes precedence: when it is given, bankNo is ignored. Branch group and
        // branchNo further down work the same way.
        if (Has(QStringLiteral("bankGroup")))
            AddWhere(QStringLiteral("P.Bank_LinkNo In (Select bank_linkno from Bankgroups where groups_linkno=:bankGroup)"));
        else
            AddParamWhere(QStringLiteral("P.Bank_LinkNo"), QStringLiteral("bankNo"), LLONG_MIN);
        if (HasText(QStringLiteral("paymentCode")))
            AddWhere(BuildStringCompareSQL(QStringLiteral("P.Code"), QStringLiteral("paymentCode"), false, false, true,
                                           SQLProcs::scStartingWith));
        AddCardNumberWhere();
        AddParamWhere(QStringLiteral("P.Profile_LinkNo"), QStringLiteral("profileNo"), 1);
        // This tests a column of the left-joined profile, so choosing a profile type also drops
        // payments that have no profile.
        AddListParamWhere(QStringLiteral("Pr.ProfileType_LinkCode"), QStringLiteral("profileType"), QString(), false, true,
                          true);
        if (HasText(QStringLiteral("payeeName")))
            AddStringCompareWhere(QStringLiteral("P.PayeeName"), QStringLiteral("payeeName"), false, true, false,
                                  Has(QStringLiteral("payeeNameCombo")) ? GetParamAsInteger(QStringLiteral("payeeNameCombo")) : 0);
        // Despite the parameter's name, false is a filter too: it hides voided payments, counting
        // a null flag as not voided. Both kinds are shown only when the parameter is not given.
        if (Has(QStringLiteral("voidedOnly")))
            AddWhere(GetParamAsBoolean(QStringLiteral("voidedOnly")) ? QStringLiteral("P.Voided='Y'")
                                                                      : QStringLiteral("(P.Voided Is Null Or P.Voided='N')"));
        if (Has(QStringLiteral("branchGroup")))
            AddWhere(QStringLiteral("P.Branch_LinkNo In (Select branch_linkno from BranchGroups where "
                                    "groups_linkno=:branchGroup and Agency_LinkNo=:AgencyNo)"));
        else
            AddParamWhere(QStringLiteral("P.Branch_LinkNo"), QStringLiteral("branchNo"), LLONG_MIN);
        if (HasText(QStringLiteral("invoiceRef")))
            AddWhere(QStringLiteral("P.InvoiceRef=:invoiceRef"));
        // The placeholder at the front receives either nothing or "not ", so true asks for
        // payments with at least one attachment and false for those with none.
        if (Has(QStringLiteral("hasAttachments")))
            AddWhere(QStringLiteral("%1exists (select * from attachmentpayment ap where ap.payment_linkno=p.paymentno)")
                         .arg(GetParamAsBoolean(QStringLiteral("hasAttachments")) ? QString() : QStringLiteral("not ")));
    }
    QString from;
    if (!Has(QStringLiteral("recNo")) && (Has(QStringLiteral("invoiceNumber")) || Has(QStringLiteral("invoiceClientNo")))) {
        distinct = true;
        from = QStringLiteral("Invoice I Join PayDtl PD on PD.Invoice_LinkNo=I.InvoiceNo Join Payment P on "
                              "P.PaymentNo=PD.Payment_LinkNo ");
        AddWhere(QStringLiteral("I.Agency_LinkNo=:Agency_LinkNo"));
    } else {
        from = QStringLiteral("Payment P ");
        // Payments with a detail on the invoice or booking: an inner join keeps only those.
        if (distinct)
            from += QStringLiteral("Join PayDtl PD On PD.Payment_LinkNo=P.PaymentNo ");
    }
    // A left join keeps payments without a profile in the list; an inner join would lose them.
    from += QStringLiteral("Left Join Profile Pr on Pr.ProfileNo=P.Profile_LinkNo ");
    // Set on every call, including with false, and before the statement is generated from the
    // collected fields and conditions.
    SetSelectDistinct(distinct);
    QString sql;
    GenerateSelectSQL(from, nullptr, sql);
    return sql;
}

bool TdmServerPaymentQuery::AllowReprintReceipt(qint64 PaymentNo)
{
    const QString action = Name() + QStringLiteral(":AllowReprintReceipt");
    GrabDatabaseConnection(action);
    bool allowed = false;
    // The connection grabbed above has to be released under the same action name on both paths, so
    // a failure is caught, the connection released and the exception passed on. The query lives
    // inside the try block and is therefore destroyed before either release.
    try {
        TModuleQuery q(QStringLiteral("ReprintQuery"));
        q.SetSQL(QStringLiteral("select zI.InvoiceType_LinkCode from paydtl zD join invoice zI on zD.invoice_linkno = "
                                "zI.invoiceno WHERE zD.agency_linkno=:AGENCYNO and zD.booking_linkno is null and "
                                "zD.payment_linkno = :PaymentNo"));
        // The general parameters are assigned first and the payment number is then set explicitly
        // from the argument, since it does not come from this query's own filters.
        AssignQueryParams(q, nullptr, true);
        q.SetParam(QStringLiteral("PaymentNo"), PaymentNo);
        OpenQuery(q, false);
        for (TQueryResultDataSet &rows = *q.Rows(); !rows.Eof(); rows.Next()) {
            allowed = rows.Fields(0)->AsString() == QLatin1String("V");
            if (!allowed)
                break;
        }
        q.Close();
    } catch (...) {
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
    return allowed;
}
