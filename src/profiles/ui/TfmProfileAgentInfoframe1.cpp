/*
 * Edits the agent rows of a profile through one set of fields beneath a shared list frame.
 * Initialize binds the list to the profile's agent dataset, UpdateFieldsFromGrid copies the
 * current row into the fields, and UpdateGridFromFields writes them back, with a blank field
 * standing for null in both directions. User changes run through FieldsChanged, which sets the
 * buttons. The m_loading flag silences it while the code itself fills the fields.
 */
#include "profiles/ui/TfmProfileAgentInfoframe1.h"

#include "controls/FormatCents.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/system/GlobalConsts.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalProfile.h"

#include <QGridLayout>
#include <QGroupBox>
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
} // namespace

TfmProfileAgentInfoframe1::TfmProfileAgentInfoframe1(QWidget *Parent) : TfmBaseAddModifyCDSFrame(Parent)
{
    setObjectName(QStringLiteral("fmProfileAgentInfoframe1"));
    auto *grid = new QGridLayout(Panel2);
    grid->setContentsMargins(0, 0, 0, 0);
    // Puts a caption in column Col and its control in Col + 1, so a pair placed at column 2 also
    // takes column 3. The buddy link makes the letter after the ampersand in the caption move the
    // focus to the control.
    auto place = [this, grid](const char *Caption, QWidget *W, const char *Name, int Row, int Col) {
        W->setObjectName(QString::fromLatin1(Name));
        auto *l = new QLabel(QString::fromLatin1(Caption), Panel2);
        l->setBuddy(W);
        grid->addWidget(l, Row, Col);
        grid->addWidget(W, Row, Col + 1);
    };
    Agent = new TVKProfileEdit(Panel2);
    Agent->ProfileTypes = prAgent;
    Agent->MatchSingle = true;
    Amount = new TDecimalEdit(Panel2);
    Amount->SetAllowBlank(true);
    Amount->SetIsCurrency(true);
    Rate = new TDecimalEdit(Panel2);
    Rate->SetAllowBlank(true);
    Rate->SetDecimals(2);
    ValidFrom = new TDateEdit(Panel2);
    ValidFrom->SetAllowBlank(true);
    ValidTo = new TDateEdit(Panel2);
    ValidTo->SetAllowBlank(true);
    Remarks = new QLineEdit(Panel2);
    Remarks->setMaxLength(50);
    place("A&gent", Agent, "Agent", 0, 0);
    place("A&mount", Amount, "Amount", 1, 0);
    place("&Rate", Rate, "Rate", 1, 2);
    place("Valid &From", ValidFrom, "ValidFrom", 2, 0);
    place("Valid &To", ValidTo, "ValidTo", 2, 2);
    place("R&emarks", Remarks, "Remarks", 3, 0);
    AgentStatus = new QGroupBox(QStringLiteral("Status"), Panel2);
    AgentStatus->setObjectName(QStringLiteral("AgentStatus"));
    auto *statusRow = new QHBoxLayout(AgentStatus);
    StatusInside = new QRadioButton(GlobalConsts::StrInside, AgentStatus);
    StatusInside->setObjectName(QStringLiteral("StatusInside"));
    StatusOutside = new QRadioButton(GlobalConsts::StrOutside, AgentStatus);
    StatusOutside->setObjectName(QStringLiteral("StatusOutside"));
    statusRow->addWidget(StatusInside);
    statusRow->addWidget(StatusOutside);
    grid->addWidget(AgentStatus, 0, 2, 1, 2);

    // The text callbacks below read the dataset's current record, not a row passed to them.
    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("Agent"), QStringLiteral("Name"));
    columns.Add(QStringLiteral("Status"), QStringLiteral("AgentStatus_LinkCode")).OnGetText =
        [](TCDSListView &Sender, TCDSListColumn &, QString &Text, int) {
            Text = F(*Sender.Dataset(), "AgentStatus_LinkCode")->AsString() == QLatin1String("I") ? GlobalConsts::StrInside
                                                                                               : GlobalConsts::StrOutside;
        };
    TCDSListColumn &amount = columns.Add(QStringLiteral("Amount"), QStringLiteral("Amount"));
    amount.Alignment = Qt::AlignRight;
    amount.OnGetText = [](TCDSListView &Sender, TCDSListColumn &, QString &Text, int) {
        TField *f = F(*Sender.Dataset(), "Amount");
        // A null amount gives an empty cell, which keeps it apart from a stored zero.
        Text = f->IsNull() ? QString() : FormatCents(f->AsLargeInt());
    };
    TCDSListColumn &rate = columns.Add(QStringLiteral("Rate"), QStringLiteral("Rate"));
    rate.Alignment = Qt::AlignRight;
    rate.OnGetText = [](TCDSListView &Sender, TCDSListColumn &, QString &Text, int) {
        TField *f = F(*Sender.Dataset(), "Rate");
        // The rate is held in hundredths of a percent, so the formatter for cents fits it as well:
        // 750 stands for 7.50 percent.
        Text = f->IsNull() ? QString() : FormatCents(f->AsInteger());
    };
    columns.Add(QStringLiteral("From"), QStringLiteral("StartDate"));
    columns.Add(QStringLiteral("To"), QStringLiteral("EndDate"));
    columns.Add(QStringLiteral("Remarks"), QStringLiteral("Remarks"));

    // textChanged also fires when code sets the text, which is why loading and clearing have to
    // raise m_loading first.
    connect(Agent, &QLineEdit::textChanged, this, [this] { FieldsChanged(); });
    connect(Agent, &TVKBaseComboEdit::OnValueChanged, this, [this] { FieldsChanged(); });
    connect(ValidFrom, &QLineEdit::textChanged, this, [this] { FieldsChanged(); });
    connect(ValidTo, &QLineEdit::textChanged, this, [this] { FieldsChanged(); });
    // Amount and rate exclude each other.
    connect(Amount, &QLineEdit::textEdited, this, [this](const QString &Text) {
        // textEdited fires for the user's typing only, so clearing the rate here does not come
        // back through the rate's handler and wipe the amount just typed. Emptying the amount, or
        // typing only spaces, leaves the rate alone.
        if (!Text.trimmed().isEmpty())
            Rate->clear();
        FieldsChanged();
    });
    connect(Rate, &QLineEdit::textEdited, this, [this](const QString &Text) {
        if (!Text.trimmed().isEmpty())
            Amount->clear();
        FieldsChanged();
    });
    ClearFields();
}

