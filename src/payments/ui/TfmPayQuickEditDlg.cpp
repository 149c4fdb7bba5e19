/*
 * Builds a small booking editor that stays on top and turns button clicks and closing into action
 * numbers for one callback. The owner fills the edits through the setters and calls
 * SetAdjustmentEnabled, which picks the visible action button, disables it and opens the edits
 * this booking allows. Typing then runs through EditValueChanged to SetUpdateEnabled, which makes
 * the action available. Clicks pass through Raise and closing through FormClose, and both end in
 * fUpdateEvent. The submit-to choice stored by SetAdjustmentEnabled is read again on later typing,
 * so that call has to come before the user edits.
 */
#include "payments/ui/TfmPayQuickEditDlg.h"

#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TSessionValues.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// Gives the three amount edits the same currency format and limits. The parent owns the result, so
// callers must not delete it.
TDecimalEdit *AmountEdit(QWidget *Parent, const char *Name)
{
    auto *e = new TDecimalEdit(Parent);
    e->setObjectName(QString::fromLatin1(Name));
    e->SetIsCurrency(true);
    e->SetDecimals(2);
    e->SetDigits(13);
    return e;
}
} // namespace

// Created "modal" for the base only: closing hides the window, its owner
// keeps it for the next booking.
TfmPayQuickEditDlg::TfmPayQuickEditDlg(QWidget *Owner) : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmPayQuickEditDlg"));
    setModal(false);
    setWindowTitle(QStringLiteral("Quick Edit Booking"));
    // setWindowFlags replaces the whole set, so each wanted title bar item has to be listed;
    // leaving out the close hint could cost the window its close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowTitleHint);
    auto *outer = new QVBoxLayout(this);

    PanelQEHeader = new QWidget(this);
    PanelQEHeader->setObjectName(QStringLiteral("PanelQEHeader"));
    auto *header = new QVBoxLayout(PanelQEHeader);
    header->setContentsMargins(0, 0, 0, 0);
    lblQEHeader1 = new QLabel(QStringLiteral("Quorvel Booking - Agent Paid:"), PanelQEHeader);
    lblQEHeader1->setObjectName(QStringLiteral("lblQEHeader1"));
    QFont bold = lblQEHeader1->font();
    bold.setBold(true);
    lblQEHeader1->setFont(bold);
    QPalette red = lblQEHeader1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblQEHeader1->setPalette(red);
    lblAdjMsg = new QLabel(PanelQEHeader);
    lblAdjMsg->setObjectName(QStringLiteral("lblAdjMsg"));
    lblAdjMsg->setWordWrap(true);
    // Two text lines are reserved up front, so a message that wraps once does not change the
    // height of the window, whose size follows its layout.
    lblAdjMsg->setMinimumHeight(2 * lblAdjMsg->fontMetrics().lineSpacing());
    header->addWidget(lblQEHeader1);
    header->addWidget(lblAdjMsg);
    outer->addWidget(PanelQEHeader);

    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    int row = 0;
    // Label is a reference to the member pointer, so the call itself assigns Label1,
    // LabelTotalFare and the rest. The control must exist already, because it becomes the label's
    // buddy, and row advances by one per call, so the order of calls is the order on screen.
    auto place = [&](QLabel *&Label, const QString &Caption, const char *LabelName, QWidget *Control) {
        Label = new QLabel(Caption, this);
        Label->setObjectName(QString::fromLatin1(LabelName));
        Label->setBuddy(Control);
        grid->addWidget(Label, row, 0);
        grid->addWidget(Control, row, 1);
        ++row;
    };
    EditPassengerName = new QLineEdit(this);
    EditPassengerName->setObjectName(QStringLiteral("EditPassengerName"));
    // Neither EnableEdits nor SetFormEnabled touches this edit, so the traveler's name stays
    // display text for every booking.
    EditPassengerName->setEnabled(false);
    place(Label1, QStringLiteral("Traveler Name"), "Label1", EditPassengerName);
    EditConfirmationNo = new QLineEdit(this);
    EditConfirmationNo->setObjectName(QStringLiteral("EditConfirmationNo"));
    EditConfirmationNo->setMaxLength(40);
    EditConfirmationNo->setEnabled(false);
    place(Label2, QStringLiteral("Confirmation No"), "Label2", EditConfirmationNo);
    EditDepartDate = new TDateEdit(this);
    EditDepartDate->setObjectName(QStringLiteral("EditDepartDate"));
    EditDepartDate->SetAllowBlank(true);
    EditDepartDate->SetResolveDateExpr(false);
    place(LabelDepartDate, QStringLiteral("Booking Dates"), "LabelDepartDate", EditDepartDate);
    EditReturnDate = new TDateEdit(this);
    EditReturnDate->setObjectName(QStringLiteral("EditReturnDate"));
    EditReturnDate->SetAllowBlank(true);
    EditReturnDate->SetResolveDateExpr(false);
    // Links the two dates as a range, which is possible here at the earliest because the return
    // edit has just been built.
    EditDepartDate->SetToDateControl(EditReturnDate);
    place(LabelReturnDate, QStringLiteral("To"), "LabelReturnDate", EditReturnDate);
    EditTotalFare = AmountEdit(this, "EditTotalFare");
    place(LabelTotalFare, QStringLiteral("Total Fare"), "LabelTotalFare", EditTotalFare);
    EditCommAmount = AmountEdit(this, "EditCommAmount");
    place(LabelCommAmount, QStringLiteral("Commission Amount"), "LabelCommAmount", EditCommAmount);
    EditGSTAmt = AmountEdit(this, "EditGSTAmt");
    place(LabelGSTAmt, Translate::TranslationManager().StrSubstitute(QStringLiteral("%STRGSTVAT% On Commission")),
          "LabelGSTAmt", EditGSTAmt);
    LabelGSTAmt->setWordWrap(true);

    // A value that may not change stays readable on the window's colour.
    for (QLineEdit *e : {static_cast<QLineEdit *>(EditDepartDate), static_cast<QLineEdit *>(EditReturnDate),
                         static_cast<QLineEdit *>(EditTotalFare), static_cast<QLineEdit *>(EditCommAmount),
                         static_cast<QLineEdit *>(EditGSTAmt)}) {
        // The change is limited to the Disabled group, so an edit that is enabled again returns to
        // its normal background by itself.
        QPalette p = e->palette();
        p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Window));
        e->setPalette(p);
    }

    auto *buttons = new QHBoxLayout;
    BtnUpdate = new QPushButton(QStringLiteral("Update"), this);
    BtnUpdate->setObjectName(QStringLiteral("BtnUpdate"));
    BtnUpdate->setDefault(true);
    BtnCreateAdj = new QPushButton(QStringLiteral("Create Adjustment Booking"), this);
    BtnCreateAdj->setObjectName(QStringLiteral("BtnCreateAdj"));
    // Hidden and disabled until SetAdjustmentEnabled swaps it with Update for a supplier booking
    // in a closed period.
    BtnCreateAdj->setVisible(false);
    BtnCreateAdj->setEnabled(false);
    BtnNext = new QPushButton(QStringLiteral("&Next"), this);
    BtnNext->setObjectName(QStringLiteral("BtnNext"));
    buttons->addWidget(BtnUpdate);
    buttons->addWidget(BtnCreateAdj);
    buttons->addWidget(BtnNext);
    outer->addLayout(buttons);
    // The window takes the layout's size hint and cannot be resized by hand. It therefore shrinks
    // or grows when FormCreate hides the tax row or the two action buttons change places.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(BtnUpdate, &QPushButton::clicked, this, &TfmPayQuickEditDlg::BtnUpdateClick);
    connect(BtnNext, &QPushButton::clicked, this, &TfmPayQuickEditDlg::BtnNextClick);
    connect(BtnCreateAdj, &QPushButton::clicked, this, &TfmPayQuickEditDlg::BtnCreateAdjClick);
    // textEdited fires for typing by the user but not for setText. With textChanged, loading a
    // booking through the setters could enable Update before anyone had edited something.
    for (QLineEdit *e : {EditConfirmationNo, static_cast<QLineEdit *>(EditDepartDate),
                         static_cast<QLineEdit *>(EditReturnDate), static_cast<QLineEdit *>(EditTotalFare),
                         static_cast<QLineEdit *>(EditCommAmount), static_cast<QLineEdit *>(EditGSTAmt)})
        connect(e, &QLineEdit::textEdited, this, &TfmPayQuickEditDlg::EditValueChanged);
    Created();
}

