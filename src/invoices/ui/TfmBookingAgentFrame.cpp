/*
 * Edits the agents who share in a booking's commission, one row per agent. The edits are loaded
 * from the current record and written back to it, and AddRecord, UpdateRecord and DeleteRecord
 * then refresh the total shown. Amount and percent depend on each other: a percent computes the
 * amount from the booking commission, a typed amount clears the percent. Amounts in the dataset
 * carry fFareSign, which is -1 for invoice type R, so SetInvoiceType and SetBookingCommission
 * should be called before rows are edited. m_loading mutes the handlers while code fills the
 * edits.
 */
#include "invoices/ui/TfmBookingAgentFrame.h"

#include "controls/FormatCents.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/money/MoneyMath.h"
#include "foundation/system/GlobalConsts.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalProfile.h"
#include "profiles/ui/TProfileForm1.h"
#include "profiles/ui/TfmProfileQueryDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace
{
TField *F(TDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QString::fromLatin1(Name));
}

// Indexed by the entry of ComboBoxAction: 0 is blank, 1 is B, 2 is T. The combo box's items and
// the reverse mapping in UpdateFieldsFromGrid follow the same order and must change with it.
const char *const ActionCodes[] = {"", "B", "T"};

QString ActionText(const QString &Code)
{
    if (Code == QLatin1String("B"))
        return QStringLiteral("Booking");
    if (Code == QLatin1String("T"))
        return QStringLiteral("Ticketing");
    // A blank or unknown code shows as empty text.
    return QString();
}
} // namespace

