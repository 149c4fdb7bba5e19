// General-Ledger > Void: the last end of period or year end, asked in message boxes.
#include "controls/TShellActions.h"
#include "ledger/client/TDMLocalJE.h"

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
} // namespace

VESKO_REGISTER_SHELL_ACTION(VoidLastEndOfPeriod, QStringLiteral("VoidLastEndOfPeriod"),
                            [](QWidget *Owner, const QVariantMap &) { TDMLocalJE::VoidLastEndOfPeriod(AskOver(Owner)); })
VESKO_REGISTER_SHELL_ACTION(VoidLastYearEnd, QStringLiteral("VoidLastYearEnd"),
                            [](QWidget *Owner, const QVariantMap &) { TDMLocalJE::VoidLastYearEnd(AskOver(Owner)); })
