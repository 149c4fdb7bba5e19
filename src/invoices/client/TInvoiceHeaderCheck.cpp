#include "invoices/client/TInvoiceHeaderCheck.h"

#include <limits>

void TInvoiceHeaderCheck::Refuse(TField AField, const QString &Text)
{
    Field = AField;
    throw ERefused(Text);
}

void TInvoiceHeaderCheck::Validate()
{
    Field = fdNone;
    NumberDrawn = false;
    if (IssueDateEnabled && IssueDate.isValid() && EOPDate.isValid() && IssueDate <= EOPDate)
        Refuse(fdIssueDate, QStringLiteral("Cannot enter invoice in a closed End-Of-Period."));
    if (!IssueDate.isValid())
        Refuse(fdIssueDate, QStringLiteral("Issue Date Is Missing."));
    if (ClientNo <= 0)
        Refuse(fdClient, QStringLiteral("Client Name Is Missing."));
    if (NewInvoice && !BranchActive)
        Refuse(fdBranch, QStringLiteral("Cannot Create An Invoice For An Inactive Branch"));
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
        if (InvoiceNumber <= 0 || InvoiceNumber > std::numeric_limits<qint32>::max())
            Refuse(fdInvoiceNumber, QStringLiteral("Value Must Be In Range 1 to 2147483647"));
        NumberDrawn = true;
    }
}
