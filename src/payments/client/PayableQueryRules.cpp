/*
 * Turns the rows selected on the query screen into decisions: one payment to issue, the buttons to
 * enable, and whether rows may be generated, voided or printed. The functions work on copies of
 * the row values and keep no state between calls. CollectPayablesToPay either returns a complete
 * payment or raises, so a caller never receives a partly filled one.
 */
#include "payments/client/PayableQueryRules.h"

#include "foundation/translation/TranslationManager.h"
#include "platform/Exception.h"

namespace PayableQueryRules
{
QString InvalidSelectionText()
{
    auto &tm = Translate::TranslationManager();
    return tm.StrSubstitute(tm.LookupString(QStringLiteral("InvalidPayableSelection"),
                                            QStringLiteral("Cannot Use The Item(S) You Selected To Issue Payable "
                                                           "%STRCHECK%. Please select A Payable Status Of [To Be Paid].")));
}

TIssue CollectPayablesToPay(const QList<TRow> &Rows)
{
    TIssue issue;
    for (const TRow &r : Rows) {
        // Kind 0 doubles as the mark that no row has been read; the first row sets the profile and
        // kind that later rows must match.
        if (issue.Kind == 0) {
            issue.ProfileNo = r.ProfileNo;
            issue.Kind = r.Type == QLatin1String("O") ? 1 : 2;
        }
        // Tested before status and kind, so a row that breaks several rules reports the profile.
        if (r.ProfileNo != issue.ProfileNo)
            throw Exception(QStringLiteral("Cannot Issue One Payment To Multiple Profiles."));
        const int kind = r.Type == QLatin1String("O") ? 1 : 2;
        if (r.Status != StatusToBePaid || kind != issue.Kind)
            throw Exception(InvalidSelectionText());
        if (kind == 1)
            issue.PayableNos << r.PayableNo;
        else
            issue.BookingNos << r.PayableNo;
        issue.Total += r.Amount;
        // Overwritten on every pass, which leaves the last row's values.
        issue.Remarks = r.Remarks.trimmed();
        issue.ResubmitDate = r.PayableDate;
    }
    // Kind is still 0 only when the list was empty, as any row sets it to 1 or 2.
    if (issue.Kind == 0)
        throw Exception(QStringLiteral("No \"To Be Paid\" Payable Selected."));
    // Amounts are summed with their signs: 5000 and -8000 total -3000, giving pay type 1 and an
    // amount of 3000.
    issue.PayType = issue.Total >= 0 ? 2 : 1;
    issue.Amount = issue.Total >= 0 ? issue.Total : -issue.Total;
    return issue;
}

TButtons Buttons(int PaymentLevel, int Selected)
{
    const bool creates = PaymentLevel == 1 || PaymentLevel == 2 || PaymentLevel == 4;
    const bool writes = PaymentLevel == 1 || PaymentLevel == 2;
    TButtons b;
    b.New = creates;
    // Voiding needs exactly one row and level 2; copying also needs a single row but is open to
    // each level that may create.
    b.Void = Selected == 1 && PaymentLevel == 2;
    b.Copy = Selected == 1 && creates;
    b.IssueCheck = Selected > 0 && writes;
    b.Generate = Selected > 0 && writes;
    b.Print = Selected > 0;
    b.ViewPayment = Selected > 0;
    return b;
}

void CheckGenerate(const QList<TRow> &Rows)
{
    // An empty list passes; Buttons keeps Generate off until a row is selected.
    for (const TRow &r : Rows)
        if (r.Status != StatusRecurring)
            throw Exception(QStringLiteral("Cannot Use The Item(s) You Selected To Generate Recurring Payable.  Please "
                                           "Select A Payable Status Of [Recurring]."));
}

TVoid VoidAction(const TRow &Row)
{
    // The type is tested first, so a paid vendor row is ignored, not refused.
    if (Row.Type != QLatin1String("O"))
        return TVoid::Ignore;
    if (Row.Status == StatusPaid)
        return TVoid::RefusePaid;
    return TVoid::Ask;
}

QString VoidQuestion(qint64 PayableNo)
{
    return QStringLiteral("Void payable number ") + QString::number(PayableNo);
}

QList<qint64> PrintList(const QList<TRow> &Rows)
{
    QList<qint64> numbers;
    // Selection order is kept, and a selection of vendor rows alone gives an empty list.
    for (const TRow &r : Rows)
        if (r.Type == QLatin1String("O"))
            numbers << r.PayableNo;
    return numbers;
}
} // namespace PayableQueryRules
