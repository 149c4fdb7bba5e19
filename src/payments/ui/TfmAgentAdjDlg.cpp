/*
 * Enters, edits and copies one agent adjustment, or creates several at once from a list of picked
 * agents. The constructor builds the controls and the replaceable hooks, then LoadRecord fills the
 * controls from the data module. Saving goes the other way: SaveRecord validates, takes a snapshot
 * of the controls through Entry and lets that snapshot write itself through the same data module.
 * ProfileList links the agent picker to the save, and having more than one number in it switches
 * the dialog to its multiple-agent look. The free functions and shell actions at the end create
 * the dialog, load it and only then show it.
 */
#include "payments/ui/TfmAgentAdjDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboHomeAgencyNo.h"
#include "controls/TQLXComboHostAgencyNo.h"
#include "controls/TShellActions.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "payments/client/TDMLocalAgentAdj.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/ui/TProfileForm1.h"
#include "profiles/ui/TfmProfileQueryDlg.h"
#include "setup/ui/THistoryForm.h"
#include "setup/ui/TfmAddModifyGroups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Goes to both GroupNames and AddModifyDefaultGroup, so the drop-down and the group editor have to
// work on the same type. The query dialog has its own constant with the same value; change them
// together.
constexpr int kAgentAdjGroupType = 14;
// The profile picker's kind index of agents.
constexpr int kAgentProfiles = 3;
// FormShow loads under this key and SaveRecord stores under it, so both must use the same one.
const QString kSettingsName = QStringLiteral("AgentAdj");

// Turns a day into a date-time at midnight. A blank edit gives an invalid QDate, which becomes an
// invalid QDateTime instead of some default day.
QDateTime DayOf(const QDate &Date)
{
    return Date.isValid() ? QDateTime(Date, QTime(0, 0)) : QDateTime();
}
} // namespace

