/*
 * Searches agent adjustments by the criteria in the upper panel and lists the matches, from which
 * they can be viewed, created, copied or voided. PrepareQuery turns the filled-in criteria into
 * parameters of the query module, and the base dialog shares that module through SetDMLocalQuery.
 * The row commands move the dataset to the wanted row, read AgentAdjNo from it and pass that
 * number to the entry dialog or to a data module. Each entry dialog gets this window as its query
 * form. The shell action hosts the query in a given page or opens it as a window of its own.
 */
#include "payments/ui/TfmAgentAdjQueryDlg.h"

#include "controls/ControlErrors.h"
#include "controls/QueryScreenRoutines.h"
#include "controls/FormatCents.h"
#include "controls/SessionFormRoutines.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboHomeAgencyNo.h"
#include "controls/TQLXComboHostAgencyNo.h"
#include "controls/TScrollBox.h"
#include "controls/TShellActions.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "payments/client/TDMLocalAgentAdj.h"
#include "payments/client/TDMLocalAgentAdjQuery.h"
#include "payments/ui/TfmAgentAdjDlg.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/ui/TProfileForm1.h"
#include "profiles/ui/TfmProfileQueryDlg.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Both values repeat the constants of the entry dialog, so that the two dialogs offer the same
// groups and the same kind of profile.
constexpr int kAgentAdjGroupType = 14;
constexpr int kAgentProfiles = 3;
// Position of "Starting With" in ComboRemarks, counted from 0 with the blank entry first. It must
// follow any change to that list.
constexpr int kStartingWith = 5;
} // namespace