TfmProfileAgentInfoframe1::~TfmProfileAgentInfoframe1() = default;

void TfmProfileAgentInfoframe1::Initialize(QObject *DM)
{
    // ProfileDM must be set before this call, or no dataset is bound here. When the list already
    // shows this profile's agents, the dataset is not set again.
    TfmBaseAddModifyCDSFrame::Initialize(DM);
    if (ProfileDM && Dataset() != &ProfileDM->ProfileAgentCDS())
        SetDataset(&ProfileDM->ProfileAgentCDS());
}

void TfmProfileAgentInfoframe1::ClearFields()
{
    // Without the flag each cleared field would call FieldsChanged on a half-cleared form.
    m_loading = true;
    Agent->SetProfileNameAndNo(QString(), 0);
    Amount->clear();
    Rate->clear();
    ValidFrom->clear();
    ValidTo->clear();
    Remarks->clear();
    StatusInside->setChecked(true);
    m_loading = false;
    // Agent number 0 means that no agent is chosen, so the blank form offers nothing to add,
    // update or delete.
    TfmBaseAddModifyCDSFrame::EnableButtons(false, false, false);
}

void TfmProfileAgentInfoframe1::UpdateFieldsFromGrid()
{
    // Expects a bound dataset standing on the row to show; neither is checked here.
    TClientDataSet &ds = *Dataset();
    m_loading = true;
    Agent->SetProfileNameAndNo(F(ds, "Name")->AsString(), F(ds, "Agent_LinkNo")->AsLargeInt());
    if (F(ds, "Amount")->IsNull())
        Amount->clear();
    else
        Amount->SetValue(F(ds, "Amount")->AsLargeInt());
    if (F(ds, "Rate")->IsNull())
        Rate->clear();
    else
        Rate->SetValue(F(ds, "Rate")->AsInteger());
    // An invalid QDate empties the date field. UpdateGridFromFields does the reverse, clearing the
    // database field when the date is not valid.
    ValidFrom->SetValue(F(ds, "StartDate")->IsNull() ? QDate() : F(ds, "StartDate")->AsDate());
    ValidTo->SetValue(F(ds, "EndDate")->IsNull() ? QDate() : F(ds, "EndDate")->AsDate());
    Remarks->setText(F(ds, "Remarks")->AsString());
    (F(ds, "AgentStatus_LinkCode")->AsString() == QLatin1String("O") ? StatusOutside : StatusInside)->setChecked(true);
    m_loading = false;
}

void TfmProfileAgentInfoframe1::UpdateGridFromFields()
{
    // Writes into the dataset's current record, which must already be open for insert or edit.
    TClientDataSet &ds = *Dataset();
    F(ds, "Agent_LinkNo")->SetAsLargeInt(Agent->ProfileNo());
    if (Amount->IsBlank())
        F(ds, "Amount")->Clear();
    else
        F(ds, "Amount")->SetAsLargeInt(Amount->Value());
    if (Rate->IsBlank())
        F(ds, "Rate")->Clear();
    else
        F(ds, "Rate")->SetAsInteger(int(Rate->Value()));
    const QDate from = ValidFrom->Value();
    const QDate to = ValidTo->Value();
    if (from.isValid())
        F(ds, "StartDate")->SetAsDate(from);
    else
        F(ds, "StartDate")->Clear();
    if (to.isValid())
        F(ds, "EndDate")->SetAsDate(to);
    else
        F(ds, "EndDate")->Clear();
    F(ds, "Remarks")->SetAsString(Remarks->text());
    F(ds, "AgentStatus_LinkCode")->SetAsString(StatusOutside->isChecked() ? QStringLiteral("O") : QStringLiteral("I"));
    // The list's Agent column shows Name, so the name is written next to the number to keep the
    // row's text in step with it.
    F(ds, "Name")->SetAsString(Agent->text());
}

void TfmProfileAgentInfoframe1::FieldsChanged()
{
    if (m_loading)
        return;
    // Only an agent picked from the look-up can be stored; a typed name alone is agent 0.
    const bool chosen = Agent->ProfileNo() > 0 && !Agent->IsInvalid();
    // Update needs a selected row on top of a chosen agent. Delete does not depend on the fields,
    // so its present state is passed back unchanged.
    TfmBaseAddModifyCDSFrame::EnableButtons(chosen, chosen && AddModifyListView->SelCount() > 0,
                                            DeleteButton->isEnabled());
}