// Controls come first, then the data module, the hooks and the signal connections. No record is
// loaded here: the caller must call LoadRecord before showing the dialog.
TfmAgentAdjDlg::TfmAgentAdjDlg(QWidget *Owner, bool Modal, TDMAppServerClient *Connection)
    : TfmBaseEditDlg(Owner, Modal),
      m_connection(Connection ? Connection : TDMAppServerClient::ProcessConnection())
{
    setObjectName(QStringLiteral("fmAgentAdjDlg"));
    setWindowTitle(QStringLiteral("Agent Adjustment"));
    resize(520, 380);
    CheckBoxContinue->setText(QStringLiteral("&Continue entering Adjustments"));
    // Returns the pointer with its own type, so a control can be created, named and assigned to
    // its member in one expression.
    auto named = [](auto *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        return W;
    };
    auto *grid = new QGridLayout;
    // The cast is unchecked and relies on the base dialog having a QVBoxLayout. Index 0 puts the
    // fields above what the base has already laid out, and stretch 1 gives them the spare height.
    static_cast<QVBoxLayout *>(layout())->insertLayout(0, grid, 1);
    int row = 0;
    // Captures row by reference, so the order of the calls is the order of the rows on screen.
    auto place = [&](QWidget *Label, QWidget *Edit) {
        grid->addWidget(Label, row, 0);
        grid->addWidget(Edit, row, 1);
        ++row;
    };
    EditAmount = named(new TDecimalEdit(this), "EditAmount");
    EditAmount->SetDecimals(2);
    auto *amountLabel = named(new QLabel(QStringLiteral("&Amount "), this), "LabelAmount");
    // The ampersand in a label's caption works as a shortcut only when the label has a buddy to
    // move the focus to.
    amountLabel->setBuddy(EditAmount);
    place(amountLabel, EditAmount);
    EditAdjustmentDate = named(new TDateEdit(this), "EditAdjustmentDate");
    EditAdjustmentDate->SetAllowBlank(true);
    place(named(new QLabel(QStringLiteral("Adjustment Date"), this), "LabelAdjustmentDate"), EditAdjustmentDate);
    AgentButton = named(new QPushButton(QStringLiteral("Agent Name"), this), "AgentButton");
    EditAgent = named(new TVKProfileEdit(this), "EditAgent");
    EditAgent->ProfileTypes = prAgent;
    EditAgent->AllowNew = true;
    LabelMultipleAgents = named(new QLabel(QStringLiteral("<Multiple Agents Selected>"), this), "LabelMultipleAgents");
    // The caption is in angle brackets. With automatic format detection it could be taken for a
    // rich text tag and not be displayed.
    LabelMultipleAgents->setTextFormat(Qt::PlainText);
    LabelMultipleAgents->hide();
    // The edit and the multiple-agents label share one grid cell, and ShowSingleAgent shows one or
    // the other. Since this cell holds a layout and not a widget, place() can't be used and row is
    // advanced by hand.
    auto *agentBox = new QHBoxLayout;
    agentBox->setContentsMargins(0, 0, 0, 0);
    agentBox->addWidget(EditAgent, 1);
    agentBox->addWidget(LabelMultipleAgents, 1);
    grid->addWidget(AgentButton, row, 0);
    grid->addLayout(agentBox, row, 1);
    ++row;
    MemoRemark = named(new QPlainTextEdit(this), "MemoRemark");
    auto *remarkLabel = named(new QLabel(QStringLiteral("&Remark"), this), "LabelRemark");
    remarkLabel->setBuddy(MemoRemark);
    place(remarkLabel, MemoRemark);
    EditDatePaid = named(new TDateEdit(this), "EditDatePaid");
    EditDatePaid->SetAllowBlank(true);
    place(named(new QLabel(QStringLiteral("Date Paid"), this), "LabelDatePaid"), EditDatePaid);
    ComboBoxICCode = named(new TQLXComboHomeAgencyNo(this), "ComboBoxICCode");
    ComboBoxICCode->SetAllowBlank(true);
    LabelICCode = named(new QLabel(QStringLiteral("IC Code"), this), "LabelICCode");
    place(LabelICCode, ComboBoxICCode);
    ComboBoxHostCode = named(new TQLXComboHostAgencyNo(this), "ComboBoxHostCode");
    ComboBoxHostCode->SetAllowBlank(true);
    LabelHostCode = named(new QLabel(QStringLiteral("Host Code"), this), "LabelHostCode");
    place(LabelHostCode, ComboBoxHostCode);
    BtnGroup = named(new QPushButton(QStringLiteral("&Group"), this), "BtnGroup");
    ComboBoxGroup = named(new QComboBox(this), "ComboBoxGroup");
    ComboBoxGroup->setEditable(true);
    ComboBoxGroup->lineEdit()->setMaxLength(128);
    place(BtnGroup, ComboBoxGroup);

    m_dmAgentAdj = TDMBaseLocalDatasnap::Create<TDMLocalAgentAdj>(m_connection);
    // Without home codes there is nothing to choose. The hidden state also matters later: Entry
    // sends 0 for a hidden combo. The host codes below work the same way.
    if (TGlobalLookupLists::Instance().HomeCodeList.isEmpty()) {
        LabelICCode->hide();
        ComboBoxICCode->hide();
    }
    if (TGlobalLookupLists::Instance().HostCodeList.isEmpty()) {
        LabelHostCode->hide();
        ComboBoxHostCode->hide();
    }
    FillGroupList();

    // The hooks are set after the controls exist and may be replaced once the constructor is done.
    // The click handlers and SaveRecord test a hook before calling it, so an empty one is allowed.
    PickAgents = [](const QString &Name, QVector<qint64> &Picked) {
        TfmProfileQueryDlg::SelectProfileList(kAgentProfiles, Name, Picked);
    };
    PickAgent = [](const QString &Name) {
        // Starts at 0 so that a picker which leaves it untouched reads as "no agent"; callers
        // accept only numbers above 0.
        qint64 no = 0;
        TfmProfileQueryDlg::SelectProfile(kAgentProfiles, Name, no);
        return no;
    };
    CreateAgent = [this](const QString &Name) { return NewProfile(QStringLiteral("A"), Name, true, this); };
    EditGroups = [this] { return AddModifyDefaultGroup(kAgentAdjGroupType, this); };
    ShowInfo = [this](const QString &Text) { QMessageBox::information(this, windowTitle(), Text); };

    connect(AgentButton, &QPushButton::clicked, this, &TfmAgentAdjDlg::AgentButtonClick);
    connect(EditAgent, &TVKBaseComboEdit::OnCreateNew, this, &TfmAgentAdjDlg::EditAgentCreateNew);
    connect(EditAgent, &TVKProfileEdit::OnDblClick, this, &TfmAgentAdjDlg::EditAgentDblClick);
    connect(BtnGroup, &QPushButton::clicked, this, &TfmAgentAdjDlg::BtnGroupClick);
    connect(BtnHistory, &QPushButton::clicked, this, &TfmAgentAdjDlg::BtnHistoryClick);
}

