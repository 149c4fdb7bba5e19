/*
 * Builds the file and issue-date rows that several report dialogs put at the top of their criteria
 * panel, and connects the file button to its edit. The widgets get Panel as parent, so it owns
 * them, and the returned struct holds plain pointers that are valid while Panel lives.
 */
#include "reconciliation/reports/SettlementFileControls.h"

#include "controls/TDateEdit.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace SettlementFileControls
{
TControls Build(QWidget *Panel, const QString &FileCaption, const QString &Prefix, const QString &Filter)
{
    TControls c;
    c.Grid = new QGridLayout(Panel);
    c.FileButton = new QPushButton(FileCaption, Panel);
    // Prefix makes the object names differ between dialogs: ACH would give BtnACHFile and
    // EditACHFile.
    c.FileButton->setObjectName(QStringLiteral("Btn") + Prefix + QStringLiteral("File"));
    c.FileEdit = new QLineEdit(Panel);
    c.FileEdit->setObjectName(QStringLiteral("Edit") + Prefix + QStringLiteral("File"));
    c.Grid->addWidget(c.FileButton, 0, 0);
    c.Grid->addWidget(c.FileEdit, 0, 1, 1, 3);
    auto date = [Panel](const char *Name) {
        auto *edit = new TDateEdit(Panel);
        edit->setObjectName(QString::fromLatin1(Name));
        // Either end of the date range may stay blank, and date expressions are left unresolved.
        edit->SetAllowBlank(true);
        edit->SetResolveDateExpr(false);
        return edit;
    };
    c.DateFrom = date("DateEdit1");
    c.DateTo = date("DateEdit2");
    c.Grid->addWidget(new QLabel(QStringLiteral("Issue &Date"), Panel), 1, 0);
    c.Grid->addWidget(c.DateFrom, 1, 1);
    c.Grid->addWidget(new QLabel(QStringLiteral("To"), Panel), 1, 2);
    c.Grid->addWidget(c.DateTo, 1, 3);
    // The handler runs after Build has returned, so it captures the edit's pointer by value and
    // not the local struct.
    QLineEdit *edit = c.FileEdit;
    QObject::connect(c.FileButton, &QPushButton::clicked, Panel, [Panel, edit, FileCaption, Filter] {
        const QString name = QFileDialog::getOpenFileName(Panel, FileCaption, edit->text(), Filter);
        // Cancelling the dialog returns an empty name, and the edit then keeps its text.
        if (!name.isEmpty())
            edit->setText(name);
    });
    return c;
}
} // namespace SettlementFileControls
