/*
 * Builds a small modal box with a caption, a text field and an Ok button, and wraps it in one call
 * that shows the box and brings the edited text back.
 */
#include "statements/ui/TfmStmtRemarksDlg.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

TfmStmtRemarksDlg::TfmStmtRemarksDlg(QWidget *Owner) : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmStmtRemarksDlg"));
    setWindowTitle(QStringLiteral("Statement Remarks"));
    setFixedSize(420, 260);
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Makes this the button that Enter triggers from the dialog. Inside the memo, Enter still
    // starts a new line.
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(Label1);
    layout->addWidget(Memo1, 1);
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    Created();
}

void PromptStatementRemarks(const QString &Caption, const QString &DefaultText, QString &Remarks)
{
    auto dlg = std::make_unique<TfmStmtRemarksDlg>();
    dlg->Label1->setText(Caption);
    dlg->Memo1->setPlainText(DefaultText);
    // Waits until the box is closed. The result is not looked at, and the memo can still be read
    // because dlg lives until the function ends.
    dlg->exec();
    // Line breaks as the report's word wrap expects them.
    Remarks = dlg->Memo1->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}
