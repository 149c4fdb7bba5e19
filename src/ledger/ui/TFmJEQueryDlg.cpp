/*
 * Searches journal entries by the criteria in its upper panel and acts on the rows found: view,
 * create, copy, void and print. Two query modules feed one list, a summary with a row per entry
 * and a detail with a row per entry line; m_detailView says which is shown, and CurrentModule, the
 * columns, the sort order and the key field follow it. Reset puts the criteria at their defaults
 * and PrepareQuery copies them into the current module's parameters. The button handlers read the
 * entry from the current record of MainQuery, so the list has to stand on the selected row first.
 */
#include "ledger/ui/TFmJEQueryDlg.h"

#include "controls/ControlErrors.h"
#include "controls/FormatCents.h"
#include "controls/SessionFormRoutines.h"
#include "controls/TKDVWindowList.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboGLBranch.h"
#include "controls/TScrollBox.h"
#include "controls/TShellActions.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKGLNoEdit.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "ledger/client/TDMLocalJE.h"
#include "ledger/client/TDMLocalJEDtlQuery.h"
#include "ledger/client/TDMLocalJEQuery.h"
#include "ledger/ui/TfmJEDlg.h"
#include "ledger/ui/reports/TfmJournalEntryAnalysisDlg.h"
#include "platform/Exception.h"
#include "setup/ui/TfmAddModifyGroups.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// The position gives the entry type: Standard is 1 and Budget is 5. The type column and the type
// check list both rely on this order.
const QStringList kTypeNames{QStringLiteral("Standard"), QStringLiteral("End-Of-Period"), QStringLiteral("Year-End"),
                             QStringLiteral("Recurring"), QStringLiteral("Budget")};
}

// Returned by reference, so a caller can put another function in place of the preview. An empty
// one turns the preview off, as BtnPrintClick tests for it.
std::function<void(TfmJournalEntryAnalysisDlg &Dlg)> &TFmJEQueryDlg::PreviewAnalysis()
{
    static std::function<void(TfmJournalEntryAnalysisDlg &)> preview = [](TfmJournalEntryAnalysisDlg &Dlg) {
        Dlg.GenerateReport(true);
    };
    return preview;
}

