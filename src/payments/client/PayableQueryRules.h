#pragma once

#include <QDate>
#include <QList>
#include <QString>

// The payable query screen's rules on the selected rows: what one issued
// check pays, which rows may generate payables, what a void does and which
// numbers the printed report receives. Amounts in cents.
namespace PayableQueryRules
{
constexpr int StatusToBePaid = 1, StatusPaid = 2, StatusRecurring = 3;

struct TRow
{
    qint64 PayableNo = 0; // a vendor row's booking number
    QString Type;         // "O" operating payable, "V" vendor booking
    qint64 ProfileNo = 0;
    int Status = StatusToBePaid;
    qint64 Amount = 0;
    QString Remarks;
    QDate PayableDate;
};

// One payment for the selected rows, in list order.
struct TIssue
{
    // 1 operating payables, 2 vendor bookings.
    int Kind = 0;
    QList<qint64> PayableNos; // kind 1 only
    QList<qint64> BookingNos; // kind 2 only
    qint64 ProfileNo = 0;
    qint64 Total = 0;
    // Pay type "Made" (2) for a total of 0 or more, else "Received" (1);
    // the payment's amount is the absolute total.
    int PayType = 2;
    qint64 Amount = 0;
    QString Remarks;      // the last row's, trimmed (kind 1)
    QDate ResubmitDate;   // the last row's date payable (kind 2)
};
// Raises "Cannot Issue One Payment To Multiple Profiles.", the selection
// message (InvalidSelectionText) or, with no rows, the "none selected"
// text.
TIssue CollectPayablesToPay(const QList<TRow> &Rows);
QString InvalidSelectionText();

// Raises unless every row is recurring.
void CheckGenerate(const QList<TRow> &Rows);

enum class TVoid { Ignore, RefusePaid, Ask };
// A vendor row is left alone; a paid payable is refused ("Cannot Void A
// Paid Payable."); any other asks first.
TVoid VoidAction(const TRow &Row);
QString VoidQuestion(qint64 PayableNo);

// The screen's buttons by the user's payment permission level (0 read
// only, 1 read/write, 2 read/write/delete, 3 none, 4 create) and the number
// of selected rows.
struct TButtons
{
    bool New = false, Void = false, Copy = false, IssueCheck = false, Generate = false, Print = false,
         ViewPayment = false;
};
TButtons Buttons(int PaymentLevel, int Selected);

// The numbers the operating payables report receives: operating payables
// only, never a vendor row's booking number.
QList<qint64> PrintList(const QList<TRow> &Rows);
} // namespace PayableQueryRules