TfmAgentAdjDlg::~TfmAgentAdjDlg() = default;

void TfmAgentAdjDlg::FormShow()
{
    TfmBaseEditDlg::FormShow();
    LoadWindowSizeFromRegistry(kSettingsName, CheckBoxContinue, false);
}

// Reads the group names again without losing what the user typed. Clearing the combo drops its
// text, and adding items to an empty combo selects the first one, so the index is put back to -1
// and the typed text restored last.
void TfmAgentAdjDlg::FillGroupList()
{
    const QString typed = ComboBoxGroup->currentText();
    ComboBoxGroup->clear();
    ComboBoxGroup->addItems(TGlobalDefaults::Instance().GroupNames(kAgentAdjGroupType));
    ComboBoxGroup->setCurrentIndex(-1);
    ComboBoxGroup->setEditText(typed);
}

// Zero and negative numbers both empty the agent, so a null link in the dataset can be passed
// straight in.
void TfmAgentAdjDlg::SetAgent(qint64 ProfileNo)
{
    EditAgent->SetProfileNo(ProfileNo > 0 ? ProfileNo : 0);
}

// Switches between one agent and several. The IC code can't be edited while several are picked.
// The captions say "Create New", so call this only for a new adjustment, as AgentButtonClick does.
void TfmAgentAdjDlg::ShowSingleAgent(bool Single)
{
    EditAgent->setVisible(Single);
    LabelMultipleAgents->setVisible(!Single);
    LabelICCode->setEnabled(Single);
    ComboBoxICCode->setEnabled(Single);
    SetWindowCaption(Single ? QStringLiteral("Create New Agent Adjustment #%1").arg(RecNo())
                            : QStringLiteral("Create New Agent Adjustments"));
}

// RecNo -1 starts a new adjustment, and a CopyRecNo other than -1 then copies over it. Any other
// RecNo is loaded for editing. The same dialog can be loaded again for continued entry, so the
// multiple-agent look is undone first.
void TfmAgentAdjDlg::LoadRecord(qint64 RecNo, qint64 CopyRecNo)
{
    TfmBaseEditDlg::LoadRecord(RecNo, CopyRecNo);
    EditAgent->show();
    LabelMultipleAgents->hide();
    LabelICCode->setEnabled(true);
    ComboBoxICCode->setEnabled(true);
    // Agents picked for the previous adjustment must not be carried into the next one.
    ProfileList.clear();
    QString caption;
    if (RecNo == -1) {
        // The new record must exist before CopyAgentAdj runs, and its number is what the caption
        // shows.
        SetRecNo(m_dmAgentAdj->NewAgentAdj());
        caption = QStringLiteral("Create New Agent Adjustment #%1");
        if (CopyRecNo != -1)
            m_dmAgentAdj->CopyAgentAdj(CopyRecNo);
    } else {
        m_dmAgentAdj->LoadAgentAdj(RecNo);
        caption = QStringLiteral("Edit Agent Adjustment #%1");
        // Voided meanwhile (or another agency's): nothing to show.
        if (m_dmAgentAdj->MainQueryDataset()->IsEmpty())
            throw Exception(QStringLiteral("Agent Adjustment #%1 Not Found").arg(RecNo));
    }
    TClientDataSet &adj = *m_dmAgentAdj->MainQueryDataset();
    auto field = [&adj](const char *Name) { return adj.FieldByName(QString::fromLatin1(Name)); };
    // From here on the controls are filled from the dataset in the same way for a new, copied or
    // edited record.
    EditAmount->SetValue(field("Amount")->AsLargeInt());
    // Continued entry keeps the date and remarks of the one before.
    if (!IsNew() || EditAdjustmentDate->DayValue() == 0)
        EditAdjustmentDate->SetValue(field("AdjustmentDate")->IsNull() ? QDate()
                                                                        : field("AdjustmentDate")->AsDateTime().date());
    SetAgent(field("Profile_LinkNo")->AsLargeInt());
    // When editing or copying, the record's remarks win. In continued entry, remarks already typed
    // stay: after saving "March bonus" the next blank adjustment still shows "March bonus".
    if (!IsNew() || MemoRemark->toPlainText().isEmpty() || CopyRecNo != -1)
        MemoRemark->setPlainText(field("Remarks")->AsString());
    EditDatePaid->SetValue(field("DatePaid")->IsNull() ? QDate() : field("DatePaid")->AsDateTime().date());
    // -1 is the combo's blank choice and stands for a null link. Entry turns it back into 0.
    ComboBoxICCode->SetHomeNo(field("Home_LinkNo")->IsNull() ? -1 : field("Home_LinkNo")->AsLargeInt());
    ComboBoxHostCode->SetHostNo(field("Host_LinkNo")->IsNull() ? -1 : field("Host_LinkNo")->AsLargeInt());
    ComboBoxGroup->setCurrentIndex(-1);
    ComboBoxGroup->setEditText(field("AgentAdjGroup")->AsString());
    // The parameter hides the method of the same name, hence this->. For a new record the
    // parameter is still -1 while the method gives the number set above, say 5012, so the caption
    // ends in #5012.
    SetWindowCaption(caption.arg(this->RecNo()));
    // Must stay last, so that filling the controls does not count as a change made by the user.
    SetChanged(false);
}