TFmJEQueryDlg::TFmJEQueryDlg(QWidget *Owner, bool Modal, TDMAppServerClient *Connection)
    : TfmBaseRecQueryDlg(Owner, Modal), m_connection(Connection ? Connection : TDMAppServerClient::ProcessConnection())
{
    setObjectName(QStringLiteral("FmJEQueryDlg"));
    setWindowTitle(QStringLiteral("Journal Entry Query"));
    // Both modules are made at once and each keeps its own rows, so switching the view can show
    // rows already fetched.
    m_summary = TDMBaseLocalDatasnap::Create<TDMLocalJEQuery>(m_connection);
    m_detail = TDMBaseLocalDatasnap::Create<TDMLocalJEDtlQuery>(m_connection);
    AllowMultiSelect = false;

    auto *grid = new QGridLayout(PanelCriteria);
    auto label = [&](const char *Caption, int Row, int Col) {
        grid->addWidget(new QLabel(QString::fromLatin1(Caption), PanelCriteria), Row, Col);
    };
    auto named = [](QWidget *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        return W;
    };
    auto date = [&](const char *Name, int Row, int Col) {
        auto *d = new TDateEdit(PanelCriteria);
        d->SetAllowBlank(true);
        grid->addWidget(named(d, Name), Row, Col);
        return d;
    };
    auto amount = [&](const char *Name, int Row, int Col) {
        auto *a = new TDecimalEdit(PanelCriteria);
        a->SetAllowBlank(true);
        a->SetIsCurrency(true);
        grid->addWidget(named(a, Name), Row, Col);
        return a;
    };
    label("Record Nu&mber", 0, 0);
    EditRecNo = new QLineEdit(PanelCriteria);
    // Nine digits at most always fit the number PrepareQuery converts them to. An empty edit
    // converts to 0, which there means no limit.
    EditRecNo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), EditRecNo));
    grid->addWidget(named(EditRecNo, "EditRecNo"), 0, 1);
    label("Act&ivity Date", 1, 0);
    EditActivityDate1 = date("EditActivityDate1", 1, 1);
    label("To", 1, 2);
    EditActivityDate2 = date("EditActivityDate2", 1, 3);
    label("Posting Date", 2, 0);
    EditPostDate1 = date("EditPostDate1", 2, 1);
    label("To", 2, 2);
    EditPostDate2 = date("EditPostDate2", 2, 3);
    label("S&tatus", 3, 0);
    CheckListStatus = new TVKComboCheckList(PanelCriteria);
    grid->addWidget(named(CheckListStatus, "CheckListStatus"), 3, 1);
    label("&JE Type", 3, 2);
    CheckListJEType = new TVKComboCheckList(PanelCriteria);
    grid->addWidget(named(CheckListJEType, "CheckListJEType"), 3, 3);
    label("Co&de", 4, 0);
    EditCode = new QLineEdit(PanelCriteria);
    EditCode->setMaxLength(10);
    // textEdited reports typing and not setText, so the change made here does not call the handler
    // again. setText moves the cursor to the end, hence the restore: typing "b" inside "AC" gives
    // "ABC" with the cursor still behind the B.
    connect(EditCode, &QLineEdit::textEdited, this, [this](const QString &Text) {
        if (Text != Text.toUpper()) {
            const int at = EditCode->cursorPosition();
            EditCode->setText(Text.toUpper());
            EditCode->setCursorPosition(at);
        }
    });
    grid->addWidget(named(EditCode, "EditCode"), 4, 1);
    label("R&emarks", 5, 0);
    ComboRemarks = new QComboBox(PanelCriteria);
    // The index is what the query receives as remarksCombo, and Reset selects index 5, "Starting
    // With". Inserting an item or changing the order changes the meaning of both.
    ComboRemarks->addItems({QString(), QStringLiteral("Is Equal To"), QStringLiteral("Is Not Equal To"),
                            QStringLiteral("Is Blank"), QStringLiteral("Is Not Blank"), QStringLiteral("Starting With"),
                            QStringLiteral("Contains"), QStringLiteral("In"), QStringLiteral("Not In")});
    grid->addWidget(named(ComboRemarks, "ComboRemarks"), 5, 1);
    EditRemarks = new QLineEdit(PanelCriteria);
    EditRemarks->setMaxLength(512);
    grid->addWidget(named(EditRemarks, "EditRemarks"), 5, 2, 1, 2);
    label("G/L &Acct", 6, 0);
    EditGLNo = new TVKGLNoEdit(PanelCriteria);
    // Entries may lie on accounts that are no longer active, and these must still be found.
    EditGLNo->GLActiveOnly = false;
    grid->addWidget(named(EditGLNo, "EditGLNo"), 6, 1);
    label("&Branch", 6, 2);
    EditGLBranch = new TQLXComboGLBranch(PanelCriteria);
    grid->addWidget(named(EditGLBranch, "EditGLBranch"), 6, 3);
    BtnJEGroup = new QPushButton(QStringLiteral("JE Gro&up"), PanelCriteria);
    grid->addWidget(named(BtnJEGroup, "BtnJEGroup"), 7, 0);
    ComboBoxJEGroup = new QComboBox(PanelCriteria);
    ComboBoxJEGroup->setEditable(true);
    grid->addWidget(named(ComboBoxJEGroup, "ComboBoxJEGroup"), 7, 1);
    label("Amo&unt From", 8, 0);
    EditAmountFrom = amount("EditAmountFrom", 8, 1);
    label("To ", 8, 2);
    EditAmountTo = amount("EditAmountTo", 8, 3);
    label("For", 9, 0);
    ComboAmountType = new QComboBox(PanelCriteria);
    // The index is sent as amountEntryType: 0 for all, 1 for debit, 2 for credit.
    ComboAmountType->addItems({QStringLiteral("All"), QStringLiteral("Debit"), QStringLiteral("Credit")});
    grid->addWidget(named(ComboAmountType, "ComboAmountType"), 9, 1);
    label("Entries", 9, 2);
    // The amount typed first is the whole range until the second is changed.
    connect(EditAmountFrom, &QLineEdit::editingFinished, this, [this] {
        if (!EditAmountFrom->text().trimmed().isEmpty())
            EditAmountTo->SetValue(EditAmountFrom->Value());
    });

    auto *right = qobject_cast<QVBoxLayout *>(ScrollBox2->widget()->layout());
    auto button = [&](const char *Name, const char *Caption) {
        auto *b = new QPushButton(QString::fromLatin1(Caption), ScrollBox2->widget());
        b->setObjectName(QString::fromLatin1(Name));
        // Each button goes directly in front of BtnQueryPrint, so they stand in the order in which
        // they are created below.
        right->insertWidget(right->indexOf(BtnQueryPrint), b);
        return b;
    };
    BtnVoid = button("BtnVoid", "V&oid");
    BtnCopy = button("BtnCopy", "Cop&y");
    BtnPrint = button("BtnPrint", "&Print JE");
    BtnToggleView = button("BtnToggleView", "View Detail");
    NewJEItem = AddNewMenuItem(QStringLiteral("Journal Entry"));
    NewBudgetItem = AddNewMenuItem(QStringLiteral("Budget Entry"));

    connect(BtnJEGroup, &QPushButton::clicked, this, [this] {
        ControlErrors::Run(this, [this] {
            const QString name = AddModifyDefaultGroup(15, TKDVWindowList::Instance().MainWindow());
            if (name.isEmpty())
                return;
            // FillGroupList puts the old text back after refilling, so the new group's name can be
            // set only afterwards. Group 15 in the call above is the same list that FillGroupList
            // reads.
            FillGroupList();
            ComboBoxJEGroup->setEditText(name);
        });
    });
    // A range whose end comes before its start is pointed out on leaving the end.
    for (auto [from, to] : {std::pair{EditActivityDate1, EditActivityDate2}, std::pair{EditPostDate1, EditPostDate2}})
        connect(to, &QLineEdit::editingFinished, this, [this, from = from, to = to] {
            bool valid = true;
            try {
                valid = SessionFormRoutines::ValidDateRange(from, to);
            } catch (const std::exception &) {
                return; // the edit reports its own bad date
            }
            if (!valid) {
                ControlErrors::ShowMessage(this, QStringLiteral("Invalid Date Range."));
                to->setFocus();
            }
        });
    // Dropping the group list down reads the groups again.
    ComboBoxJEGroup->installEventFilter(this);
    BatchId = 36;
    connect(BtnVoid, &QPushButton::clicked, this, &TFmJEQueryDlg::BtnVoidClick);
    connect(BtnCopy, &QPushButton::clicked, this, &TFmJEQueryDlg::BtnCopyClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TFmJEQueryDlg::BtnPrintClick);
    connect(BtnToggleView, &QPushButton::clicked, this, &TFmJEQueryDlg::BtnToggleViewClick);
    // Kept as a replaceable function, so the question can be answered without a message box.
    // Anything but Yes, closing the box included, counts as No.
    Ask = [this](TClientPrompt::TKind, const QString &Text) {
        return QMessageBox::warning(this, windowTitle(), Text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };

    DefineColumns(QueryListView->QueryColFields(), false);
    SetDMLocalQuery(m_summary.get());
}

