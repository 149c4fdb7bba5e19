/*
 * Runs the header checks in a fixed order and stops at the first that fails, with Field set before
 * the exception is thrown; a missing invoice number is drawn last, so a header refused earlier
 * uses up no number.
 */
#include "invoices/client/TInvoiceHeaderCheck.h"

QString TInvoiceHeaderCheck::RangeMessage()
{
    return QStringLiteral("Value Must Be In Range 1 to %1").arg(MaxInvoiceNumber);
}

void TInvoiceHeaderCheck::Refuse(TField AField, const QString &Text)
{
    Field = AField;
    throw ERefused(Text);
}

void TInvoiceHeaderCheck::Validate()
{
    Field = fdNone;
    NumberDrawn = false;
    // An issue date equal to EOPDate is refused too.
    if (IssueDateEnabled && IssueDate.isValid() && EOPDate.isValid() && IssueDate <= EOPDate)
        Refuse(fdIssueDate, QStringLiteral("Cannot enter invoice in a closed End-Of-Period."));
    if (!IssueDate.isValid())
        Refuse(fdIssueDate, QStringLiteral("Issue Date Is Missing."));
    if (ClientNo <= 0)
        Refuse(fdClient, QStringLiteral("Client Name Is Missing."));
    if (NewInvoice && !BranchActive)
        Refuse(fdBranch, QStringLiteral("Cannot Create An Invoice For An Inactive Branch"));
    // A voided invoice may keep number 0, and a number already present is not range-checked here.
    if (InvoiceNumber == 0 && !InvoiceVoided) {
        qint64 drawn = 0;
        if (DrawNumber) {
            try {
                drawn = DrawNumber();
            } catch (const std::exception &) {
                drawn = 0; // the number stays empty and is refused below
            }
        }
        InvoiceNumber = drawn;
        if (InvoiceNumber <= 0 || InvoiceNumber > MaxInvoiceNumber)
            Refuse(fdInvoiceNumber, RangeMessage());
        NumberDrawn = true;
    }
}