// Takes a snapshot of the controls without changing them. Validate and SaveRecord each build their
// own, so both read the fields by the same rules.
TAgentAdjEntry TfmAgentAdjDlg::Entry()
{
    TAgentAdjEntry e;
    e.Amount = EditAmount->Value();
    e.AdjustmentDate = DayOf(EditAdjustmentDate->Value());
    e.Remarks = MemoRemark->toPlainText();
    e.DatePaid = DayOf(EditDatePaid->Value());
    // isHidden is true only for a combo that was hidden explicitly. isVisible would also be false
    // while the dialog itself is not on screen, and the code would be lost. qMax turns the blank
    // choice of -1 into 0.
    e.HomeNo = ComboBoxICCode->isHidden() ? 0 : qMax<qint64>(ComboBoxICCode->HomeNo(), 0);
    e.HostNo = ComboBoxHostCode->isHidden() ? 0 : qMax<qint64>(ComboBoxHostCode->HostNo(), 0);
    e.Group = ComboBoxGroup->currentText();
    if (!EditAgent->text().trimmed().isEmpty()) {
        // Reading the number can throw for typed text. That is treated as agent 0 and flagged as
        // unmatched, which keeps a mistyped name distinct from an empty one.
        try {
            e.AgentNo = EditAgent->ProfileNo();
        } catch (const std::exception &) {
            e.AgentNo = 0;
        }
        e.AgentTextUnmatched = e.AgentNo <= 0;
    }
    e.ProfileList = QList<qint64>(ProfileList.cbegin(), ProfileList.cend());
    return e;
}

bool TfmAgentAdjDlg::Validate()
{
    if (!TfmBaseEditDlg::Validate())
        return false;
    TAgentAdjEntry::TFocus focus = TAgentAdjEntry::TFocus::None;
    // An empty string means the entry passed. On failure, focus tells which control the message
    // belongs to.
    const QString failure = Entry().Validate(&focus);
    if (failure.isEmpty())
        return true;
    // Stays null when the failure belongs to neither the agent nor the date.
    QWidget *control = nullptr;
    if (focus == TAgentAdjEntry::TFocus::Agent)
        control = EditAgent;
    else if (focus == TAgentAdjEntry::TFocus::Date)
        control = EditAdjustmentDate;
    ValidateError(failure, control);
}

// Returns false only when validation fails. With the OK button disabled nothing is written, but
// the window settings are still stored and the result is true.
bool TfmAgentAdjDlg::SaveRecord(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (!Validate())
        return false;
    if (BtnOK->isEnabled()) {
        const TAgentAdjEntry e = Entry();
        const int sent = e.Save(*m_dmAgentAdj);
        EditRecordSaved() = true;
        // With several agents picked, the IC code was disabled by ShowSingleAgent, so it is
        // enabled again here and the user is told the count that Save returned.
        if (e.ProfileList.size() > 1) {
            LabelICCode->setEnabled(true);
            ComboBoxICCode->setEnabled(true);
            if (ShowInfo)
                ShowInfo(TAgentAdjEntry::CreatedMessage(sent));
        }
    }
    SaveWindowSizeToRegistry(kSettingsName, CheckBoxContinue);
    return true;
}