TFmJEQueryDlg::~TFmJEQueryDlg()
{
    // The modules are members of this class and are destroyed before the base class destructor
    // runs. The base must let go of its module here, or it would be left with a dangling pointer.
    SetDMLocalQuery(nullptr);
}

TDMLocalBaseQuery *TFmJEQueryDlg::CurrentModule()
{
    return m_detailView ? static_cast<TDMLocalBaseQuery *>(m_detail.get()) : m_summary.get();
}

// Eight columns are common to both views and the detail adds eight for the entry line. The list is
// cleared first because SetView calls this again on each switch. The sort names carry the table
// prefix, J for the entry and JD for its line, as both have columns such as Remarks.
void TFmJEQueryDlg::DefineColumns(TCDSListColumns &Columns, bool Detail)
{
    Columns.Clear();
    auto add = [&](const char *Caption, const char *Field, const char *Sort) -> TCDSListColumn & {
        TCDSListColumn &c = Columns.Add(QString::fromLatin1(Caption), QString::fromLatin1(Field));
        c.DBSortFieldName = QString::fromLatin1(Sort);
        return c;
    };
    add("JE Rec No", "JERecordNo", "J.JERecordNo");
    add("Create Dt", "CreationDate", "J.CreationDate");
    add("Post Dt", "PostDate", "J.PostDate");
    TCDSListColumn &type = add("Type", "JEType_LinkNo", "J.JEType_LinkNo");
    type.LookupStringList = kTypeNames;
    // Type numbers count from 1, so type 2 shows the second name, "End-Of-Period".
    type.LookupStringIndex = 1;
    add("Code", "Code", "J.Code");
    add("Remarks", "Remarks", "J.Remarks");
    add("Profile Name", "Name", "7");
    add("JE Group", "JEGroup", "J.JEGroup");
    if (!Detail)
        return;
    add("GL No", "GL_LinkNo", "JD.GL_LinkNo");
    add("GL Name", "GLName", "");
    add("Branch No", "Branch_LinkNo", "JD.Branch_LinkNo");
    for (auto [caption, field] : {std::pair{"Credit Amount", "CreditAmount"}, std::pair{"Debit Amount", "DebitAmount"}}) {
        TCDSListColumn &c = add(caption, field, "");
        c.Alignment = Qt::AlignRight;
        // The callback runs long after this function has returned, so it holds its own copy of the
        // field name.
        const QString name = QString::fromLatin1(field);
        // A side without an amount shows nothing.
        c.OnGetText = [name](TCDSListView &Sender, TCDSListColumn &, QString &Text, int) {
            TField *f = Sender.Dataset()->FieldByName(name);
            Text = f->IsNull() || f->AsLargeInt() == 0 ? QString() : FormatCents(f->AsLargeInt());
        };
    }
    add("Detail Remarks", "JEDtlRemarks", "JD.Remarks");
    add("Detail Group", "JEDtlGroup", "JD.JEDtlGroup");
    add("Cleared", "Cleared", "JD.Cleared");
}

