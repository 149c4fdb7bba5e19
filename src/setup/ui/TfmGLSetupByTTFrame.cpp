/*
 * Shows the ledger accounts of each travel type and writes edited ones back to the row. Pairs 1 to
 * 4 are handled for every row, while pairs 8 and 9, the VAT accounts, take part only while
 * m_vatShown is set. ShowRow and UpdateGridFromFields test the same flag, so an edit is stored
 * only under the condition it was loaded under. SetVATShown does not load anything itself, so it
 * has to be called before the first row is shown.
 */
#include "setup/ui/TfmGLSetupByTTFrame.h"

#include "controls/TCDSListView.h"
#include "controls/TVKGLNoEdit.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "setup/ui/GLSetupAccountPairs.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

TfmGLSetupByTTFrame::TfmGLSetupByTTFrame(QWidget *Parent) : TfmGLSetupAccountsFrame(Parent)
{
    setObjectName(QStringLiteral("fmGLSetupByTTFrame"));
    auto *grid = new QGridLayout(Panel2);
    Edit1 = new QLineEdit(Panel2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    grid->addWidget(Edit1, 0, 0, 1, 4);
    int at = 0;
    // Lays the accounts out two to a line below Edit1. The fifth one (at = 4) lands in grid row 3,
    // columns 0 and 1, and the sixth beside it in columns 2 and 3.
    auto add = [&](const char *Caption, const char *Name) {
        TVKGLNoEdit *edit = AddAccount(QString::fromLatin1(Caption), Name);
        auto *label = new QLabel(QString::fromLatin1(Caption), Panel2);
        grid->addWidget(label, 1 + at / 2, (at % 2) * 2);
        grid->addWidget(edit, 1 + at / 2, (at % 2) * 2 + 1);
        ++at;
        return std::pair{edit, label};
    };
    EditSalesGLNo = add("Sales", "EditSalesGLNo").first;
    EditCostGLNo = add("Cost Of Sales", "EditCostGLNo").first;
    EditCommGLNo = add("Commission", "EditCommGLNo").first;
    EditOverGLNo = add("Overrides", "EditOverGLNo").first;
    // The VAT labels are kept in members, unlike the other four, because SetVATShown hides them
    // along with their edits.
    std::tie(EditSalesVATGLNo, LabelSalesVAT) = add("Sales - VAT", "EditSalesVATGLNo");
    std::tie(EditCostVATGLNo, LabelCostVAT) = add("Cost Of Sales - VAT", "EditCostVATGLNo");
    SetVATShown(false);
    AddButton->hide();
    DeleteButton->hide();

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("Travel Type"), QStringLiteral("TravelType"));
    // The number becomes part of the field name, so 8 gives "GLNo8", which the cell handler below
    // turns back into pair 8. The VAT columns end up at positions 5 and 6; the setup dialog relies
    // on this order when it shows only columns 0 to 4.
    for (const auto &[caption, pair] : {std::pair{"Sales", 1}, std::pair{"Cost Of Sales", 2},
                                        std::pair{"Commission", 3}, std::pair{"Overrides", 4},
                                        std::pair{"VAT Sales", 8}, std::pair{"VAT Cost Of Sales", 9}})
        columns.Add(QString::fromLatin1(caption), QStringLiteral("GLNo%1").arg(pair));
    AddModifyListView->OnGetFieldText = [](TCDSListView &Sender, int FieldTag, QString &FieldVal) {
        if (!Sender.Dataset())
            return;
        const QString name = Sender.QueryColFields().Items(FieldTag).FieldName();
        // The handler answers for every column: the travel type's name too.
        if (name.startsWith(QLatin1String("GLNo")))
            FieldVal = GLSetupAccountPairs::Text(*Sender.Dataset(), name.mid(4).toInt());
        else
            FieldVal = Sender.Dataset()->FieldByName(name)->AsString();
    };
}

void TfmGLSetupByTTFrame::SetVATShown(bool Shown)
{
    m_vatShown = Shown;
    for (QWidget *w : {static_cast<QWidget *>(EditSalesVATGLNo), static_cast<QWidget *>(EditCostVATGLNo),
                       static_cast<QWidget *>(LabelSalesVAT), static_cast<QWidget *>(LabelCostVAT)})
        w->setVisible(Shown);
}

void TfmGLSetupByTTFrame::ShowRow(TClientDataSet &row)
{
    // Reads like "Cruise (4)" for a row with travel type Cruise and setup number 4.
    Edit1->setText(row.FieldByName(QStringLiteral("TravelType"))->AsString() + QStringLiteral(" (") +
                   row.FieldByName(QStringLiteral("SetupNumber"))->AsString() + QLatin1Char(')'));
    GLSetupAccountPairs::Load(row, 1, *EditSalesGLNo);
    GLSetupAccountPairs::Load(row, 2, *EditCostGLNo);
    GLSetupAccountPairs::Load(row, 3, *EditCommGLNo);
    GLSetupAccountPairs::Load(row, 4, *EditOverGLNo);
    if (m_vatShown) {
        GLSetupAccountPairs::Load(row, 8, *EditSalesVATGLNo);
        GLSetupAccountPairs::Load(row, 9, *EditCostVATGLNo);
    }
}

void TfmGLSetupByTTFrame::UpdateGridFromFields()
{
    TClientDataSet &row = *Dataset();
    GLSetupAccountPairs::Store(*EditSalesGLNo, row, 1);
    GLSetupAccountPairs::Store(*EditCostGLNo, row, 2);
    GLSetupAccountPairs::Store(*EditCommGLNo, row, 3);
    GLSetupAccountPairs::Store(*EditOverGLNo, row, 4);
    // Hidden VAT edits were never loaded: writing them would clear the
    // stored VAT accounts.
    if (m_vatShown) {
        GLSetupAccountPairs::Store(*EditSalesVATGLNo, row, 8);
        GLSetupAccountPairs::Store(*EditCostVATGLNo, row, 9);
    }
}
