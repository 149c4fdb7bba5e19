// General-Ledger > Void: the last end of period or year end, asked in message boxes.
#include "controls/ENoRecords.h"
#include "controls/TShellActions.h"
#include "ledger/client/TDMLocalJE.h"
#include "platform/Exception.h"

#include <QMessageBox>
#include <QPointer>

namespace
{
TClientPrompt::TAnswerer AskOver(QWidget *Owner)
{
    QPointer<QWidget> owner(Owner);
    return [owner](TClientPrompt::TKind Kind, const QString &Text) {
        const QString title = QStringLiteral("Vesko Back Office");
        if (Kind == TClientPrompt::pkConfirmYesNo)
            return QMessageBox::question(owner, title, Text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        return QMessageBox::warning(owner, title, Text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
}

// No entry of the kind yet is nothing to void, not a failure: the user is told it as
// information. The message is all that crosses from an application server.
template <class F> void NothingToVoidIsNoFailure(F Void)
{
    try {
        Void();
    } catch (const ENoRecords &) {
        throw;
    } catch (const Exception &e) {
        if (e.Message() == QLatin1String("Record Not Found."))
            throw ENoRecords(e.Message());
        throw;
    }
}
} // namespace

VESKO_REGISTER_SHELL_ACTION(VoidLastEndOfPeriod, QStringLiteral("VoidLastEndOfPeriod"), [](QWidget *Owner, const QVariantMap &) {
    NothingToVoidIsNoFailure([Owner] { TDMLocalJE::VoidLastEndOfPeriod(AskOver(Owner)); });
})
VESKO_REGISTER_SHELL_ACTION(VoidLastYearEnd, QStringLiteral("VoidLastYearEnd"), [](QWidget *Owner, const QVariantMap &) {
    NothingToVoidIsNoFailure([Owner] { TDMLocalJE::VoidLastYearEnd(AskOver(Owner)); });
})