void TFmJEQueryDlg::FillGroupList()
{
    // Refilling would lose what the user has typed: clear empties the edit, and adding items to an
    // empty combo box selects the first one. The text is kept aside, the selection removed and the
    // text put back.
    const QString text = ComboBoxJEGroup->currentText();
    ComboBoxJEGroup->clear();
    ComboBoxJEGroup->addItems(TGlobalDefaults::Instance().GroupNameLists[15]);
    ComboBoxJEGroup->setCurrentIndex(-1);
    ComboBoxJEGroup->setEditText(text);
}

bool TFmJEQueryDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    // The refill happens before the combo box handles the press, so the list that drops down is
    // already the new one. The event is passed on, or the list would not open.
    if (Watched == ComboBoxJEGroup && Event->type() == QEvent::MouseButtonPress)
        FillGroupList();
    return TfmBaseRecQueryDlg::eventFilter(Watched, Event);
}

// Moves one row forward for a positive Step and back otherwise, and returns -1 when there is no
// row that way. The result is the entry number in both views, not the row's own key.
qint64 TFmJEQueryDlg::StepEntry(int Step)
{
    const qint64 moved = Step > 0 ? GetNextRecNo() : GetPrevRecNo();
    if (moved == -1)
        return -1;
    return MainQuery()->FieldByName(QStringLiteral("JERecordNo"))->AsLargeInt();
}

QString TFmJEQueryDlg::GetRegistryKeyName() const
{
    return m_detailView ? QStringLiteral("JEDtlQuery") : QStringLiteral("JEQuery");
}

QString TFmJEQueryDlg::GetRecNoFieldName() const
{
    // An entry with several lines repeats its JERecordNo in the detail view, so a row there is
    // identified by the number of the line.
    return m_detailView ? QStringLiteral("JEDetailNo") : QStringLiteral("JERecordNo");
}

bool TFmJEQueryDlg::Validate()
{
    // Text that leads to no account leaves the number at 0, which PrepareQuery takes as no account
    // limit. Without this check a mistyped account would bring up the entries of every account.
    if (!EditGLNo->text().trimmed().isEmpty() && EditGLNo->GLNo() == 0)
        ValidateError(QStringLiteral("GL Account Name/No Is Incomplete."), EditGLNo);
    return TfmBaseRecQueryDlg::Validate();
}