// Uses the edits built in the constructor, so it must not run before they exist. The tax row shows
// for country versions 2 to 8, both ends included: version 2 has it, 1 and 9 do not.
void TfmPayQuickEditDlg::FormCreate()
{
    TfmBaseDlg::FormCreate();
    const int version = TSessionValues::Current().CountryVersionNo;
    const bool tax = version >= 2 && version <= 8;
    EditGSTAmt->setVisible(tax);
    LabelGSTAmt->setVisible(tax);
    BtnCreateAdj->setEnabled(false);
    EditCommAmount->setFocus();
}

qint64 TfmPayQuickEditDlg::CommAmt() { return EditCommAmount->Value(); }
void TfmPayQuickEditDlg::SetCommAmt(qint64 Value) { EditCommAmount->SetValue(Value); }
qint64 TfmPayQuickEditDlg::GSTAmt() { return EditGSTAmt->Value(); }
void TfmPayQuickEditDlg::SetGSTAmt(qint64 Value) { EditGSTAmt->SetValue(Value); }
qint64 TfmPayQuickEditDlg::TotalFare() { return EditTotalFare->Value(); }
void TfmPayQuickEditDlg::SetTotalFare(qint64 Value) { EditTotalFare->SetValue(Value); }
QDate TfmPayQuickEditDlg::DepartDate() { return EditDepartDate->Value(); }
void TfmPayQuickEditDlg::SetDepartDate(const QDate &Value) { EditDepartDate->SetValue(Value); }
QDate TfmPayQuickEditDlg::ReturnDate() { return EditReturnDate->Value(); }
void TfmPayQuickEditDlg::SetReturnDate(const QDate &Value) { EditReturnDate->SetValue(Value); }
void TfmPayQuickEditDlg::SetPassengerName(const QString &Value) { EditPassengerName->setText(Value); }
QString TfmPayQuickEditDlg::ConfirmationNo() const { return EditConfirmationNo->text(); }
void TfmPayQuickEditDlg::SetConfirmationNo(const QString &Value) { EditConfirmationNo->setText(Value); }