TfmBookingAgentFrame::TfmBookingAgentFrame(QWidget *Parent) : TfmBaseAddModifyCDSFrame(Parent)
{
    setObjectName(QStringLiteral("fmBookingAgentFrame"));
    auto *grid = new QGridLayout(Panel2);
    grid->setContentsMargins(0, 0, 0, 0);
    // Returns the label so that a caller can keep it, as is done for LabelQuorvelComm.
    auto place = [this, grid](const char *Caption, QWidget *W, const char *Name, int Row, int Col) {
        W->setObjectName(QString::fromLatin1(Name));
        auto *l = new QLabel(QString::fromLatin1(Caption), Panel2);
        l->setBuddy(W);
        grid->addWidget(l, Row, Col);
        grid->addWidget(W, Row, Col + 1);
        return l;
    };
    EditAgent = new TVKProfileEdit(Panel2);
    EditAgent->ProfileTypes = prAgent;
    EditAgent->MatchSingle = true;
    EditAgent->AllowNew = true;
    EditAmount = new TDecimalEdit(Panel2);
    EditAmount->SetIsCurrency(true);
    EditAmount->SetAllowBlank(true);
    EditPercent = new TDecimalEdit(Panel2);
    EditPercent->SetDecimals(2);
    EditPercent->SetMin(-10000);
    EditPercent->SetMax(10000);
    EditPercent->SetAllowBlank(true);
    EditDatePaid = new TDateEdit(Panel2);
    EditDatePaid->SetAllowBlank(true);
    EditRemarks = new QLineEdit(Panel2);
    EditRemarks->setMaxLength(50);
    ComboBoxAction = new QComboBox(Panel2);
    ComboBoxAction->addItems({QString(), QStringLiteral("Booking"), QStringLiteral("Ticketing")});
    place("Agent", EditAgent, "EditAgent", 0, 0);
    place("Amount", EditAmount, "EditAmount", 1, 0);
    place("Percent", EditPercent, "EditPercent", 1, 2);
    place("Date Paid", EditDatePaid, "EditDatePaid", 2, 0);
    place("Action", ComboBoxAction, "ComboBoxAction", 2, 2);
    place("Remarks", EditRemarks, "EditRemarks", 3, 0);
    auto *status = new QFrame(Panel2);
    auto *statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    ButtonInside = new QRadioButton(QStringLiteral("Inside Agent"), status);
    ButtonInside->setObjectName(QStringLiteral("ButtonInside"));
    ButtonOutside = new QRadioButton(QStringLiteral("Outside Agent"), status);
    ButtonOutside->setObjectName(QStringLiteral("ButtonOutside"));
    statusRow->addWidget(ButtonInside);
    statusRow->addWidget(ButtonOutside);
    grid->addWidget(status, 0, 2, 1, 2);
    DispBookingCommission = new QLabel(Panel2);
    DispBookingCommission->setObjectName(QStringLiteral("DispBookingCommission"));
    DispAgentCommission = new QLabel(Panel2);
    DispAgentCommission->setObjectName(QStringLiteral("DispAgentCommission"));
    place("Booking Commission", DispBookingCommission, "DispBookingCommission", 4, 0);
    LabelQuorvelComm = place("Agent Commission", DispAgentCommission, "DispAgentCommission", 4, 2);
    LabelQuorvelComm->setObjectName(QStringLiteral("LabelQuorvelComm"));

    BtnDefaultRate = new QPushButton(QStringLiteral("Default Rate"), PanelButtons);
    BtnDefaultRate->setObjectName(QStringLiteral("BtnDefaultRate"));
    PanelButtons->layout()->addWidget(BtnDefaultRate);
    AgentButton = new QPushButton(QStringLiteral("Agent"), PanelButtons);
    AgentButton->setObjectName(QStringLiteral("AgentButton"));
    PanelButtons->layout()->addWidget(AgentButton);
    ViewPymtButton = new QPushButton(QStringLiteral("View Pymt"), PanelButtons);
    ViewPymtButton->setObjectName(QStringLiteral("ViewPymtButton"));
    PanelButtons->layout()->addWidget(ViewPymtButton);
    // The number stays 0 when no profile is chosen, and AgentButtonClick takes that as no choice.
    PickAgent = [](const QString &Name) {
        qint64 no = 0;
        TfmProfileQueryDlg::SelectProfile(3, Name, no);
        return no;
    };
    CreateAgent = [this](const QString &Name) { return NewProfile(QStringLiteral("A"), Name, true, this); };

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("Agent ID"), QStringLiteral("Name"));
    columns.Add(QStringLiteral("Status"), QStringLiteral("AgentStatus_LinkCode"));
    TCDSListColumn &amount = columns.Add(QStringLiteral("Amount"), QStringLiteral("Amount"));
    amount.Alignment = Qt::AlignRight;
    // Multiplying by the sign undoes the one stored: with type R a stored -2500 is shown as 25.00.
    amount.OnGetText = [this](TCDSListView &Sender, TCDSListColumn &, QString &Text, int) {
        Text = FormatCents(F(*Sender.Dataset(), "Amount")->AsLargeInt() * fFareSign);
    };
    TCDSListColumn &rate = columns.Add(QStringLiteral("Rate"), QStringLiteral("Rate"));
    rate.Alignment = Qt::AlignRight;
    // Rates are held in hundredths of a percent, so the formatter for cents fits: 1250 reads
    // 12.50.
    rate.OnGetText = [](TCDSListView &Sender, TCDSListColumn &, QString &Text, int) {
        Text = FormatCents(F(*Sender.Dataset(), "Rate")->AsInteger());
    };
    columns.Add(QStringLiteral("Date Paid"), QStringLiteral("DatePaid"));
    columns.Add(QStringLiteral("Remarks"), QStringLiteral("Remarks"));
    columns.Add(QStringLiteral("Action"), QStringLiteral("Action_LinkCode")).OnGetText =
        [](TCDSListView &Sender, TCDSListColumn &, QString &Text, int) {
            Text = ActionText(F(*Sender.Dataset(), "Action_LinkCode")->AsString());
        };
    columns.Add(QStringLiteral("Payment No"), QStringLiteral("Payment_LinkNo"));

    connect(EditAgent, &QLineEdit::textChanged, this, &TfmBookingAgentFrame::AgentChange);
    connect(EditAgent, &TVKBaseComboEdit::OnValueChanged, this, &TfmBookingAgentFrame::EditAgentValueChanged);
    connect(EditAgent, &TVKBaseComboEdit::OnCreateNew, this, &TfmBookingAgentFrame::EditAgentCreateNew);
    // toggled also fires when the other radio button takes over, so this covers both directions.
    connect(ButtonInside, &QRadioButton::toggled, this, &TfmBookingAgentFrame::AgentChange);
    // clicked comes from the user only. Showing a row also checks this button, and that must not
    // fetch a rate.
    connect(ButtonOutside, &QRadioButton::clicked, this, [this] {
        AgentChange();
        FetchDefaultRate(false);
    });
    connect(EditDatePaid, &QLineEdit::textChanged, this, &TfmBookingAgentFrame::AgentChange);
    connect(EditRemarks, &QLineEdit::textChanged, this, &TfmBookingAgentFrame::AgentChange);
    connect(ComboBoxAction, &QComboBox::currentIndexChanged, this, &TfmBookingAgentFrame::AgentChange);
    // Committed values only, so one edit never sets off the other.
    connect(EditAmount, &TBaseEdit::OnValueChanged, this, &TfmBookingAgentFrame::EditAmountValueChanged);
    connect(EditPercent, &TBaseEdit::OnValueChanged, this, &TfmBookingAgentFrame::EditPercentValueChanged);
    connect(BtnDefaultRate, &QPushButton::clicked, this, &TfmBookingAgentFrame::DefaultRateClick);
    connect(AgentButton, &QPushButton::clicked, this, &TfmBookingAgentFrame::AgentButtonClick);
    connect(ViewPymtButton, &QPushButton::clicked, this, &TfmBookingAgentFrame::ViewPymtButtonClick);
    // Needs all the edits and buttons above, and leaves the frame blank with its row buttons
    // disabled.
    ClearFields();
}