// Builds the criteria, the extra buttons, the hooks and the list columns, and hands the query
// module to the base at the very end. The criteria are not reset here; the shell action calls
// Reset after construction.
TfmAgentAdjQueryDlg::TfmAgentAdjQueryDlg(QWidget *Owner, bool Modal, TDMAppServerClient *Connection)
    : TfmBaseRecQueryDlg(Owner, Modal), m_connection(Connection ? Connection : TDMAppServerClient::ProcessConnection())
{
    setObjectName(QStringLiteral("fmAgentAdjQueryDlg"));
    setWindowTitle(QStringLiteral("Agent Adjustment Query"));
    m_query = TDMBaseLocalDatasnap::Create<TDMLocalAgentAdjQuery>(m_connection);
    AllowMultiSelect = true;

    auto *grid = new QGridLayout(PanelCriteria);
    auto label = [&](const char *Caption, int Row, int Col) {
        auto *l = new QLabel(QString::fromLatin1(Caption), PanelCriteria);
        grid->addWidget(l, Row, Col);
        return l;
    };
    auto named = [](auto *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        return W;
    };
    auto date = [&](const char *Name, int Row, int Col) {
        auto *d = named(new TDateEdit(PanelCriteria), Name);
        d->SetAllowBlank(true);
        grid->addWidget(d, Row, Col);
        return d;
    };
    // Zero is displayed as blank, which fits PrepareQuery, where a zero amount means no bound.
    auto amount = [&](const char *Name, int Row, int Col) {
        auto *a = named(new TDecimalEdit(PanelCriteria), Name);
        a->SetAllowBlank(true);
        a->SetBlankZero(true);
        a->SetIsCurrency(true);
        grid->addWidget(a, Row, Col);
        return a;
    };
    label("Ad&justment Number", 0, 0);
    EditRecNo = named(new QLineEdit(PanelCriteria), "EditRecNo");
    // At most nine digits can be typed, so the number always fits the later conversion. An empty
    // field is valid as well.
    EditRecNo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), EditRecNo));
    grid->addWidget(EditRecNo, 0, 1);
    label("Adjustment Date", 1, 0);
    EditAgentAdjustmentDate1 = date("EditAgentAdjustmentDate1", 1, 1);
    label("To", 1, 2);
    EditAgentAdjustmentDate2 = date("EditAgentAdjustmentDate2", 1, 3);
    label("R&emarks", 2, 0);
    ComboRemarks = named(new QComboBox(PanelCriteria), "ComboRemarks");
    // The position in this list is what PrepareQuery sends as RemarksCombo. Reordering or
    // inserting entries changes the meaning of the value sent and moves kStartingWith.
    ComboRemarks->addItems({QString(), QStringLiteral("Is Equal To"), QStringLiteral("Is Not Equal To"),
                            QStringLiteral("Is Blank"), QStringLiteral("Is Not Blank"), QStringLiteral("Starting With"),
                            QStringLiteral("Contains"), QStringLiteral("In"), QStringLiteral("Not In")});
    grid->addWidget(ComboRemarks, 2, 1);
    EditRemarks = named(new QLineEdit(PanelCriteria), "EditRemarks");
    EditRemarks->setMaxLength(512);
    grid->addWidget(EditRemarks, 2, 2, 1, 2);
    BtnAgentName = named(new QPushButton(QStringLiteral("Agent Name"), PanelCriteria), "BtnAgentName");
    grid->addWidget(BtnAgentName, 3, 0);
    EditAgentName = named(new TVKProfileEdit(PanelCriteria), "EditAgentName");
    EditAgentName->ProfileTypes = prAgent;
    EditAgentName->AllowNew = true;
    grid->addWidget(EditAgentName, 3, 1, 1, 3);
    LabelICCode = label("IC Code", 4, 0);
    ComboBoxICCode = named(new TQLXComboHomeAgencyNo(PanelCriteria), "ComboBoxICCode");
    ComboBoxICCode->SetAllowBlank(true);
    grid->addWidget(ComboBoxICCode, 4, 1);
    LabelHostCode = label("Host Code", 4, 2);
    ComboBoxHostCode = named(new TQLXComboHostAgencyNo(PanelCriteria), "ComboBoxHostCode");
    ComboBoxHostCode->SetAllowBlank(true);
    grid->addWidget(ComboBoxHostCode, 4, 3);
    label("&Amount From", 5, 0);
    EditAmountFrom = amount("EditAmountFrom", 5, 1);
    label("To ", 5, 2);
    EditAmountTo = amount("EditAmountTo", 5, 3);
    label("Agent Adj Group", 6, 0);
    ComboBoxAgentAdjGroup = named(new QComboBox(PanelCriteria), "ComboBoxAgentAdjGroup");
    ComboBoxAgentAdjGroup->setEditable(true);
    ComboBoxAgentAdjGroup->lineEdit()->setMaxLength(128);
    grid->addWidget(ComboBoxAgentAdjGroup, 6, 1);
    // Dropping the group list down reads the groups again.
    ComboBoxAgentAdjGroup->installEventFilter(this);

    // Hidden combos are also skipped by PrepareQuery, so a code that can't be seen never narrows
    // the search.
    if (TGlobalLookupLists::Instance().HomeCodeList.isEmpty()) {
        LabelICCode->hide();
        ComboBoxICCode->hide();
    }
    if (TGlobalLookupLists::Instance().HostCodeList.isEmpty()) {
        LabelHostCode->hide();
        ComboBoxHostCode->hide();
    }

    // Relies on the base having set up ScrollBox2 with a vertical layout; the result of the cast
    // is not checked.
    auto *right = qobject_cast<QVBoxLayout *>(ScrollBox2->widget()->layout());
    auto button = [&](const char *Name, const char *Caption) {
        auto *b = named(new QPushButton(QString::fromLatin1(Caption), ScrollBox2->widget()), Name);
        // Each new button goes directly before BtnQueryPrint, so the buttons appear in the order
        // they are created: Void, then Copy.
        right->insertWidget(right->indexOf(BtnQueryPrint), b);
        return b;
    };
    BtnVoid = button("BtnVoid", "V&oid");
    BtnCopy = button("BtnCopy", "Cop&y");
    connect(BtnVoid, &QPushButton::clicked, this, &TfmAgentAdjQueryDlg::BtnVoidClick);
    connect(BtnCopy, &QPushButton::clicked, this, &TfmAgentAdjQueryDlg::BtnCopyClick);
    connect(BtnAgentName, &QPushButton::clicked, this, &TfmAgentAdjQueryDlg::BtnAgentNameClick);
    connect(EditAgentName, &TVKBaseComboEdit::OnCreateNew, this, &TfmAgentAdjQueryDlg::EditAgentNameCreateNew);
    // A range whose end comes before its start is pointed out on leaving the end.
    connect(EditAgentAdjustmentDate2, &QLineEdit::editingFinished, this, [this] {
        bool valid = true;
        try {
            valid = SessionFormRoutines::ValidDateRange(EditAgentAdjustmentDate1, EditAgentAdjustmentDate2);
        } catch (const std::exception &) {
            return; // the edit reports its own bad date
        }
        if (!valid) {
            ControlErrors::ShowMessage(this, QStringLiteral("Invalid Date Range."));
            EditAgentAdjustmentDate2->setFocus();
        }
    });
    AskYesNo = [this](const QString &Text) {
        return QMessageBox::warning(this, windowTitle(), Text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    PickAgent = [](const QString &Name) {
        // Stays 0 when nothing is picked, which the callers read as no agent.
        qint64 no = 0;
        TfmProfileQueryDlg::SelectProfile(kAgentProfiles, Name, no);
        return no;
    };
    CreateAgent = [this](const QString &Name) { return NewProfile(QStringLiteral("A"), Name, true, this); };
    BatchId = 23;

    TCDSListColumns &columns = QueryListView->QueryColFields();
    columns.Clear();
    // The second name is the dataset field that is shown, the third the qualified column used for
    // sorting in the database. Returning the column lets the caller set its alignment or text.
    auto add = [&](const char *Caption, const char *Field, const char *Sort) -> TCDSListColumn & {
        TCDSListColumn &c = columns.Add(QString::fromLatin1(Caption), QString::fromLatin1(Field));
        c.DBSortFieldName = QString::fromLatin1(Sort);
        return c;
    };
    add("Date", "AdjustmentDate", "A.AdjustmentDate");
    add("Agent Name", "Name", "I.Name");
    TCDSListColumn &money = add("Amount", "Amount", "A.Amount");
    money.Alignment = Qt::AlignRight;
    // The amount is stored as whole cents, so 12345 stands for 123.45. The text is read from the
    // dataset's current record and not from the row argument, so the dataset must be on the row
    // being drawn.
    money.OnGetText = [](TCDSListView &Sender, TCDSListColumn &, QString &Text, int) {
        Text = FormatCents(Sender.Dataset()->FieldByName(QStringLiteral("Amount"))->AsLargeInt());
    };
    add("Adjustment No", "AgentAdjNo", "A.AgentAdjNo").Alignment = Qt::AlignRight;
    add("Remarks", "Remarks", "A.Remarks");
    add("Group", "AgentAdjGroup", "");
    // Comes after the columns are defined. The base gets only a plain pointer, while m_query stays
    // the owner.
    SetDMLocalQuery(m_query.get());
}

// Members are destroyed before the base class part. Without detaching the module here, the base
// destructor would run with a pointer to a query that is already gone.
TfmAgentAdjQueryDlg::~TfmAgentAdjQueryDlg()
{
    SetDMLocalQuery(nullptr);
}

// Reads the groups again and keeps the typed text. The index goes to -1 because filling an empty
// combo selects its first entry, which would otherwise turn into an unwanted criterion.
void TfmAgentAdjQueryDlg::FillGroupList()
{
    const QString text = ComboBoxAgentAdjGroup->currentText();
    ComboBoxAgentAdjGroup->clear();
    ComboBoxAgentAdjGroup->addItems(TGlobalDefaults::Instance().GroupNames(kAgentAdjGroupType));
    ComboBoxAgentAdjGroup->setCurrentIndex(-1);
    ComboBoxAgentAdjGroup->setEditText(text);
}

// Refills the list on a mouse press, before the combo handles that press and opens. The event then
// goes on to the base, so the click still takes effect. Opening the list from the keyboard does
// not pass through this branch.
bool TfmAgentAdjQueryDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == ComboBoxAgentAdjGroup && Event->type() == QEvent::MouseButtonPress)
        FillGroupList();
    return TfmBaseRecQueryDlg::eventFilter(Watched, Event);
}