// Both buttons are set although one of them is hidden. The adjustment button also needs the
// submit-to choice "All": with Value true and fSubmitToAll false, Update is enabled and the
// adjustment button stays disabled.
void TfmPayQuickEditDlg::SetUpdateEnabled(bool Value)
{
    BtnUpdate->setEnabled(Value);
    BtnCreateAdj->setEnabled(Value && fSubmitToAll);
}

// Switches the value edits as a block, whatever the booking type. A call with true therefore
// undoes the limits set by EnableEdits, and SetAdjustmentEnabled has to run afterwards for them to
// hold. Update is enabled directly here, without waiting for typing, while the adjustment button
// is left as it was.
void TfmPayQuickEditDlg::SetFormEnabled(bool Value)
{
    if (!Value) {
        EditCommAmount->Clear();
        EditGSTAmt->Clear();
        EditDepartDate->Clear();
        EditReturnDate->Clear();
        EditTotalFare->Clear();
    }
    for (QWidget *w : {static_cast<QWidget *>(LabelGSTAmt), static_cast<QWidget *>(EditGSTAmt),
                       static_cast<QWidget *>(LabelCommAmount), static_cast<QWidget *>(EditCommAmount),
                       static_cast<QWidget *>(LabelDepartDate), static_cast<QWidget *>(EditDepartDate),
                       static_cast<QWidget *>(LabelReturnDate), static_cast<QWidget *>(EditReturnDate),
                       static_cast<QWidget *>(LabelTotalFare), static_cast<QWidget *>(EditTotalFare),
                       static_cast<QWidget *>(BtnUpdate)})
        w->setEnabled(Value);
    // Focus comes after the loop because Qt gives no focus to a disabled widget.
    if (Value) {
        EditCommAmount->setFocus();
        EditCommAmount->selectAll();
    }
}

