#pragma once

#include <QList>
#include <QString>

// The payable dialog's rules on plain values: the checks before a save,
// whether an entry is proposed after it, the proposed entry's lines and
// remarks. Amounts in cents, rates in hundredths of a percent.
namespace PayableDlgRules
{
// Payment permission levels: 0 read only, 1 read/write, 2 read/write/delete,
// 3 none, 4 create. Raise "You Do Not Have Permission To Create Payables."
// and "You Do Not Have Permission To View Payables.".
void CheckCreatePermission(int Level);
void CheckViewPermission(int Level);
// OK is offered for levels 1 and 2, and for 4 on a new payable.
bool CanSave(int Level, bool IsNew);

// What the dialog's inputs hold when OK is pressed. A date edit gives its
// date (null when empty) and its text (an expression stays text).
struct TInput
{
    qint64 Amount = 0;
    qint64 PayeeNo = 0;
    bool Recurring = false;
    QString CreationText, PayableText;
    bool HasCreationDate = false, HasPayableDate = false;
    // Date Entered later than Date Payable (both set).
    bool CreationAfterPayable = false;
};
enum class TControl { None, PayableDate, Payee, Amount, CreationDate };
struct TFailure
{
    QString Message;
    TControl Focus = TControl::None;
};
// The first failing check in the dialog's order; an empty message when all
// pass. The duplicate-reference question comes after these.
TFailure Validate(const TInput &In);
// A date expression: "=" and at least one more character.
bool IsDateExpression(const QString &Text);

// JEPrompt "P" asks first, "R" and "M" propose without asking, any other
// letter proposes nothing.
enum class TOffer { Nothing, Ask, Propose };
TOffer Offer(const QString &JEPrompt);

struct TLine
{
    qint32 GLNo = 0;
    qint32 BranchNo = -1;
    qint64 Debit = 0;
    qint64 Credit = 0;
    bool operator==(const TLine &) const = default;
};
struct TProposalInput
{
    qint64 Amount = 0;
    qint32 OperatingPayableGL = 0;
    qint32 DefaultGLBranch = -1;
    // The payee's accounts; 0 for none. Branch -1 takes the default.
    qint32 GL1 = 0, GL2 = 0, GL2Rate = 0, PayeeGLBranch = -1;
    qint32 TaxPayableGL = 0, TaxReceivableGL = 0;
    qint32 CountryVersionNo = 1;
    qint32 AgencyTaxRate = 0;
};
// A credit of the amount on the operating-payables account, then the
// debits on the payee's accounts: split by the tax included in the amount
// when the second account is a GST/VAT account in country versions 2 to 8,
// else by the second account's rate. A rate of -1 splits nothing: the
// whole amount goes to the first account, so the entry balances.
QList<TLine> ProposeLines(const TProposalInput &In);
// "remarks:Payable name", or "Payable name" without remarks.
QString EntryRemarks(const QString &Remarks, const QString &PayeeName);
} // namespace PayableDlgRules