void TFmJEQueryDlg::Reset(bool LoadDefaults)
{
    EditRecNo->clear();
    for (TDateEdit *d : {EditActivityDate1, EditActivityDate2, EditPostDate1, EditPostDate2})
        d->setText(QString());
    CheckListStatus->SetItems({QStringLiteral("Posted"), QStringLiteral("Unposted")});
    CheckListStatus->SetAllChecked(true);
    CheckListJEType->SetItems(kTypeNames);
    // The values stand beside the names in the same order; ticking Standard and Year-End selects 1
    // and 3.
    CheckListJEType->SetLookup({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                QStringLiteral("5")});
    CheckListJEType->SetAllChecked(true);
    EditCode->clear();
    ComboRemarks->setCurrentIndex(5);
    EditRemarks->clear();
    // 0 for the account and -1 for the branch are the values PrepareQuery reads as no limit.
    EditGLNo->SetGLNo(0);
    EditGLBranch->SetGLBranchNo(-1);
    ComboBoxJEGroup->setEditText(QString());
    FillGroupList();
    EditAmountFrom->setText(QString());
    EditAmountTo->setText(QString());
    ComboAmountType->setCurrentIndex(0);
    // Called last, so that defaults the base class loads are not wiped by the clearing above.
    TfmBaseRecQueryDlg::Reset(LoadDefaults);
}

void TFmJEQueryDlg::PrepareQuery()
{
    TfmBaseRecQueryDlg::PrepareQuery();
    // Every run starts both views afresh.
    m_summary->MainQueryDataset()->Close();
    // BtnToggleViewClick shows the other view's dataset as it is when it finds it open. One left
    // open here would show the rows of the former criteria under the new ones.
    m_detail->MainQueryDataset()->Close();
    TDMLocalBaseQuery &m = *CurrentModule();
    auto param = [&](const char *Name) -> TParam & { return m.ParamByName(QString::fromLatin1(Name)); };
    const qint64 recNo = EditRecNo->text().trimmed().toLongLong();
    if (recNo != 0)
        param("recNo").SetAsLargeInt(recNo);
    // The loop below skips blank edits, so dates from an earlier run would otherwise stay in the
    // report's range.
    QueryRepFromDate = QDate();
    QueryRepToDate = QDate();
    // The activity dates also set the report's range; the posting dates carry a null pointer there
    // and limit the query alone.
    for (auto [edit, name, reportDate] :
         {std::tuple{EditActivityDate1, "dateEnteredFrom", &QueryRepFromDate},
          std::tuple{EditActivityDate2, "dateEnteredTo", &QueryRepToDate},
          std::tuple{EditPostDate1, "datePostedFrom", static_cast<QDate *>(nullptr)},
          std::tuple{EditPostDate2, "datePostedTo", static_cast<QDate *>(nullptr)}}) {
        if (edit->text().trimmed().isEmpty())
            continue;
        const QDate d = edit->Value();
        param(name).SetValue(d);
        if (reportDate)
            *reportDate = d;
    }
    // One of the two ticked: that state only; both or neither: every entry.
    if (CheckListStatus->CheckedCount() == 1)
        param("posted").SetAsBoolean(CheckListStatus->Checked(0));
    // All types ticked and none ticked mean the same, no limit, as with the status above.
    if (CheckListJEType->SomethingChecked() && !CheckListJEType->AllChecked())
        param("JEType").SetAsString(CheckListJEType->CheckedValueList());
    if (!EditCode->text().trimmed().isEmpty())
        param("JECode").SetAsString(EditCode->text().trimmed().toUpper());
    if (!EditRemarks->text().isEmpty())
        param("JERemarks").SetAsString(EditRemarks->text().toUpper());
    // Sent even when the remarks text is empty, because "Is Blank" and "Is Not Blank" need no
    // text.
    param("remarksCombo").SetAsInteger(ComboRemarks->currentIndex());
    if (EditGLNo->GLNo() != 0)
        param("GLNo").SetAsInteger(int(EditGLNo->GLNo()));
    if (EditGLBranch->GLBranchNo() != -1)
        param("GLBranchNo").SetAsInteger(int(EditGLBranch->GLBranchNo()));
    param("JEGroup").SetAsString(ComboBoxJEGroup->currentText().trimmed().toUpper());
    // The test is on the text and not on the value, so a typed 0 is a limit and a blank edit is
    // none.
    if (!EditAmountFrom->text().trimmed().isEmpty())
        param("amountFrom").SetAsLargeInt(EditAmountFrom->Value());
    if (!EditAmountTo->text().trimmed().isEmpty())
        param("amountTo").SetAsLargeInt(EditAmountTo->Value());
    param("amountEntryType").SetAsInteger(ComboAmountType->currentIndex());
}