// Sets each edit together with its label, so a caption is never enabled beside a closed edit. All
// groups are written on each call, so nothing from the previous booking survives; the buttons are
// left to the caller.
void TfmPayQuickEditDlg::EnableEdits(bool Confirmation, bool Commission, bool Tax, bool Dates, bool TotalFare)
{
    Label2->setEnabled(Confirmation);
    EditConfirmationNo->setEnabled(Confirmation);
    LabelCommAmount->setEnabled(Commission);
    EditCommAmount->setEnabled(Commission);
    LabelGSTAmt->setEnabled(Tax);
    EditGSTAmt->setEnabled(Tax);
    for (QWidget *w : {static_cast<QWidget *>(LabelDepartDate), static_cast<QWidget *>(EditDepartDate),
                       static_cast<QWidget *>(LabelReturnDate), static_cast<QWidget *>(EditReturnDate)})
        w->setEnabled(Dates);
    LabelTotalFare->setEnabled(TotalFare);
    EditTotalFare->setEnabled(TotalFare);
}

// The tests run from strictest to loosest and the first match decides. For example, "S" with InEOP
// true, AgentPaid false and SubmitToAll false shows the adjustment button, fails the first two
// tests, and then closes all edits. With SubmitToAll true the same booking opens everything but
// the total fare, and the first keystroke enables the adjustment button.
void TfmPayQuickEditDlg::SetAdjustmentEnabled(const QString &BookingType, bool InEOP, bool AgentPaid,
                                              bool SubmitToAll, bool NoSelection)
{
    // Stored before any early return, because SetUpdateEnabled reads it later when the user types.
    fSubmitToAll = SubmitToAll;
    const bool adjustment = InEOP && BookingType == QLatin1String("S");
    BtnCreateAdj->setVisible(adjustment);
    BtnUpdate->setVisible(!adjustment);
    // Both start disabled, since an action makes sense after an edit; EditValueChanged enables
    // them.
    BtnCreateAdj->setEnabled(false);
    BtnUpdate->setEnabled(false);

    if (BookingType == QLatin1String("R") || BookingType == QLatin1String("V") || NoSelection) {
        EnableEdits(false, false, false, false, false);
        EditConfirmationNo->selectAll();
        if (NoSelection)
            BtnNext->setEnabled(false);
        return;
    }
    // Stands before the type tests, so a paid agent keeps the amounts closed for "S" and "C"
    // alike, while confirmation number and dates stay open.
    if (AgentPaid) {
        EnableEdits(true, false, false, true, false);
        EditConfirmationNo->setFocus();
        EditConfirmationNo->selectAll();
        return;
    }
    if (BookingType == QLatin1String("S")) {
        // Nothing may change in a closed period unless an adjustment booking can take it.
        if (InEOP && !SubmitToAll) {
            EnableEdits(false, false, false, false, false);
            return;
        }
        EnableEdits(true, true, true, true, false);
        EditCommAmount->setFocus();
        EditCommAmount->selectAll();
        return;
    }
    if (BookingType == QLatin1String("C")) {
        EnableEdits(true, true, true, true, true);
        EditTotalFare->setFocus();
        EditTotalFare->selectAll();
    }
}

void TfmPayQuickEditDlg::EditValueChanged()
{
    SetUpdateEnabled(true);
}

// The callback runs first, so if its handler puts another booking into the edits, the focus and
// selection below apply to the new commission text. With no callback set, the click just moves the
// focus.
void TfmPayQuickEditDlg::Raise(int Action)
{
    if (fUpdateEvent)
        fUpdateEvent(Action);
    // A disabled or hidden edit simply does not take the focus.
    EditCommAmount->setFocus();
    EditCommAmount->selectAll();
}

void TfmPayQuickEditDlg::BtnUpdateClick() { Raise(aUpdate); }
void TfmPayQuickEditDlg::BtnNextClick() { Raise(aNext); }
void TfmPayQuickEditDlg::BtnCreateAdjClick() { Raise(aCreateAdj); }

void TfmPayQuickEditDlg::FormShow()
{
    TfmBaseDlg::FormShow();
    // Rearms the close report, as the same window is shown again for later bookings and each
    // showing may report its own closing.
    m_closeReported = false;
}

void TfmPayQuickEditDlg::FormClose()
{
    // Closing reaches here from the close and from the dialog's end: report it once.
    if (fUpdateEvent && !m_closeReported)
        fUpdateEvent(aClose);
    m_closeReported = true;
    TfmBaseDlg::FormClose();
}
