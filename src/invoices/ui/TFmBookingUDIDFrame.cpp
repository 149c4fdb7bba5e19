/*
 * Edits the UDID rows of a booking through a list, a combo box and a text edit.
 * UpdateFieldsFromGrid loads the current record into the edits, UpdateGridFromFields writes them
 * back, and CheckAddUpdate refuses a UDID that another row already holds. UDID numbers count from
 * 1 while combo box indexes count from 0, so each crossing between them adds or takes one.
 * m_loading mutes the change handlers while code, not the user, fills the edits.
 */
#include "invoices/ui/TFmBookingUDIDFrame.h"

#include "controls/TCDSListView.h"
#include "platform/Exception.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{
TField *F(TDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QString::fromLatin1(Name));
}
} // namespace

TFmBookingUDIDFrame::TFmBookingUDIDFrame(QWidget *Parent) : TfmBaseAddModifyCDSFrame(Parent)
{
    setObjectName(QStringLiteral("FmBookingUDIDFrame"));
    auto *grid = new QGridLayout(Panel2);
    grid->setContentsMargins(0, 0, 0, 0);
    UDIDSel = new QComboBox(Panel2);
    UDIDSel->setObjectName(QStringLiteral("UDIDSel"));
    EditUdidValue = new QLineEdit(Panel2);
    EditUdidValue->setObjectName(QStringLiteral("EditUdidValue"));
    EditUdidValue->setMaxLength(128);
    auto *l1 = new QLabel(QStringLiteral("UDID"), Panel2);
    l1->setBuddy(UDIDSel);
    auto *l2 = new QLabel(QStringLiteral("Value"), Panel2);
    l2->setBuddy(EditUdidValue);
    grid->addWidget(l1, 0, 0);
    grid->addWidget(UDIDSel, 0, 1);
    grid->addWidget(l2, 1, 0);
    grid->addWidget(EditUdidValue, 1, 1);

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("UDID No"), QStringLiteral("UDIDNo")).Alignment = Qt::AlignRight;
    columns.Add(QStringLiteral("Description"), QStringLiteral("UDIDNo")).OnGetText =
        [](TCDSListView &Sender, TCDSListColumn &, QString &Text, int) {
            // The list is indexed from 0, so number 3 reads list.at(2). A number outside the list
            // shows an empty description instead of reading past its end.
            const QStringList &list = TGlobalDefaults::Instance().UDIDDescList;
            const qint64 no = F(*Sender.Dataset(), "UDIDNo")->AsLargeInt();
            Text = no >= 1 && no <= list.size() ? list.at(int(no - 1)) : QString();
        };
    columns.Add(QStringLiteral("Value"), QStringLiteral("UDID"));

    connect(UDIDSel, &QComboBox::currentIndexChanged, this, &TFmBookingUDIDFrame::UDIDSelChange);
    connect(EditUdidValue, &QLineEdit::textChanged, this, &TFmBookingUDIDFrame::EditUdidValueChange);
    ClearFields();
}

TFmBookingUDIDFrame::~TFmBookingUDIDFrame() = default;

void TFmBookingUDIDFrame::Translate()
{
    LoadTranslations(QStringLiteral("FmBookingUDIDFrame"));
    TfmBaseAddModifyCDSFrame::Translate();
}

void TFmBookingUDIDFrame::UpdateFieldsFromGrid()
{
    TClientDataSet &ds = *Dataset();
    m_loading = true;
    // Number 0 gives index -1, which leaves nothing selected.
    UDIDSel->setCurrentIndex(int(F(ds, "UDIDNo")->AsLargeInt()) - 1);
    EditUdidValue->setText(F(ds, "UDID")->AsString());
    m_loading = false;
}

void TFmBookingUDIDFrame::UpdateGridFromFields()
{
    TClientDataSet &ds = *Dataset();
    F(ds, "UDIDNo")->SetAsLargeInt(UDIDSel->currentIndex() + 1);
    F(ds, "UDID")->SetAsString(EditUdidValue->text());
    // Only null links get 0; a row that already carries its keys keeps them.
    for (const char *link : {"Invoice_LinkNo", "Booking_LinkNo"})
        if (F(ds, link)->IsNull())
            F(ds, link)->SetAsLargeInt(0);
}

void TFmBookingUDIDFrame::ClearFields()
{
    // Adding items to an empty combo box selects the first one and signals it, so the handlers
    // stay muted until the selection is back at -1.
    m_loading = true;
    UDIDSel->clear();
    UDIDSel->addItems(TGlobalDefaults::Instance().UDIDDescList);
    UDIDSel->setCurrentIndex(-1);
    EditUdidValue->clear();
    m_loading = false;
    EnableButtons(false, false, false);
}

void TFmBookingUDIDFrame::CheckAddUpdate(bool IsAdd)
{
    TClientDataSet &ds = *Dataset();
    const qint64 chosen = UDIDSel->currentIndex() + 1;
    // Record numbers count from 1, so 0 excludes no row when adding. When updating, list index 2
    // excludes record 3, which lets a row keep its own UDID.
    const int selected = IsAdd ? 0 : AddModifyListView->ItemIndex() + 1;
    const int keep = ds.RecNo();
    bool duplicate = false;
    for (ds.First(); !ds.Eof() && !duplicate; ds.Next())
        duplicate = ds.RecNo() != selected && F(ds, "UDIDNo")->AsLargeInt() == chosen;
    // The scan moved the dataset's cursor. It goes back before the exception can leave, so a
    // refused entry does not change the current row.
    if (keep > 0)
        ds.SetRecNo(keep);
    if (duplicate)
        throw Exception(QStringLiteral("Duplicate Entry -- UDID Already Exists"));
}

void TFmBookingUDIDFrame::UDIDSelChange()
{
    if (m_loading)
        return;
    UDIDSel->setToolTip(UDIDSel->currentText());
    const bool ok = !EditUdidValue->text().isEmpty();
    EnableButtons(ok, ok, DeleteButton->isEnabled());
}

void TFmBookingUDIDFrame::EditUdidValueChange()
{
    if (m_loading)
        return;
    const bool ok = !EditUdidValue->text().isEmpty() && UDIDSel->currentIndex() >= 0;
    // Adding and updating need both a value and a chosen UDID; the Delete button keeps the state
    // it had.
    EnableButtons(ok, ok, DeleteButton->isEnabled());
}