// An existing adjustment belongs to one agent, so editing uses the single picker and ignores a
// result of 0. A new one uses the list picker, which works directly on ProfileList.
void TfmAgentAdjDlg::AgentButtonClick()
{
    ControlErrors::Run(this, [this] {
        if (!IsNew()) {
            const qint64 no = PickAgent ? PickAgent(EditAgent->text()) : 0;
            if (no > 0)
                SetAgent(no);
            return;
        }
        if (PickAgents)
            PickAgents(EditAgent->text(), ProfileList);
        // A single pick goes into the edit like a typed name. With three picks the edit is left
        // alone and hidden, and the numbers stay in ProfileList.
        if (ProfileList.size() == 1)
            SetAgent(ProfileList.first());
        // An empty list counts as single too, so picking nobody leaves the agent edit usable.
        ShowSingleAgent(ProfileList.size() <= 1);
    });
}

// Passes the typed name to the new profile. If none is created, the text stays as typed.
void TfmAgentAdjDlg::EditAgentCreateNew()
{
    ControlErrors::Run(this, [this] {
        const qint64 created = CreateAgent ? CreateAgent(EditAgent->text()) : 0;
        if (created > 0)
            SetAgent(created);
    });
}

// Opens the profile of the agent in the edit. Text that matches no agent is ignored without a
// message.
void TfmAgentAdjDlg::EditAgentDblClick()
{
    ControlErrors::Run(this, [this] {
        qint64 no = 0;
        try {
            no = EditAgent->ProfileNo();
        } catch (const std::exception &) {
            no = 0;
        }
        if (no > 0)
            ShowProfile(no, 0, false, nullptr, this);
    });
}

void TfmAgentAdjDlg::BtnGroupClick()
{
    ControlErrors::Run(this, [this] {
        const QString name = EditGroups ? EditGroups() : QString();
        // Refilled even when the editor returns no name, since groups may have been changed in it.
        // The chosen name is set afterwards, because FillGroupList puts the old text back.
        FillGroupList();
        if (!name.isEmpty())
            ComboBoxGroup->setEditText(name);
    });
}

void TfmAgentAdjDlg::BtnHistoryClick()
{
    ControlErrors::Run(this, [this] {
        ShowRecordHistory(RecNo(), QStringLiteral("AGENTADJ"), QStringLiteral("Agent Adjustment"), m_connection);
    });
}

// The unique_ptr destroys the dialog if LoadRecord throws. It gives up ownership only after the
// dialog is on screen.
TfmAgentAdjDlg *NewAgentAdjustment(qint64 CopyRecNo, TfmBaseRecQueryDlg *QueryFm, QWidget *Owner,
                                   TDMAppServerClient *Connection)
{
    auto dlg = std::make_unique<TfmAgentAdjDlg>(Owner, false, Connection);
    dlg->SetQueryFm(QueryFm);
    dlg->LoadRecord(-1, CopyRecNo);
    dlg->show();
    return dlg.release();
}

// A modal dialog lives until exec returns and is then destroyed here. A modeless one is released
// and outlives the call. If the record is not found, LoadRecord throws and no window appears.
int ShowAgentAdjustment(bool Modal, TfmBaseRecQueryDlg *QueryFm, QWidget *Owner, qint64 RecNo,
                        TDMAppServerClient *Connection)
{
    auto dlg = std::make_unique<TfmAgentAdjDlg>(Owner, Modal, Connection);
    dlg->SetQueryFm(QueryFm);
    dlg->LoadRecord(RecNo, -1);
    if (!Modal) {
        dlg.release()->show();
        return 0;
    }
    return dlg->exec();
}

// Args: "CopyRecNo" (-1 for a blank one).
VESKO_REGISTER_SHELL_ACTION(NewAgentAdjustment, QStringLiteral("NewAgentAdjustment"),
                            [](QWidget *Owner, const QVariantMap &Args) {
                                // A missing argument becomes -1, which gives a blank adjustment.
                                NewAgentAdjustment(Args.value(QStringLiteral("CopyRecNo"), -1).toLongLong(), nullptr,
                                                   Owner);
                            })
// Args: "RecNo", "Modal".
VESKO_REGISTER_SHELL_ACTION(ShowAgentAdjustment, QStringLiteral("ShowAgentAdjustment"),
                            [](QWidget *Owner, const QVariantMap &Args) {
                                // Without "Modal" the dialog opens modeless.
                                ShowAgentAdjustment(Args.value(QStringLiteral("Modal"), false).toBool(), nullptr, Owner,
                                                    Args.value(QStringLiteral("RecNo")).toLongLong());
                            })
