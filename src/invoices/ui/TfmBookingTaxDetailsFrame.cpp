/*
 * Edits rows of a tax code and an amount, turning the sign of the amount on the way in and out.
 * The factor fFareSign is applied in the list column, in UpdateFieldsFromGrid and in
 * UpdateGridFromFields, so all three must use it alike. SetInvoiceType sets it and refreshes
 * nothing, so it belongs before rows are loaded into the edits. CheckAddUpdate rejects incomplete
 * input by throwing, and m_loading mutes the change handler while the frame fills the edits.
 */
#include "invoices/ui/TfmBookingTaxDetailsFrame.h"

#include "invoices/ui/BookingFrameRows.h"
#include "controls/FormatCents.h"
#include "controls/TCDSListView.h"
#include "controls/TDecimalEdit.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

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

TfmBookingTaxDetailsFrame::TfmBookingTaxDetailsFrame(QWidget *Parent) : TfmBaseAddModifyCDSFrame(Parent)
{
    setObjectName(QStringLiteral("fmBookingTaxDetailsFrame"));
    auto *grid = new QGridLayout(Panel2);
    grid->setContentsMargins(0, 0, 0, 0);
    EditTaxCode = BookingFrameRows::UpperEdit(Panel2, 4);
    EditTaxCode->setObjectName(QStringLiteral("EditTaxCode"));
    EditAmount = new TDecimalEdit(Panel2);
    EditAmount->setObjectName(QStringLiteral("EditAmount"));
    EditAmount->SetIsCurrency(true);
    LabelTaxCode = new QLabel(QStringLiteral("Tax Code"), Panel2);
    LabelTaxCode->setBuddy(EditTaxCode);
    LabelAmount = new QLabel(QStringLiteral("Amount"), Panel2);
    LabelAmount->setBuddy(EditAmount);
    grid->addWidget(LabelTaxCode, 0, 0);
    grid->addWidget(EditTaxCode, 0, 1);
    grid->addWidget(LabelAmount, 0, 2);
    grid->addWidget(EditAmount, 0, 3);

    DeleteAllButton = new QPushButton(QStringLiteral("Dele&te All"), PanelButtons);
    DeleteAllButton->setObjectName(QStringLiteral("DeleteAllButton"));
    DeleteAllButton->setEnabled(false);
    PanelButtons->layout()->addWidget(DeleteAllButton);

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("Tax Code"), QStringLiteral("Code"));
    TCDSListColumn &amount = columns.Add(QStringLiteral("Amount"), QStringLiteral("Amount"));
    amount.Alignment = Qt::AlignRight;
    // Captures the frame, not a copy of the sign, so a later SetInvoiceType applies the next time
    // the text is asked for.
    amount.OnGetText = [this](TCDSListView &Sender, TCDSListColumn &, QString &Text, int) {
        Text = FormatCents(F(*Sender.Dataset(), "Amount")->AsLargeInt() * fFareSign);
    };

    connect(EditTaxCode, &QLineEdit::textChanged, this, &TfmBookingTaxDetailsFrame::EditTaxCodeChange);
    connect(EditAmount, &QLineEdit::textChanged, this, &TfmBookingTaxDetailsFrame::EditTaxCodeChange);
    connect(DeleteAllButton, &QPushButton::clicked, this, &TfmBookingTaxDetailsFrame::DeleteAllButtonClick);
    ClearFields();
}

TfmBookingTaxDetailsFrame::~TfmBookingTaxDetailsFrame() = default;

void TfmBookingTaxDetailsFrame::SetInvoiceType(const QString &Value)
{
    // Only "R" gives -1. There, an amount edited as 1250 cents is stored as -1250, and multiplying
    // by -1 again brings back 1250.
    fFareSign = Value == QLatin1String("R") ? -1 : 1;
}

void TfmBookingTaxDetailsFrame::SetTaxReadOnly(bool Value)
{
    // The list type is spelled out because edits and labels have different pointer types.
    for (QWidget *w : std::initializer_list<QWidget *>{EditTaxCode, EditAmount, LabelTaxCode, LabelAmount})
        w->setEnabled(!Value);
    SetReadOnly(Value);
}

void TfmBookingTaxDetailsFrame::Translate()
{
    LoadTranslations(QStringLiteral("FmBookingTaxDetailsFrame"));
    TfmBaseAddModifyCDSFrame::Translate();
}

void TfmBookingTaxDetailsFrame::UpdateFieldsFromGrid()
{
    TClientDataSet &ds = *Dataset();
    // Keeps EditTaxCodeChange from setting the buttons while a row is being loaded.
    m_loading = true;
    EditTaxCode->setText(F(ds, "Code")->AsString());
    EditAmount->SetValue(F(ds, "Amount")->AsLargeInt() * fFareSign);
    m_loading = false;
}

void TfmBookingTaxDetailsFrame::UpdateGridFromFields()
{
    TClientDataSet &ds = *Dataset();
    F(ds, "Code")->SetAsString(EditTaxCode->text().trimmed());
    // The same factor as on loading; since it is 1 or -1, a load followed by a store leaves the
    // amount unchanged.
    F(ds, "Amount")->SetAsLargeInt(EditAmount->Value() * fFareSign);
}

void TfmBookingTaxDetailsFrame::ClearFields()
{
    m_loading = true;
    EditTaxCode->clear();
    EditAmount->SetValue(0);
    m_loading = false;
    // Also refreshes Delete All, through the override below.
    EnableButtons(false, false, false);
}

// Adding and updating follow the same rules. The focus moves to the offending edit before the
// throw, so the user lands there.
void TfmBookingTaxDetailsFrame::CheckAddUpdate(bool IsAdd)
{
    Q_UNUSED(IsAdd);
    // EditTaxCodeChange looks at the untrimmed text, so a code of blanks enables the buttons and
    // is stopped only here.
    if (EditTaxCode->text().trimmed().isEmpty()) {
        EditTaxCode->setFocus();
        throw Exception(QStringLiteral("Tax Code Cannot Be Blank"));
    }
    if (EditAmount->Value() == 0) {
        EditAmount->setFocus();
        throw Exception(QStringLiteral("Tax Amount Cannot Be Zero"));
    }
}

void TfmBookingTaxDetailsFrame::EnableButtons(bool AddBtn, bool UpdateBtn, bool DeleteBtn)
{
    TfmBaseAddModifyCDSFrame::EnableButtons(AddBtn, UpdateBtn, DeleteBtn);
    DeleteAllButton->setEnabled(BookingFrameRows::HasRows(*this));
}

void TfmBookingTaxDetailsFrame::EditTaxCodeChange()
{
    // Without the read-only test, a change of text could switch Add and Update back on.
    if (m_loading || ReadOnly())
        return;
    const bool ok = !EditTaxCode->text().isEmpty();
    EnableButtons(ok, ok, DeleteButton->isEnabled());
}

void TfmBookingTaxDetailsFrame::DeleteAllButtonClick()
{
    if (ReadOnly())
        return;
    // Deleting comes before ClearFields, whose EnableButtons call checks for remaining rows.
    BookingFrameRows::DeleteAll(*this);
    ClearFields();
}