TfmBookingAgentFrame::~TfmBookingAgentFrame() = default;

void TfmBookingAgentFrame::SetInvoiceType(const QString &Value)
{
    // Only the sign changes here; edits already filled are not converted.
    fInvoiceType = Value;
    fFareSign = Value == QLatin1String("R") ? -1 : 1;
}

void TfmBookingAgentFrame::SetBookingCommission(qint64 Cents)
{
    // Later percent entries use the new base. An amount already in the edit is not computed again.
    m_bookingCommission = Cents;
    DispBookingCommission->setText(FormatCents(Cents));
}

void TfmBookingAgentFrame::Translate()
{
    LoadTranslations(QStringLiteral("FmBookingAgentFrame"));
    TfmBaseAddModifyCDSFrame::Translate();
}

void TfmBookingAgentFrame::UpdateFieldsFromGrid()
{
    TClientDataSet &ds = *Dataset();
    m_loading = true;
    // No default rate for a row being shown.
    EditPercent->setEnabled(false);
    EditAgent->SetProfileNameAndNo(F(ds, "Name")->AsString(), F(ds, "Agent_LinkNo")->AsLargeInt());
    EditPercent->setEnabled(true);
    (F(ds, "AgentStatus_LinkCode")->AsString() == QLatin1String("I") ? ButtonInside : ButtonOutside)->setChecked(true);
    // The edit shows the amount without the stored refund sign; UpdateGridFromFields puts the sign
    // back.
    EditAmount->SetValue(F(ds, "Amount")->AsLargeInt() * fFareSign);
    EditPercent->SetValue(F(ds, "Rate")->AsInteger());
    // A null date becomes an invalid QDate, which the edit takes as blank, since it allows blanks.
    EditDatePaid->SetValue(F(ds, "DatePaid")->IsNull() ? QDate() : F(ds, "DatePaid")->AsDateTime().date());
    EditRemarks->setText(F(ds, "Remarks")->AsString());
    const QString action = F(ds, "Action_LinkCode")->AsString();
    ComboBoxAction->setCurrentIndex(action == QLatin1String("B") ? 1 : action == QLatin1String("T") ? 2 : 0);
    // A payment can be viewed only if the host supplied ShowPayment and the row is linked to one.
    ViewPymtButton->setEnabled(ShowPayment && !F(ds, "Payment_LinkNo")->IsNull());
    m_loading = false;
    // Has to follow the reset of m_loading, since AgentChange does nothing while it is set.
    AgentChange();
}

