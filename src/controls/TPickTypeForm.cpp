/*
 * Shows a group of radio buttons whose texts depend on a numeric record kind, and reports the
 * position chosen. The constructor builds an empty group with OK and Cancel. TypeSetting picks the
 * texts for a code, has SetItems rebuild the buttons and selects the first. A button's id in the
 * QButtonGroup is its position, and ItemIndex and SetItemIndex work with that id, so there is
 * nothing to choose until TypeSetting has run with a known code.
 */
#include "controls/TPickTypeForm.h"

#include "foundation/system/GlobalConsts.h"
#include "foundation/translation/TranslationManager.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

namespace
{
constexpr int DesignedGroupHeight = 161;

QString Translated(const char *Key, const char *Text)
{
    return Translate::TranslationManager().LookupString(QString::fromLatin1(Key), QString::fromLatin1(Text));
}
} // namespace

TPickTypeForm::TPickTypeForm(QWidget *Owner) : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("PickTypeForm"));
    setWindowTitle(QStringLiteral("Profile Type"));
    RadioGroupType = new QGroupBox(QStringLiteral("Pick Profile Type "), this);
    RadioGroupType->setObjectName(QStringLiteral("RadioGroupType"));
    RadioGroupType->setFixedHeight(DesignedGroupHeight);
    m_designedHeight = DesignedGroupHeight;
    m_itemLayout = new QVBoxLayout(RadioGroupType);
    m_buttons = new QButtonGroup(this);
    m_buttons->setExclusive(true);

    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(RadioGroupType, 1);
    layout->addLayout(buttons);
}

void TPickTypeForm::SetItems(const QStringList &Items)
{
    // buttons() returns a copy of the list, so buttons can be removed inside the loop. Deleting a
    // button also takes it out of the layout.
    for (QAbstractButton *b : m_buttons->buttons()) {
        m_buttons->removeButton(b);
        delete b;
    }
    for (int i = 0; i < Items.size(); ++i) {
        auto *b = new QRadioButton(Items.at(i), RadioGroupType);
        m_itemLayout->addWidget(b);
        // The explicit id makes checkedId the 0-based position; without it Qt would assign
        // negative ids.
        m_buttons->addButton(b, i);
    }
}

void TPickTypeForm::TypeSetting(int Code)
{
    using namespace GlobalConsts;
    QString caption, groupCaption;
    QStringList items;
    bool halved = false;
    switch (Code) {
    case 1:
        caption = StrProfileType;
        groupCaption = StrPickProfileType;
        items = {StrIndividual, StrCommercial, StrVendor, StrAgent, StrOther};
        break;
    // Codes 2 and 8 share their captions, but 8 offers just the first two choices where 2 offers
    // four.
    case 2:
    case 8:
        caption = groupCaption = StrPickInvoiceType;
        items = {Translated("StrSale", "Sale"), Translated("StrRefund", "Refund")};
        if (Code == 2)
            items << Translated("StrDBCRMemos", "Debit/Credit Memo") << Translated("StrSpoiled", "Spoiled");
        break;
    case 3:
        caption = StrPaymentType;
        groupCaption = StrPickPaymentType;
        items = {StrReceived, StrMade, StrDepost, StrWithdrawal};
        break;
    case 4:
        caption = StrJournalEntryType;
        groupCaption = StrPickJournalEntryType;
        items = {StrJournalEntry, StrBudgetEntry};
        halved = true;
        break;
    case 5:
        caption = StrProfileType;
        groupCaption = StrPickProfileType;
        items = {StrIndividual, StrCommercial};
        halved = true;
        break;
    case 6:
        caption = StrPaymentType;
        groupCaption = StrPickPaymentType;
        items = {StrDepost, QStringLiteral("&EFT Received"), StrWithdrawal, StrCheck};
        break;
    case 7:
        caption = StrPaymentType;
        groupCaption = StrPickPaymentType;
        items = {StrReceived, StrMade};
        break;
    default:
        // Unknown kinds keep what the form shows; the first choice, if any, is selected.
        SetItemIndex(0);
        // Leaving here skips the updates below, which would blank the captions and remove the
        // choices because the local texts are still empty.
        return;
    }
    setWindowTitle(caption);
    RadioGroupType->setTitle(groupCaption);
    SetItems(items);
    // The half is taken from the designed height and not the current one, so repeated calls do not
    // shrink the group further: (161 + 1) / 2 gives 81 each time.
    if (halved)
        RadioGroupType->setFixedHeight((m_designedHeight + 1) / 2);
    SetItemIndex(0);
}

int TPickTypeForm::ItemIndex() const
{
    // checkedId is -1 while no button is checked, as before the first known code is set.
    return m_buttons->checkedId();
}

void TPickTypeForm::SetItemIndex(int Index)
{
    // An index without a button gives null and leaves the selection alone. The group is exclusive,
    // so checking one button unchecks the previous one.
    if (QAbstractButton *b = m_buttons->button(Index))
        b->setChecked(true);
}

QStringList TPickTypeForm::Items() const
{
    QStringList texts;
    for (QAbstractButton *b : m_buttons->buttons())
        texts << b->text();
    return texts;
}