// Blanks the criteria, using -1 for the code combos and 0 for the agent and the amounts, and sets
// the remarks comparison back to "Starting With". The base takes its turn last, when these fields
// are already blank.
void TfmAgentAdjQueryDlg::Reset(bool LoadDefaults)
{
    EditRecNo->clear();
    EditAgentAdjustmentDate1->setText(QString());
    EditAgentAdjustmentDate2->setText(QString());
    ComboRemarks->setCurrentIndex(kStartingWith);
    EditRemarks->clear();
    EditAgentName->SetProfileNo(0);
    ComboBoxICCode->SetHomeNo(-1);
    ComboBoxHostCode->SetHostNo(-1);
    EditAmountFrom->SetValue(0);
    EditAmountTo->SetValue(0);
    // Must come before FillGroupList, which restores whatever text it finds in the combo.
    ComboBoxAgentAdjGroup->setEditText(QString());
    FillGroupList();
    TfmBaseRecQueryDlg::Reset(LoadDefaults);
}

// Sets a parameter only when its field holds something; the date range goes through
// ReadQueryDateRange and the remarks comparison is set every time. The base runs first, before
// this dialog adds its own parameters.
void TfmAgentAdjQueryDlg::PrepareQuery()
{
    TfmBaseRecQueryDlg::PrepareQuery();
    // Three outcomes are told apart: a negative number is reported as an incomplete name, 0 means
    // no agent criterion, and a positive number limits the search to that agent.
    const qint64 agent = TypedProfileNo(EditAgentName);
    if (agent < 0)
        ValidateError(QStringLiteral("Agent Name Is Incomplete."), EditAgentName);
    TDMLocalAgentAdjQuery &m = *m_query;
    auto param = [&](const char *Name) -> TParam & { return m.ParamByName(QString::fromLatin1(Name)); };
    // An empty field converts to 0 and adds no criterion; "000123" searches for 123.
    const qint64 recNo = EditRecNo->text().trimmed().toLongLong();
    if (recNo != 0)
        param("recNo").SetAsLargeInt(recNo);
    ReadQueryDateRange(*this, EditAgentAdjustmentDate1, EditAgentAdjustmentDate2, param("FromDate"), param("ToDate"));
    // Sent even when the remarks text is empty, because "Is Blank" (3) and "Is Not Blank" (4) need
    // no text.
    param("RemarksCombo").SetAsInteger(ComboRemarks->currentIndex());
    // The remarks go out in upper case but untrimmed, so a leading or trailing space is part of
    // the search text. The group further down is trimmed as well.
    if (!EditRemarks->text().isEmpty())
        param("Remarks").SetAsString(EditRemarks->text().toUpper());
    if (agent > 0)
        param("ProfileNo").SetAsLargeInt(agent);
    // isHidden is used because it reports only an explicit hide. isVisible would also be false
    // while the page around the dialog is not showing. The blank choice of -1 fails the test for a
    // number above 0.
    if (!ComboBoxICCode->isHidden() && ComboBoxICCode->HomeNo() > 0)
        param("HomeNo").SetAsLargeInt(ComboBoxICCode->HomeNo());
    if (!ComboBoxHostCode->isHidden() && ComboBoxHostCode->HostNo() > 0)
        param("HostNo").SetAsLargeInt(ComboBoxHostCode->HostNo());
    // Compared with 0 and not with "greater than 0", so negative bounds work: -5000 to -100 finds
    // adjustments from -50.00 to -1.00. Either bound may be left out.
    if (EditAmountFrom->Value() != 0)
        param("AmountFrom").SetAsLargeInt(EditAmountFrom->Value());
    if (EditAmountTo->Value() != 0)
        param("AmountTo").SetAsLargeInt(EditAmountTo->Value());
    const QString group = ComboBoxAgentAdjGroup->currentText().trimmed();
    if (!group.isEmpty())
        param("AgentAdjGroup").SetAsString(group.toUpper());
}

