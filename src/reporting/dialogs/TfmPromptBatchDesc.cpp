/*
 * Prompts for one line of text, which callers read through Edit1Text after exec. A handler in the
 * static OnPrompt replaces the user for every instance of the dialog.
 */
#include "reporting/dialogs/TfmPromptBatchDesc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

std::function<void(TfmPromptBatchDesc &)> TfmPromptBatchDesc::OnPrompt;

TfmPromptBatchDesc::TfmPromptBatchDesc(QWidget *Owner) : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmPromptBatchDesc"));
    setWindowTitle(QStringLiteral("Batch Report Description"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Description"), this));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(300);
    row->addWidget(Edit1);
    layout->addLayout(row);
    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    layout->addWidget(Button1, 0, Qt::AlignRight);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

QString TfmPromptBatchDesc::Edit1Text() const
{
    return Edit1->text();
}

int TfmPromptBatchDesc::exec()
{
    if (OnPrompt) {
        OnPrompt(*this);
        // The handler answers by calling accept() or reject() on the dialog. If it calls neither
        // on a new dialog, the result is 0, the same as Rejected.
        return result();
    }
    return TfmBaseDlg::exec();
}