void TfmBookingAgentFrame::UpdateGridFromFields()
{
    TClientDataSet &ds = *Dataset();
    F(ds, "Agent_LinkNo")->SetAsLargeInt(EditAgent->ProfileNo());
    F(ds, "Name")->SetAsString(EditAgent->text());
    F(ds, "AgentStatus_LinkCode")->SetAsString(ButtonInside->isChecked() ? QStringLiteral("I") : QStringLiteral("O"));
    // A blank amount is stored as 0, not null, which keeps the total simple. For type R an entered
    // 25.00 is stored as -2500.
    F(ds, "Amount")->SetAsLargeInt(EditAmount->IsBlank() ? 0 : EditAmount->Value() * fFareSign);
    F(ds, "Rate")->SetAsInteger(EditPercent->IsBlank() ? 0 : qint32(EditPercent->Value()));
    const QDate paid = EditDatePaid->Value();
    // No date is stored as null, so the row reads as unpaid when it is loaded again.
    if (paid.isValid())
        F(ds, "DatePaid")->SetAsDateTime(QDateTime(paid, QTime(0, 0)));
    else
        F(ds, "DatePaid")->Clear();
    F(ds, "Remarks")->SetAsString(EditRemarks->text());
    // Entry 0 is the blank one and clears the field instead of storing an empty code.
    const int action = ComboBoxAction->currentIndex();
    if (action > 0)
        F(ds, "Action_LinkCode")->SetAsString(QString::fromLatin1(ActionCodes[action]));
    else
        F(ds, "Action_LinkCode")->Clear();
    // Keys of a booking not saved yet; the save sets the real ones.
    for (const char *link : {"Invoice_LinkNo", "Booking_LinkNo"})
        if (F(ds, link)->IsNull())
            F(ds, link)->SetAsLargeInt(0);
}

void TfmBookingAgentFrame::ClearFields()
{
    // Clearing the edits raises their change signals, and the handlers would otherwise react to
    // half-cleared fields.
    m_loading = true;
    EditAgent->SetProfileNameAndNo(QString(), 0);
    EditAmount->clear();
    EditPercent->clear();
    EditDatePaid->SetValue(QDate());
    EditRemarks->clear();
    ComboBoxAction->setCurrentIndex(0);
    ButtonInside->setChecked(true);
    ViewPymtButton->setEnabled(false);
    m_loading = false;
    EnableButtons(false, false, false);
}

void TfmBookingAgentFrame::AddRecord()
{
    // The base class stores the row first, because the total is summed from the dataset. If it
    // throws, the total and the change flag stay as they were.
    TfmBaseAddModifyCDSFrame::AddRecord();
    UpdateAgentTotals();
    EditAgent->setFocus();
}

void TfmBookingAgentFrame::UpdateRecord()
{
    TfmBaseAddModifyCDSFrame::UpdateRecord();
    UpdateAgentTotals();
    EditAgent->setFocus();
}

void TfmBookingAgentFrame::DeleteRecord()
{
    // The row has to be gone before the sum is taken. Focus goes to the list, as there may be no
    // agent left in the edits to work on.
    TfmBaseAddModifyCDSFrame::DeleteRecord();
    UpdateAgentTotals();
    AddModifyListView->setFocus();
}

qint64 TfmBookingAgentFrame::AgentTotal()
{
    TClientDataSet *ds = Dataset();
    // Without an open dataset there is nothing to sum, so the total is 0.
    if (!ds || !ds->Active())
        return 0;
    qint64 sum = 0;
    // The sum walks the dataset's own cursor, so the current row is remembered and restored;
    // otherwise each refresh would move the user's selection.
    const int keep = ds->RecNo();
    for (ds->First(); !ds->Eof(); ds->Next())
        sum = Money::Add(sum, F(*ds, "Amount")->AsLargeInt());
    if (keep > 0)
        ds->SetRecNo(keep);
    // Rows are summed as stored and the sign is applied once: with type R, -2500 and -1000 give
    // -3500, returned as 3500.
    return sum * fFareSign;
}

void TfmBookingAgentFrame::UpdateAgentTotals()
{
    DispAgentCommission->setText(FormatCents(AgentTotal()));
    // Set here because each add, update and delete passes through this method.
    AgentBkgChange = true;
}

void TfmBookingAgentFrame::AgentChange()
{
    if (m_loading)
        return;
    // Typed text is not looked up here: that waits until the edit is left.
    const bool chosen = !EditAgent->IsInvalid() && EditAgent->ProfileNo() > 0;
    // Amount and percent may stay blank; only a valid agent is needed to add or update. The Delete
    // button keeps its state.
    EnableButtons(chosen, chosen, DeleteButton->isEnabled());
}