void TFmJEQueryDlg::UpdateButtons()
{
    // The base class goes first, so the rules below have the last word on the buttons both set.
    TfmBaseRecQueryDlg::UpdateButtons();
    const int level = TfmJEDlg::Session().GLPermissionLevel;
    const int selected = QueryListView->SelCount();
    // Levels 1, 2 and 4 may create and copy, and level 2 alone may void. At level 1 with one
    // summary row selected, New, View, Copy and Print are enabled and Void is not. Void and Copy
    // act on whole entries and are therefore off in the detail view.
    const bool canCreate = level == 1 || level == 2 || level == 4;
    BtnNew->setEnabled(canCreate);
    BtnView->setEnabled(level != 3 && selected == 1);
    BtnVoid->setEnabled(level == 2 && selected == 1 && !m_detailView);
    BtnCopy->setEnabled(canCreate && selected == 1 && !m_detailView);
    BtnPrint->setEnabled(selected >= 1);
}

void TFmJEQueryDlg::ViewRecord()
{
    TfmBaseRecQueryDlg::ViewRecord();
    const qint64 entry = MainQuery()->FieldByName(QStringLiteral("JERecordNo"))->AsLargeInt();
    TfmJEDlg::ShowJE(false, this, parentWidget(), entry, m_connection);
}

void TFmJEQueryDlg::NewRecord(QObject *Sender)
{
    // Any sender other than the budget item makes a standard entry, type 1.
    const int type = Sender == NewBudgetItem ? 5 : 1;
    TfmJEDlg::NewJE(type, false, false, parentWidget(), this, 0, m_connection);
}

void TFmJEQueryDlg::BtnCopyClick()
{
    ControlErrors::Run(this, [this] {
        if (QueryListView->SelCount() != 1)
            return;
        // The base version is named on purpose: a plain ViewRecord call would run this class's own
        // and open the entry. The row read next is taken to be the selected one.
        TfmBaseRecQueryDlg::ViewRecord();
        TClientDataSet &row = *MainQuery();
        // The new entry takes over the type of the old one, whose number is passed along as the
        // source; NewRecord passes 0 there.
        TfmJEDlg::NewJE(row.FieldByName(QStringLiteral("JEType_LinkNo"))->AsInteger(), false, false, nullptr, nullptr,
                        row.FieldByName(QStringLiteral("JERecordNo"))->AsLargeInt(), m_connection);
    });
}

void TFmJEQueryDlg::BtnVoidClick()
{
    ControlErrors::Run(this, [this] {
        const QVector<int> rows = QueryListView->SelectedRows();
        if (rows.isEmpty())
            return;
        // Selected rows count from 0 and record numbers from 1, so row 0 is record 1.
        QueryListView->SetCurrentRecNo(rows.first() + 1);
        TClientDataSet &row = *MainQuery();
        if (!row.FieldByName(QStringLiteral("postDate"))->IsNull())
            throw Exception(QStringLiteral("Cannot Void Posted Journal Entry."));
        const int type = row.FieldByName(QStringLiteral("JEType_LinkNo"))->AsInteger();
        // Period entries are voided from the main menu, latest first.
        if (type == 2)
            throw Exception(QStringLiteral("Please Void the End-Of-Period from General Ledger|Void|End-Of-Period."));
        if (type == 3)
            throw Exception(QStringLiteral("Please Void the Year-End From General Ledger|Void|Year-End."));
        // Without an Ask function the answer is taken as No, so nothing is voided unconfirmed.
        if (!Ask || !Ask(TClientPrompt::pkWarningYesNo, QStringLiteral("Void this Journal Entry?"))) {
            UpdateButtons();
            return;
        }
        const qint64 entry = row.FieldByName(QStringLiteral("JERecordNo"))->AsLargeInt();
        {
            // The server deletes the entry before the list drops its row. If DeleteRecord throws,
            // the code below is skipped and the row stays visible. The block ends the module's
            // life before the list is changed.
            auto je = TDMBaseLocalDatasnap::Create<TDMLocalJE>(m_connection);
            je->DeleteRecord(entry);
        }
        // Takes the row out of the local rows without running the query again.
        QueryListView->DeleteFromDataset(rows.first());
        UpdateButtons();
    });
    UpdateButtons();
}