// The base sets its own buttons first. Void and Copy need at least one selected row.
void TfmAgentAdjQueryDlg::UpdateButtons()
{
    TfmBaseRecQueryDlg::UpdateButtons();
    const bool selected = QueryListView->SelCount() > 0;
    BtnVoid->setEnabled(selected);
    BtnCopy->setEnabled(selected);
}

// Opens the current record modeless. The window's parent is this dialog's parent, while the dialog
// itself is passed as the query form.
void TfmAgentAdjQueryDlg::ViewRecord()
{
    TfmBaseRecQueryDlg::ViewRecord();
    const qint64 no = MainQuery()->FieldByName(QStringLiteral("AgentAdjNo"))->AsLargeInt();
    ShowAgentAdjustment(false, this, parentWidget(), no, m_connection);
}

void TfmAgentAdjQueryDlg::NewRecord(QObject *Sender)
{
    Q_UNUSED(Sender);
    // 0 is not the -1 that means "no copy", so LoadRecord does call CopyAgentAdj(0). The number
    // matches no adjustment, and the new one stays blank.
    NewAgentAdjustment(0, this, parentWidget(), m_connection);
}

// Moves the dataset to the first selected row, so that the caller can read its fields. Returns
// false and leaves the position alone when nothing is selected. Void and Copy depend on it and
// therefore act on one record, even when several are selected.
bool TfmAgentAdjQueryDlg::FirstSelected()
{
    const QVector<int> rows = QueryListView->SelectedRows();
    if (rows.isEmpty())
        return false;
    // Selected rows count from 0 and record numbers from 1: row 4 is record 5.
    QueryListView->SetCurrentRecNo(rows.first() + 1);
    return true;
}