void TfmBookingAgentFrame::EditAmountValueChanged()
{
    if (m_loading)
        return;
    // An amount entered by hand no longer follows from a rate, so the percent is dropped and the
    // row is stored with rate 0. The blank percent makes EditPercentValueChanged return at once,
    // so the amount is kept.
    EditPercent->clear();
    AgentChange();
}

void TfmBookingAgentFrame::EditPercentValueChanged()
{
    // A blank or zero percent leaves the amount alone, so removing the rate does not wipe an
    // amount entered by hand.
    if (m_loading || EditPercent->IsBlank() || EditPercent->Value() == 0)
        return;
    // With a booking commission of 20000 cents and a percent of 1250, which is 12.50, the amount
    // becomes 2500. Halves round away from zero, so 12.5 cents become 13 and -12.5 become -13.
    EditAmount->SetValue(
        Money::Percent(m_bookingCommission, EditPercent->Value(), TMoneyRounding::HalfAwayFromZero));
    AgentChange();
}

void TfmBookingAgentFrame::EditAgentValueChanged()
{
    if (m_loading)
        return;
    AgentChange();
    // Not forced, so changing the agent of a row that already has an amount or a percent keeps
    // those figures.
    FetchDefaultRate(false);
}

void TfmBookingAgentFrame::AgentButtonClick()
{
    const qint64 chosen = PickAgent(EditAgent->text());
    if (chosen > 0)
        SetAgent(chosen);
}

void TfmBookingAgentFrame::EditAgentCreateNew()
{
    const qint64 created = CreateAgent(EditAgent->text());
    // A result of 0 or less means no profile was created, and the edit keeps what was typed.
    if (created > 0)
        SetAgent(created);
}

void TfmBookingAgentFrame::SetAgent(qint64 ProfileNo)
{
    // The name stays empty when there is no profile module or the profile does not load; the
    // number is set all the same.
    QString name;
    if (DMProfile && DMProfile->LoadProfile(ProfileNo, false) > 0)
        name = F(*DMProfile->MainQueryDataset(), "Name")->AsString();
    EditAgent->SetProfileNameAndNo(name, ProfileNo);
    // Called directly so that the buttons and the default rate follow the new agent just as after
    // an entry in the edit.
    EditAgentValueChanged();
}

void TfmBookingAgentFrame::DefaultRateClick()
{
    FetchDefaultRate(true);
}

void TfmBookingAgentFrame::FetchDefaultRate(bool Forced)
{
    const qint64 agent = EditAgent->ProfileNo();
    // The disabled percent edit is the signal from UpdateFieldsFromGrid that a stored row is being
    // shown, whose figures must not be replaced.
    if (agent <= 0 || !EditPercent->isEnabled() || !DMProfile)
        return;
    // Zero counts as empty for both figures. Without Forced a single nonzero one stops the fetch;
    // the Default Rate button passes true and overwrites them.
    const bool empty = (EditAmount->IsBlank() || EditAmount->Value() == 0) &&
                       (EditPercent->IsBlank() || EditPercent->Value() == 0);
    if (!empty && !Forced)
        return;
    // Starting at -1 lets a rate that was not filled in be told from a real rate of 0, which is
    // applied.
    qint32 inside = -1;
    qint32 outside = -1;
    QString interfaceId;
    DMProfile->GetRateInfo(agent, -1, inside, outside, interfaceId);
    const qint32 rate = ButtonInside->isChecked() ? inside : outside;
    if (rate < 0)
        return;
    // Muted because the amount's handler clears the percent: setting the amount would otherwise
    // remove the rate just filled in.
    m_loading = true;
    EditPercent->SetValue(rate);
    EditAmount->SetValue(Money::Percent(m_bookingCommission, rate, TMoneyRounding::HalfAwayFromZero));
    m_loading = false;
    // Called by hand once the flag is off, since the muted handlers did not update the buttons.
    AgentChange();
}

void TfmBookingAgentFrame::ViewPymtButtonClick()
{
    TClientDataSet *ds = Dataset();
    // The button's state dates from the last loaded or cleared row, so the conditions are tested
    // again on the current record.
    if (!ShowPayment || !ds || ds->RecordCount() == 0 || F(*ds, "Payment_LinkNo")->IsNull())
        return;
    ShowPayment(F(*ds, "Payment_LinkNo")->AsLargeInt());
}