void TFmJEQueryDlg::BtnPrintClick()
{
    ControlErrors::Run(this, [this] {
        QVector<qint64> entries;
        // The field is named because the detail view's own key is the line number, while the
        // report needs entry numbers.
        GetRecNoList(true, entries, QStringLiteral("JERecordNo"));
        if (entries.isEmpty())
            return;
        TfmJournalEntryAnalysisDlg dlg(nullptr, false);
        // Reset comes before the assignments below, so it cannot undo the list of entries.
        dlg.Reset(true);
        // The detail lists an entry once per line; the report once per entry.
        QVector<qint64> unique;
        // Keeps the order of first appearance: 12, 12, 15, 12 becomes 12, 15.
        for (qint64 n : entries)
            if (!unique.contains(n))
                unique << n;
        dlg.JEList = unique;
        dlg.PreviewOwner = parentWidget();
        // The dialog is a local object, so the preview function has to be finished with it when it
        // returns.
        if (PreviewAnalysis())
            PreviewAnalysis()(dlg);
    });
}

void TFmJEQueryDlg::SetView(bool Detail)
{
    // The order matters: the sort of the view being left is stored while m_detailView still names
    // it, and the flag must have changed before CurrentModule and ColumnSettingsKey are called.
    m_sortBy[m_detailView ? 1 : 0] = QueryListView->SortBy;
    m_detailView = Detail;
    QueryListView->SortBy = m_sortBy[Detail ? 1 : 0];
    // The old rows are detached before the columns change, so the list does not look for detail
    // fields in summary rows.
    QueryListView->SetDataset(nullptr);
    DefineColumns(QueryListView->QueryColFields(), Detail);
    SetDMLocalQuery(CurrentModule());
    BtnToggleView->setText(Detail ? QStringLiteral("View Summary") : QStringLiteral("View Detail"));
    QueryListView->LoadColumnSettings(ColumnSettingsKey());
}

void TFmJEQueryDlg::BtnToggleViewClick()
{
    ControlErrors::Run(this, [this] {
        // Read before the switch, because afterwards MainQuery belongs to the other view.
        const bool wasOpen = MainQuery() && MainQuery()->Active();
        SetView(!m_detailView);
        TClientDataSet *ds = CurrentModule()->MainQueryDataset();
        // Rows the other view has already fetched are shown without a new query. If neither view
        // has been run, the list stays empty until the user starts one.
        if (ds->Active()) {
            QueryListView->SetDataset(ds);
        } else if (wasOpen) {
            // The other view's rows with the same criteria.
            DoQueryClick(false);
        }
    });
    UpdateButtons();
}

// The query of the main window's "Journal Entry" tab ("Parent": the page it
// fills) or a window of its own.
VESKO_REGISTER_SHELL_ACTION(TFmJEQueryDlg, QStringLiteral("TFmJEQueryDlg"), [](QWidget *Owner, const QVariantMap &Args) {
    // Without a "Parent" argument, or with one that is no widget, the cast gives null and the
    // dialog becomes a window of its own.
    auto *page = qobject_cast<QWidget *>(Args.value(QStringLiteral("Parent")).value<QObject *>());
    auto *dlg = new TFmJEQueryDlg(page ? nullptr : Owner, false);
    // Qt::Widget takes away the window flags, so the dialog becomes part of the page. setParent
    // leaves a widget hidden, and show is called below for the separate window alone.
    if (page)
        dlg->setParent(page, Qt::Widget);
    dlg->Reset(true);
    if (!page)
        dlg->show();
})