// Opens a new adjustment filled from the first selected one. The original is only read, and
// nothing is stored until the new dialog is saved.
void TfmAgentAdjQueryDlg::BtnCopyClick()
{
    ControlErrors::Run(this, [this] {
        if (!FirstSelected())
            return;
        NewAgentAdjustment(MainQuery()->FieldByName(QStringLiteral("AgentAdjNo"))->AsLargeInt(), this, nullptr,
                           m_connection);
    });
}

// Voids the first selected adjustment once the user agrees. The number is read before the
// question, so the message names the same record that is then deleted.
void TfmAgentAdjQueryDlg::BtnVoidClick()
{
    ControlErrors::Run(this, [this] {
        if (!FirstSelected())
            return;
        const qint64 no = MainQuery()->FieldByName(QStringLiteral("AgentAdjNo"))->AsLargeInt();
        // Without the hook the answer counts as no, so nothing can be voided unasked.
        if (!AskYesNo || !AskYesNo(QStringLiteral("Void adjustment number %1").arg(no)))
            return;
        {
            // A data module of its own does the deletion, so the query's dataset is not touched by
            // it. The block ends its life before the rows are refreshed.
            auto adj = TDMBaseLocalDatasnap::Create<TDMLocalAgentAdj>(m_connection);
            adj->DeleteRecord(no);
        }
        RefreshSelectedRecords();
    });
    // Runs after cancelling as well, since it stands outside the wrapped part.
    UpdateButtons();
}

void TfmAgentAdjQueryDlg::BtnAgentNameClick()
{
    ControlErrors::Run(this, [this] {
        const qint64 no = PickAgent ? PickAgent(EditAgentName->text()) : 0;
        // Picking nobody clears the agent here and so removes the criterion, unlike the entry
        // dialog, which keeps its agent.
        EditAgentName->SetProfileNo(no > 0 ? no : 0);
    });
}

// Creates a profile from the typed name and searches by it. If none is created, the typed text
// stays, whereas the picker above clears it.
void TfmAgentAdjQueryDlg::EditAgentNameCreateNew()
{
    ControlErrors::Run(this, [this] {
        const qint64 created = CreateAgent ? CreateAgent(EditAgentName->text()) : 0;
        if (created > 0)
            EditAgentName->SetProfileNo(created);
    });
}

// The query of the main window's "Agent Adjustments" tab ("Parent": the page
// it fills) or a window of its own.
VESKO_REGISTER_SHELL_ACTION(TfmAgentAdjQueryDlg, QStringLiteral("TfmAgentAdjQueryDlg"),
                            [](QWidget *Owner, const QVariantMap &Args) {
                                // Gives null when "Parent" is absent or is not a widget; the query
                                // then opens as a separate window.
                                auto *page = qobject_cast<QWidget *>(Args.value(QStringLiteral("Parent")).value<QObject *>());
                                // Inside a page the dialog starts without an owner and is then
                                // moved there with the Qt::Widget flag, which makes it a plain
                                // child and not a window.
                                auto *dlg = new TfmAgentAdjQueryDlg(page ? nullptr : Owner, false);
                                if (page)
                                    dlg->setParent(page, Qt::Widget);
                                // Needed in both cases, as it puts the criteria in their starting
                                // state. Only a separate window is shown here; an embedded one is
                                // left for the page to show.
                                dlg->Reset(true);
                                if (!page)
                                    dlg->show();
                            })
