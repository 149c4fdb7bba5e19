/*
 * Shows each bank account's two ledger accounts in a list and lets the user change them in edits
 * below it. An account pair is addressed by number: 1 is the primary account and 2 the conversion
 * account, and the list columns, ShowRow and UpdateGridFromFields must agree on that. ShowRow
 * takes a row into the edits and UpdateGridFromFields takes them back.
 */
#include "setup/ui/TfmGLSetupByBankFrame.h"

#include "controls/TCDSListView.h"
#include "controls/TVKGLNoEdit.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "setup/ui/GLSetupAccountPairs.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{
QString BankText(TClientDataSet &Row)
{
    return Row.FieldByName(QStringLiteral("BankNo"))->AsString() + QLatin1Char(' ') +
           Row.FieldByName(QStringLiteral("Remarks"))->AsString();
}
} // namespace

TfmGLSetupByBankFrame::TfmGLSetupByBankFrame(QWidget *Parent) : TfmGLSetupAccountsFrame(Parent)
{
    setObjectName(QStringLiteral("fmGLSetupByBankFrame"));
    auto *grid = new QGridLayout(Panel2);
    Edit1 = new QLineEdit(Panel2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    grid->addWidget(Edit1, 0, 0, 1, 4);
    int at = 0;
    // Places caption and edit side by side: the first account takes grid columns 0 and 1, the
    // second 2 and 3.
    auto add = [&](const char *Caption, const char *Name) {
        TVKGLNoEdit *edit = AddAccount(QString::fromLatin1(Caption), Name);
        grid->addWidget(new QLabel(QString::fromLatin1(Caption), Panel2), 1, at * 2);
        grid->addWidget(edit, 1, at * 2 + 1);
        ++at;
        return edit;
    };
    EditBankGLNo = add("Bank G/L No", "EditBankGLNo");
    EditBankConvGLNo = add("Conv G/L No", "EditBankConvGLNo");
    AddButton->hide();
    DeleteButton->hide();

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("Bank Acct"), QStringLiteral("BankNo"));
    columns.Add(QStringLiteral("Primary G/L"), QStringLiteral("GLNo1"));
    columns.Add(QStringLiteral("Conversion G/L"), QStringLiteral("GLNo2"));
    // The digits after "GLNo" are the pair number, so "GLNo2" asks for pair 2. A column with any
    // other name keeps the text it came with.
    AddModifyListView->OnGetFieldText = [](TCDSListView &Sender, int FieldTag, QString &FieldVal) {
        if (!Sender.Dataset())
            return;
        const QString name = Sender.QueryColFields().Items(FieldTag).FieldName();
        if (name == QLatin1String("BankNo"))
            FieldVal = BankText(*Sender.Dataset());
        else if (name.startsWith(QLatin1String("GLNo")))
            FieldVal = GLSetupAccountPairs::Text(*Sender.Dataset(), name.mid(4).toInt());
    };
}

void TfmGLSetupByBankFrame::Translate()
{
    LoadTranslations(QStringLiteral("FmGLSetupByBankFrame"));
    TfmGLSetupAccountsFrame::Translate();
}

void TfmGLSetupByBankFrame::ShowRow(TClientDataSet &row)
{
    Edit1->setText(BankText(row));
    GLSetupAccountPairs::Load(row, 1, *EditBankGLNo);
    GLSetupAccountPairs::Load(row, 2, *EditBankConvGLNo);
}

// Needs a dataset to be set, and only assigns the fields: posting the row is not done here.
void TfmGLSetupByBankFrame::UpdateGridFromFields()
{
    TClientDataSet &row = *Dataset();
    GLSetupAccountPairs::Store(*EditBankGLNo, row, 1);
    GLSetupAccountPairs::Store(*EditBankConvGLNo, row, 2);
}
