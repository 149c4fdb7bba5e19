/*
 * Dialog for entering, editing and generating journal entries, whose header and lines live in the
 * client datasets of m_dmje. LoadJE opens or creates an entry, binds the lines to the list and
 * recounts the running totals; the line fields, the import and the Generate methods then add lines
 * through SaveLine, which keeps those totals in step. OkClick saves by way of ApplyChanges, which
 * calls Validate first, and then closes the window or loads another entry into it. While m_loading
 * is set, the change handlers ignore values the code itself puts into the fields. Amounts are
 * whole cents throughout.
 */
#include "ledger/ui/TfmJEDlg.h"

#include "controls/TUserEditWatcher.h"
#include "controls/ControlErrors.h"
#include "controls/FormatCents.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboGLBranch.h"
#include "controls/SessionFormRoutines.h"
#include "controls/TShellActions.h"
#include "controls/TVKGLNoEdit.h"
#include "foundation/files/TextFile.h"
#include "foundation/money/MoneyMath.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TSessionValues.h"
#include "ledger/client/JEImport.h"
#include "ledger/client/TDMLocalJE.h"
#include "ledger/ui/TFmJEQueryDlg.h"
#include "ledger/ui/TfmGLListDlg.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "setup/client/TDMLocalGLSetup.h"
#include "setup/ui/THistoryForm.h"
#include "setup/ui/TfmAddModifyGroups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

#include <map>

namespace
{
// The field reads and writes the dataset's current record, so the dataset must be positioned
// before a value is taken through it.
TField *F(TDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QString::fromLatin1(Name));
}

// Null counts as 0, so totals can add a line's empty side without a test. LoadJE also reads the
// payment and payable numbers this way, where 0 then means there is none.
qint64 Cents(TDataSet &Ds, const char *Name)
{
    TField *f = F(Ds, Name);
    return f->IsNull() ? 0 : f->AsLargeInt();
}

QString ShortDate(const QDate &Date)
{
    return Date.toString(TFormatSettings::Current().ShortDateFormat);
}

const QString kNoViewRight = QStringLiteral("You Do Not Have Permission To View Journal Entries");
} // namespace

// One set of facts serves every journal entry dialog and is created on the first call. The
// permission checks read it at the moment they run, so a changed value counts from the next load
// or save.
TfmJEDlg::TSessionFacts &TfmJEDlg::Session()
{
    static TSessionFacts facts;
    return facts;
}

namespace {
// The amount an edit's text shows while it is typed, neither checked nor
// reformatted under the cursor; 0 while it is no amount.
qint64 TypedAmount(const TDecimalEdit &Edit)
{
    qint64 value = 0;
    try {
        if (!Edit.ParseAmount(Edit.text(), value))
            return 0;
    } catch (const std::exception &) {
        return 0;
    }
    return value;
}
} // namespace

// Builds the widgets, reads the settings and only then connects the signals. No entry is loaded
// here and no permission checked: the dialog is usable only after LoadJE has run, which is why
// ShowJE and NewJE call it before showing the window.
TfmJEDlg::TfmJEDlg(QWidget *Owner, TDMAppServerClient *Connection, bool Modal)
    : TFmBaseAddModifyCDSDlg(Owner, Modal), m_connection(Connection)
{
    setObjectName(QStringLiteral("fmJEDlg"));
    setWindowTitle(QStringLiteral("Journal Entry"));
    auto *grid = new QGridLayout(Panel1);
    auto label = [&](const QString &Caption, int Row, int Col) {
        auto *l = new QLabel(Caption, Panel1);
        grid->addWidget(l, Row, Col);
        return l;
    };
    auto named = [](QWidget *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        return W;
    };
    auto button = [&](const char *Name, const QString &Caption) {
        auto *b = new QPushButton(Caption, Panel1);
        b->setObjectName(QString::fromLatin1(Name));
        return b;
    };

    label(QStringLiteral("Journal Entry Number"), 0, 0);
    JENumberLabel = new QLabel(Panel1);
    grid->addWidget(named(JENumberLabel, "JENumberLabel"), 0, 1);
    label(QStringLiteral("Activity Date"), 0, 2);
    EditActivityDate = new TDateEdit(Panel1);
    grid->addWidget(named(EditActivityDate, "EditActivityDate"), 0, 3);
    label(QStringLiteral("Code"), 0, 4);
    EditJECode = new QLineEdit(Panel1);
    EditJECode->setMaxLength(10);
    grid->addWidget(named(EditJECode, "EditJECode"), 0, 5);
    LabelPostDate = label(QStringLiteral("Post Date"), 1, 4);
    EditPostDate = new TDateEdit(Panel1);
    EditPostDate->setReadOnly(true);
    grid->addWidget(named(EditPostDate, "EditPostDate"), 1, 5);
    label(QStringLiteral("&Remarks"), 1, 0);
    MemoRemarks = new QPlainTextEdit(Panel1);
    MemoRemarks->setMaximumHeight(48);
    grid->addWidget(named(MemoRemarks, "MemoRemarks"), 1, 1, 1, 3);
    JEGroupButton = button("JEGroupButton", QStringLiteral("Group"));
    grid->addWidget(JEGroupButton, 2, 0);
    JEGroup = new QComboBox(Panel1);
    JEGroup->setEditable(true);
    grid->addWidget(named(JEGroup, "JEGroup"), 2, 1);
    label(QStringLiteral("Debit Total"), 2, 2);
    EditDebitTotal = new QLineEdit(Panel1);
    EditDebitTotal->setReadOnly(true);
    grid->addWidget(named(EditDebitTotal, "EditDebitTotal"), 2, 3);
    label(QStringLiteral("Credit Total"), 2, 4);
    EditCreditTotal = new QLineEdit(Panel1);
    EditCreditTotal->setReadOnly(true);
    grid->addWidget(named(EditCreditTotal, "EditCreditTotal"), 2, 5);

    label(QStringLiteral("Account &Name && Number "), 3, 0);
    GLNameNo = new TVKGLNoEdit(Panel1);
    // Room for an account's number and a name that can be read.
    GLNameNo->setMinimumWidth(GLNameNo->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 36);
    grid->addWidget(named(GLNameNo, "GLNameNo"), 3, 1);
    LabelBranch = label(QStringLiteral("Branc&h"), 3, 2);
    EditBranchNo = new TQLXComboGLBranch(Panel1);
    grid->addWidget(named(EditBranchNo, "EditBranchNo"), 3, 3);
    label(QStringLiteral("De&bit"), 4, 0);
    EditDr = new TDecimalEdit(Panel1);
    EditDr->SetAllowBlank(true);
    grid->addWidget(named(EditDr, "EditDr"), 4, 1);
    label(QStringLiteral("&Credit"), 4, 2);
    EditCr = new TDecimalEdit(Panel1);
    EditCr->SetAllowBlank(true);
    grid->addWidget(named(EditCr, "EditCr"), 4, 3);
    label(QStringLiteral("Remar&ks"), 5, 0);
    EditJEDtlRemarks = new QLineEdit(Panel1);
    EditJEDtlRemarks->setMaxLength(80);
    grid->addWidget(named(EditJEDtlRemarks, "EditJEDtlRemarks"), 5, 1);
    label(QStringLiteral("Detail Group"), 5, 2);
    JEDtlGroup = new QComboBox(Panel1);
    JEDtlGroup->setEditable(true);
    grid->addWidget(named(JEDtlGroup, "JEDtlGroup"), 5, 3);
    CheckBoxContinue = new QCheckBox(QStringLiteral("Continue entering JE"), Panel1);
    grid->addWidget(named(CheckBoxContinue, "CheckBoxContinue"), 6, 0, 1, 2);
    BtnHistory = button("BtnHistory", QStringLiteral("History"));
    BtnPrev = button("BtnPrev", QStringLiteral("<"));
    BtnNext = button("BtnNext", QStringLiteral(">"));
    BtnInvert = button("BtnInvert", QStringLiteral("Invert"));
    BtnInvert->setToolTip(QStringLiteral("Invert the items in the list"));
    BtnViewPymtPayable = button("BtnViewPymtPayable", QStringLiteral("View Payment"));
    BtnMoveUp = button("BtnMoveUp", QStringLiteral("Move Up"));
    BtnMoveDown = button("BtnMoveDown", QStringLiteral("Move Down"));
    BtnImport = button("BtnImport", QStringLiteral("Import From File"));
    int col = 0;
    for (QPushButton *b : {BtnHistory, BtnPrev, BtnNext, BtnInvert, BtnViewPymtPayable, BtnMoveUp, BtnMoveDown, BtnImport})
        grid->addWidget(b, 7, col++);
    BtnPrev->hide();
    BtnNext->hide();
    BtnViewPymtPayable->hide();
    VKGLNoEdit1 = new TVKGLNoEdit(Panel1);
    VKGLNoEdit1->setObjectName(QStringLiteral("VKGLNoEdit1"));
    VKGLNoEdit1->GLActiveOnly = false;
    VKGLNoEdit1->hide();

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("Acct No"), QStringLiteral("GL_LinkNo"));
    columns.Add(QStringLiteral("Acct Name"), QStringLiteral("GLName"));
    columns.Add(QStringLiteral("Branch"), QStringLiteral("branch_LinkNo"));
    // Both amount columns show a null or zero amount as blank, so a line displays a figure only on
    // the side it uses. The field name is captured by value because the handler is called long
    // after this loop has ended.
    for (auto [caption, field] : {std::pair{"Debit Amount", "debitAmount"}, std::pair{"Credit Amount", "creditAmount"}}) {
        TCDSListColumn &c = columns.Add(QString::fromLatin1(caption), QString::fromLatin1(field));
        c.Alignment = Qt::AlignRight;
        const QString name = QString::fromLatin1(field);
        c.OnGetText = [name](TCDSListView &Sender, TCDSListColumn &, QString &Text, int) {
            TField *f = Sender.Dataset() ? Sender.Dataset()->FieldByName(name) : nullptr;
            Text = !f || f->IsNull() || f->AsLargeInt() == 0 ? QString() : FormatCents(f->AsLargeInt());
        };
    }
    columns.Add(QStringLiteral("Remarks"), QStringLiteral("remarks"));
    columns.Add(QStringLiteral("Group"), QStringLiteral("JEDtlGroup"));

    AddModifyListView->LoadColumnSettings(ColumnSettingsKey());
    // Double-clicking the account opens the chart of accounts.
    GLNameNo->installEventFilter(this);
    // Ctrl+Page Up / Down step like "<" and ">".
    for (auto [key, button] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageUp), &BtnPrev},
                               std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageDown), &BtnNext}}) {
        auto *shortcut = new QShortcut(key, this);
        // The lambda holds the address of the button member and tests the button when the key is
        // pressed. A hidden or disabled button, as on a new entry or at either end of the query,
        // thus makes the key do nothing.
        connect(shortcut, &QShortcut::activated, this, [button] {
            if ((*button)->isVisible() && (*button)->isEnabled())
                (*button)->click();
        });
    }

    // The agency's settings as they stand when the dialog opens.
    const TGlobalDefaults &defaults = TGlobalDefaults::Instance();
    AllowBranch = defaults.AllowBranch;
    ForceJEBranch = defaults.ForceJEBranch;
    DefaultGLBr = defaults.DefaultGLBr;
    m_dmje = TDMBaseLocalDatasnap::Create<TDMLocalJE>(m_connection);
    auto setup = TDMBaseLocalDatasnap::Create<TDMLocalGLSetup>(m_connection);
    setup->RefreshGLSetupCDS();
    IncomeStmtMin = setup->GL_IncomeStmt_Min;
    IncomeStmtMax = setup->GL_IncomeStmt_Max;
    TransferGLNo = setup->GL_Defaults[TDMLocalGLSetup::TransferSetupNumber];
    TransferGLName = setup->TransferGLName;
    RetainedEarningsGLNo = setup->GL_Defaults[4];
    FillGroupLists();

    // The questions go through a replaceable function, so a caller can answer them without a
    // message box. Only pkWarningOkCancel gets Ok and Cancel; the other kinds are asked with Yes
    // and No.
    Ask = [this](TClientPrompt::TKind Kind, const QString &Text) {
        if (Kind == TClientPrompt::pkWarningOkCancel)
            return QMessageBox::information(this, windowTitle(), Text, QMessageBox::Ok | QMessageBox::Cancel) ==
                   QMessageBox::Ok;
        return QMessageBox::question(this, windowTitle(), Text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };

    connect(GLNameNo, &TVKBaseComboEdit::OnValueChanged, this, [this] { LineFieldChanged(); });
    connect(EditJEDtlRemarks, &QLineEdit::textEdited, this, [this] { LineFieldChanged(); });
    // Unlike textEdited, currentTextChanged also fires when code sets the text, so the handler has
    // to look at m_loading.
    connect(JEDtlGroup, &QComboBox::currentTextChanged, this, [this] {
        if (!m_loading)
            LineFieldChanged();
    });
    // A line carries its amount on one side: typing a non-zero debit empties the credit, and the
    // next handler does the reverse. Typing 0 leaves the other side alone. textEdited reports only
    // what the user types, so filling both fields from the list sets off neither handler.
    connect(EditDr, &QLineEdit::textEdited, this, [this] {
        if (TypedAmount(*EditDr) != 0)
            EditCr->SetValue(0);
    });
    connect(EditCr, &QLineEdit::textEdited, this, [this] {
        if (TypedAmount(*EditCr) != 0)
            EditDr->SetValue(0);
    });
    connect(BtnInvert, &QPushButton::clicked, this, [this] { ControlErrors::Run(this, [this] { InvertLines(); }); });
    connect(BtnMoveUp, &QPushButton::clicked, this, [this] { MoveLine(-1); });
    connect(BtnMoveDown, &QPushButton::clicked, this, [this] { MoveLine(1); });
    connect(BtnImport, &QPushButton::clicked, this, [this] {
        // With no chooser set, or when it returns an empty name, nothing is imported.
        const QString file = ChooseImportFile ? ChooseImportFile() : QString();
        if (!file.isEmpty())
            ControlErrors::Run(this, [&] { ImportFromFile(file); });
    });
    connect(BtnHistory, &QPushButton::clicked, this, [this] {
        ControlErrors::Run(this, [this] {
            ShowRecordHistory(JENo, QStringLiteral("JE"), QStringLiteral("Journal Entry"), m_connection);
        });
    });
    connect(JEGroupButton, &QPushButton::clicked, this, [this] {
        ControlErrors::Run(this, [this] {
            const QString name = AddModifyDefaultGroup(15, this);
            FillGroupLists();
            if (!name.isEmpty())
                JEGroup->setEditText(name);
        });
    });
    // The payment and payable dialogs belong to later areas: reached by name.
    connect(BtnViewPymtPayable, &QPushButton::clicked, this, [this] {
        ControlErrors::Run(this, [this] {
            // An entry that carries both numbers opens its payment, matching the caption LoadJE
            // gives the button. If the dialog's action is not registered, the click does nothing.
            const QString action = Payment_LinkNo != 0 ? QStringLiteral("TfmPaymentDlg") : QStringLiteral("TfmPayableDlg");
            const qint64 recNo = Payment_LinkNo != 0 ? Payment_LinkNo : Payable_LinkNo;
            if (recNo != 0 && TShellActions::Has(action))
                TShellActions::Run(action, this, {{QStringLiteral("RecNo"), recNo}, {QStringLiteral("Modal"), true}});
        });
    });
    // Both buttons save the current entry first and move on only if that succeeds; 0, as passed by
    // Ok, saves without stepping.
    connect(BtnPrev, &QPushButton::clicked, this, [this] { OkClick(-1); });
    connect(BtnNext, &QPushButton::clicked, this, [this] { OkClick(1); });
    // Ok and Cancel go through the entry's own handlers.
    disconnect(Button1, &QPushButton::clicked, nullptr, nullptr);
    disconnect(Button2, &QPushButton::clicked, nullptr, nullptr);
    connect(Button1, &QPushButton::clicked, this, [this] { OkClick(0); });
    connect(Button2, &QPushButton::clicked, this, [this] { CancelClick(); });
    m_edits = new TUserEditWatcher(this);
}

// The list belongs to the base class and is destroyed after this class's own members. It has to
// let go of the lines dataset here, before m_dmje goes away.
TfmJEDlg::~TfmJEDlg()
{
    AddModifyListView->SetDataset(nullptr);
}

TClientDataSet &TfmJEDlg::Lines()
{
    return m_dmje->JEDtlCDS();
}

// With no Ask function set the answer is no, so whatever needed consent does not go ahead.
bool TfmJEDlg::AskUser(TClientPrompt::TKind Kind, const QString &Text)
{
    return Ask ? Ask(Kind, Text) : false;
}

// Refills both group boxes and puts back the text each one showed, since clear() would lose it.
// Signals are blocked so that this does not pass for an edit of the line. addItems on an empty box
// selects its first item, hence the reset to -1 before the text is restored.
void TfmJEDlg::FillGroupLists()
{
    const QStringList &groups = TGlobalDefaults::Instance().GroupNameLists[15];
    for (QComboBox *c : {JEGroup, JEDtlGroup}) {
        const QString text = c->currentText();
        const QSignalBlocker block(c);
        c->clear();
        c->addItems(groups);
        c->setCurrentIndex(-1);
        c->setEditText(text);
    }
}

void TfmJEDlg::AttachQuery(TFmJEQueryDlg *Query)
{
    JEQueryFm = Query;
    if (!Query)
        return;
    // A query screen closed meanwhile is simply forgotten.
    connect(Query, &QObject::destroyed, this, [this] {
        JEQueryFm = nullptr;
        QueryStep = nullptr;
        BtnPrev->hide();
        BtnNext->hide();
    });
    // Returns the number of the entry one step away in the query, or -1 when the query is gone.
    // OkClick takes -1 as nowhere to go and closes the dialog.
    QueryStep = [this](int Step) -> qint64 {
        if (!JEQueryFm)
            return -1;
        return JEQueryFm->StepEntry(Step);
    };
}

// Opens an existing entry. A modal call returns the dialog's result and destroys it on return; a
// non-modal call returns 0 at once and the window deletes itself when closed. If LoadJE throws,
// the dialog is deleted here, since nothing else disposes of it yet.
int TfmJEDlg::ShowJE(bool Modal, TFmJEQueryDlg *JEQueryFm, QWidget *AOwner, qint64 RecNo,
                     TDMAppServerClient *Connection)
{
    if (Session().GLPermissionLevel == 3)
        throw Exception(kNoViewRight);
    auto *dlg = new TfmJEDlg(AOwner, Connection, Modal);
    dlg->AttachQuery(JEQueryFm);
    try {
        dlg->LoadJE(RecNo, 1, 0, false);
    } catch (...) {
        delete dlg;
        throw;
    }
    // LoadJE shows this button for any entry with a payment or payable; here it is hidden again
    // unless the entry was opened from a query.
    dlg->BtnViewPymtPayable->setVisible(JEQueryFm && (dlg->Payment_LinkNo != 0 || dlg->Payable_LinkNo != 0));
    if (Modal) {
        std::unique_ptr<TfmJEDlg> owned(dlg);
        return owned->exec();
    }
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
    return 0;
}

// Creates an entry, optionally as a copy of CopyJE_No. Only a modal call that ends in Ok returns
// the new number. A non-modal call returns -1 even though the window is open, so -1 does not mean
// failure there.
qint64 TfmJEDlg::NewJE(int JE_Type, bool Modal, bool ReverseCopy, QWidget *AOwner, TFmJEQueryDlg *JEQueryFm,
                       qint64 CopyJE_No, TDMAppServerClient *Connection)
{
    auto *dlg = new TfmJEDlg(AOwner, Connection, Modal);
    dlg->AttachQuery(JEQueryFm);
    try {
        dlg->LoadJE(-1, JE_Type, CopyJE_No, ReverseCopy);
    } catch (...) {
        delete dlg;
        throw;
    }
    if (Modal) {
        std::unique_ptr<TfmJEDlg> owned(dlg);
        return owned->exec() == QDialog::Accepted ? owned->JENo : -1;
    }
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
    return -1;
}

void TfmJEDlg::ClearLineFields()
{
    GLNameNo->SetGLNo(0);
    EditBranchNo->SetGLBranchNo(-1);
    EditDr->SetValue(0);
    EditCr->SetValue(0);
    EditJEDtlRemarks->clear();
    JEDtlGroup->setCurrentIndex(-1);
    JEDtlGroup->setEditText(QString());
}

// Loads one entry, or creates one when JE_No is -1, and resets everything that depends on it. It
// runs repeatedly on the same window, for stepping through a query and for continued entry, so
// state left by the previous entry must be cleared here.
void TfmJEDlg::LoadJE(qint64 JE_No, int JE_Type, qint64 CopyJE_No, bool ReverseCopy, TClientDataSet *CopyJEDtlCDS)
{
    const int level = Session().GLPermissionLevel;
    // Levels 0 and 3 may not create and levels 3 and 4 may not open existing entries. So level 0
    // can look but not create, level 4 can create but not look, and level 3 can do neither.
    if (JE_No == -1 && (level == 0 || level == 3))
        throw Exception(QStringLiteral("You Do Not Have Permission To Create Journal Entries."));
    if (JE_No != -1 && (level == 3 || level == 4))
        throw Exception(kNoViewRight);

    // The list is detached from the lines while they are replaced and is bound again by BindLines.
    // The flag keeps the field and selection handlers quiet until the new entry is complete.
    m_loading = true;
    AddModifyListView->SetDataset(nullptr);
    ClearLineFields();
    m_debitTotal = m_creditTotal = 0;
    MemoRemarks->clear();
    EditJECode->clear();
    JEGroup->setCurrentIndex(-1);
    JEGroup->setEditText(QString());
    Posted = false;
    IsNew = false;
    Payable_LinkNo = Payment_LinkNo = 0;
    BtnViewPymtPayable->hide();

    TClientDataSet &je = *m_dmje->MainQueryDataset();
    if (JE_No == -1) {
        IsNew = true;
        // Type 6 exists only inside the dialog: the entry is created as type 1, and JEType is set
        // back to 6 further down for the caption and the checks in Validate.
        const int type = JE_Type == 6 ? 1 : JE_Type;
        JENo = m_dmje->NewJE(type, QDate(), false);
        BtnHistory->hide();
        CaptionStr = QStringLiteral("Create New %1 #%2");
        if (CopyJEDtlCDS)
            m_dmje->CopyJEDtls(*CopyJEDtlCDS, false, 0, 0);
        if (CopyJE_No > 0) {
            m_dmje->CopyJE(CopyJE_No, ReverseCopy, qint32(BankGLNo), PromptAmount);
            // A copied period entry is an ordinary one.
            const int copied = F(je, "JEType_LinkNo")->AsInteger();
            if (copied == 2 || copied == 3 || copied == 6)
                F(je, "JEType_LinkNo")->SetAsInteger(1);
            if (je.State() != dsBrowse)
                je.Post();
            CheckBoxContinue->hide();
        }
    } else {
        JENo = JE_No;
        m_dmje->LoadJE(JE_No);
        if (je.RecordCount() == 0)
            throw Exception(QStringLiteral("Record Not Found."));
        Payable_LinkNo = Cents(je, "payableNo");
        Payment_LinkNo = Cents(je, "paymentNo");
        if (Payment_LinkNo != 0 || Payable_LinkNo != 0) {
            BtnViewPymtPayable->setText(Payment_LinkNo != 0 ? QStringLiteral("View Payment")
                                                            : QStringLiteral("View Payable"));
            BtnViewPymtPayable->show();
        }
        CaptionStr = QStringLiteral("Edit %1 #%2");
        CheckBoxContinue->hide();
        BtnHistory->show();
    }

    BindLines();
    // The totals are added up afresh from the lines, since copied and loaded lines do not pass
    // through SaveLine. The highest indexNo found becomes the base for numbering new lines; an
    // entry without lines starts at 0, so its first new line gets 1.
    int maxIndex = 0;
    for (Lines().First(); !Lines().Eof(); Lines().Next()) {
        m_debitTotal += Cents(Lines(), "debitAmount");
        m_creditTotal += Cents(Lines(), "creditAmount");
        maxIndex = qMax(maxIndex, F(Lines(), "indexNo")->AsInteger());
    }
    m_maxIndexNo = maxIndex;
    ShowTotals();

    JEType = F(je, "JEType_LinkNo")->AsInteger();
    if (JE_No == -1 && JE_Type == 6)
        JEType = 6;
    EditActivityDate->SetValue(F(je, "creationDate")->AsDate());
    EditJECode->setText(F(je, "code")->AsString());
    MemoRemarks->setPlainText(F(je, "remarks")->AsString());
    JEGroup->setEditText(F(je, "JEGroup")->AsString());
    Posted = !F(je, "postDate")->IsNull();
    BtnInvert->setEnabled(!Posted);
    LabelPostDate->setVisible(Posted);
    EditPostDate->setVisible(Posted);
    if (Posted)
        EditPostDate->SetValue(F(je, "postDate")->AsDate());
    EditActivityDate->setEnabled(!Posted);
    SetLineFieldsEnabled(!Posted);

    JENumberLabel->setText(QString::number(JENo));
    SetWindowCaption(CaptionStr.arg(GlobalConsts::JournalEntryTypeWords.TranslateItem(JEType)).arg(JENo));
    // Stepping makes sense only for an existing entry opened from a query; a new one has no place
    // in the query's order.
    const bool fromQuery = JEQueryFm && !IsNew;
    BtnPrev->setVisible(fromQuery);
    BtnNext->setVisible(fromQuery);
    if (fromQuery) {
        BtnPrev->setEnabled(!JEQueryFm->AtBOF());
        BtnNext->setEnabled(!JEQueryFm->AtEOF());
    }
    // Levels 1 and 2 may save, and level 4 only the entry it is creating. Level 0 can open an
    // entry, but Ok stays disabled.
    Button1->setEnabled(level == 1 || level == 2 || (level == 4 && IsNew));
    // Loading must be over before the first row is selected below, because UpdateSelectionState
    // ignores selections made while the flag is set. The edit watcher is reset after the fields
    // are filled, so that loading does not count as a change by the user.
    m_loading = false;
    m_edits->Reset();
    m_edits->Watch({CheckBoxContinue});

    if (GLNameNo->isEnabled())
        GLNameNo->setFocus();
    else
        AddModifyListView->setFocus();
    // List rows count from 0 and dataset records from 1, so row 0 goes with record 1. The same
    // offset recurs wherever a row is turned into a record.
    if (Lines().RecordCount() > 0) {
        AddModifyListView->SelectRow(0);
        AddModifyListView->SetCurrentRecNo(1);
        UpdateFieldsFromGrid();
    } else {
        EnableButtons(false, false, false);
    }
}

void TfmJEDlg::LoadRecord(qint64 RecNo, qint64 CopyRecNo)
{
    LoadJE(RecNo, 1, CopyRecNo, false);
}

void TfmJEDlg::NewRecord()
{
    LoadRecord(-1, 0);
}

// LoadJE calls this for each entry it loads, so the unique connection prevents
// UpdateSelectionState from running several times per click. Qt can recognise a duplicate only for
// a member function, not for a lambda.
void TfmJEDlg::BindLines()
{
    AddModifyListView->SetDataset(&Lines());
    AddModifyListView->SetItemCount(Lines().RecordCount());
    connect(AddModifyListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfmJEDlg::UpdateSelectionState, Qt::UniqueConnection);
}

void TfmJEDlg::RefreshList()
{
    AddModifyListView->SetItemCount(Lines().RecordCount());
    AddModifyListView->viewport()->update();
}

void TfmJEDlg::ShowTotals()
{
    EditDebitTotal->setText(FormatCents(m_debitTotal));
    EditCreditTotal->setText(FormatCents(m_creditTotal));
}

// The branch is a special case: after the general switch it is enabled only if the current account
// takes a branch. The account field must already be filled and enabled at that point, because
// BranchApplies looks at both.
void TfmJEDlg::SetLineFieldsEnabled(bool Enabled)
{
    for (QWidget *w : {static_cast<QWidget *>(GLNameNo), static_cast<QWidget *>(EditDr),
                       static_cast<QWidget *>(EditCr), static_cast<QWidget *>(EditBranchNo)})
        w->setEnabled(Enabled);
    if (Enabled)
        EditBranchNo->setEnabled(BranchApplies(qint32(GLNameNo->GLNo())));
}

// A branch goes with accounts from IncomeStmtMin to IncomeStmtMax, both included, or with any
// account when AllowBranch is 3. While the account field is disabled the answer is no, whatever
// the number.
bool TfmJEDlg::BranchApplies(qint32 GLNo) const
{
    const bool inRange = (GLNo >= IncomeStmtMin && GLNo <= IncomeStmtMax) || AllowBranch == 3;
    return inRange && GLNameNo->isEnabled();
}

// A disabled branch field means the line has no branch, written as -1, even if the control still
// holds a number.
qint32 TfmJEDlg::SelectedBranch()
{
    if (!EditBranchNo->isEnabled())
        return -1;
    return qint32(EditBranchNo->GLBranchNo());
}

QString TfmJEDlg::ColumnSettingsKey()
{
    return SessionRoutines::PerUserKey() + QStringLiteral("\\JE");
}

// The double click is consumed, so the edit does not also act on it. A disabled account field lets
// the event through to the base class.
bool TfmJEDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == GLNameNo && Event->type() == QEvent::MouseButtonDblClick && GLNameNo->isEnabled()) {
        ControlErrors::Run(this, [this] {
            TfmGLListDlg accounts(this, m_connection, 0, 0, Session().GLPermissionLevel == 0 ? 0 : 2);
            accounts.exec();
        });
        return true;
    }
    return TFmBaseAddModifyCDSDlg::eventFilter(Watched, Event);
}

// Settles what depends on the dialog's settings at the time it is shown. ForceJE, which makes a
// branch compulsory, is set here and only when the branch field is visible, so nobody is asked for
// a value that cannot be entered.
void TfmJEDlg::FormShow()
{
    TFmBaseAddModifyCDSDlg::FormShow();
    m_cancelConfirmed = false;
    m_edits->Watch({CheckBoxContinue});
    LoadWindowSizeFromRegistry(QStringLiteral("JE"), CheckBoxContinue, false);
    const bool branches = AllowBranch != 0 && AllowBranch != 2;
    EditBranchNo->setVisible(branches);
    LabelBranch->setVisible(branches);
    ForceJE = branches && ForceJEBranch;
    if (IsPrompt != 0)
        BtnViewPymtPayable->hide();
    // When the account field has the focus at the start, the fields move from the first line,
    // which LoadJE put there, to a proposal for a new one.
    if (Active_Control) {
        Active_Control->setFocus();
        if (Active_Control == GLNameNo)
            ProposeNextLine();
    }
}

// Brings the line fields into step with the selection. One selected row becomes the dataset's
// current record and fills the fields; with several rows, account, amounts and branch are emptied
// and locked, because UpdateRecord writes only remarks and group to them.
void TfmJEDlg::UpdateSelectionState()
{
    if (m_loading)
        return;
    const int selected = AddModifyListView->SelCount();
    if (selected > 1) {
        // Several lines: only their remarks and group can be given at once.
        GLNameNo->SetGLNo(0);
        EditBranchNo->SetGLBranchNo(-1);
        EditDr->SetValue(0);
        EditCr->SetValue(0);
        for (QWidget *w : {static_cast<QWidget *>(GLNameNo), static_cast<QWidget *>(EditDr),
                           static_cast<QWidget *>(EditCr), static_cast<QWidget *>(EditBranchNo)})
            w->setEnabled(false);
        UpdateButton->setEnabled(!Posted);
        return;
    }
    SetLineFieldsEnabled(!Posted);
    if (selected == 1) {
        AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
        ControlErrors::Run(this, [this] { UpdateFieldsFromGrid(); });
    }
}

// Copies the current record into the line fields. The account goes in first, since
// SetLineFieldsEnabled decides from it whether the branch is enabled. m_loading stops
// LineFieldChanged from putting the default branch on a line that was stored without one.
void TfmJEDlg::UpdateFieldsFromGrid()
{
    TClientDataSet &l = Lines();
    if (l.RecordCount() == 0 || l.Eof())
        return;
    m_loading = true;
    GLNameNo->SetGLNoAndName(F(l, "GL_LinkNo")->AsString() + QLatin1Char('\t') + F(l, "GLName")->AsString());
    SetLineFieldsEnabled(!Posted);
    if (EditBranchNo->isEnabled())
        EditBranchNo->SetGLBranchNo(F(l, "branch_LinkNo")->IsNull() ? -1 : F(l, "branch_LinkNo")->AsInteger());
    else
        EditBranchNo->SetGLBranchNo(-1);
    EditDr->SetValue(Cents(l, "debitAmount"));
    EditCr->SetValue(Cents(l, "creditAmount"));
    EditJEDtlRemarks->setText(F(l, "remarks")->AsString());
    JEDtlGroup->setEditText(F(l, "JEDtlGroup")->AsString());
    m_loading = false;
    if (Posted)
        EnableButtons(false, false, false);
    else
        EnableButtons(true, true, true);
}

// Reacts to the user's edits. When the account stops taking a branch, the branch is cleared; when
// it takes one and none is chosen, DefaultGLBr is filled in unless that is -1. Update also needs a
// selected row.
void TfmJEDlg::LineFieldChanged()
{
    if (m_loading)
        return;
    const bool applies = BranchApplies(qint32(GLNameNo->GLNo()));
    EditBranchNo->setEnabled(applies);
    if (!applies)
        EditBranchNo->SetGLBranchNo(-1);
    else if (EditBranchNo->GLBranchNo() == -1 && DefaultGLBr != -1)
        EditBranchNo->SetGLBranchNo(DefaultGLBr);
    AddButton->setEnabled(!Posted);
    UpdateButton->setEnabled(!Posted && AddModifyListView->SelCount() > 0);
}

// Checks the line fields before they are stored: an account, an amount on at least one side and a
// branch that suits the account. AddRecord and UpdateRecord save straight after this returns, so a
// refusal has to leave by an exception.
void TfmJEDlg::CheckAddUpdate(bool IsAdd)
{
    Q_UNUSED(IsAdd);
    // Updating several rows changes only remarks and group, so the empty account and amounts are
    // no error there.
    if (AddModifyListView->SelCount() > 1 && !IsAdd)
        return;
    const qint32 glNo = qint32(GLNameNo->GLNo());
    if (glNo == 0)
        ValidateError(QStringLiteral("GL Account Is Missing."), GLNameNo);
    if (EditDr->Value() == 0 && EditCr->Value() == 0)
        ValidateError(QStringLiteral("Amount Is Missing."), EditDr);
    // The two branch checks mirror each other: one catches a missing branch on an account that
    // must have one, the other a branch on an account that takes none. The second also clears the
    // field, so the wrong number does not linger.
    const bool applies = BranchApplies(glNo);
    const qint32 branch = EditBranchNo->isEnabled() ? qint32(EditBranchNo->GLBranchNo()) : -1;
    if (ForceJE && branch == -1 && EditBranchNo->isVisibleTo(this) && applies) {
        EditBranchNo->setEnabled(true);
        ValidateError(AllowBranch == 3 ? QStringLiteral("Branch No. Is Required On All GL Accounts.")
                                       : QStringLiteral("Branch No. Is Required On 4000-9999 GL A/C series."),
                      EditBranchNo);
    }
    if (branch != -1 && !applies) {
        EditBranchNo->SetGLBranchNo(-1);
        EditBranchNo->setEnabled(false);
        ValidateError(QStringLiteral("No Branch No. On 1000-3999 GL A/C Series."), EditBranchNo);
    }
}

// Stores one line and adjusts the totals by the difference. For an existing line the cursor must
// already be on it, because its old amounts are subtracted first: changing a debit from 100.00 to
// 80.00 takes off 10000 and adds 8000. The amounts added are read back from the dataset rather
// than taken from the arguments. Existing lines pass -1 as their index.
void TfmJEDlg::SaveLine(bool IsNewLine, qint32 GLNo, const QString &GLName, qint32 Branch, qint64 Debit,
                        qint64 Credit, const QString &Remarks, const QString &Group)
{
    TClientDataSet &l = Lines();
    if (!IsNewLine) {
        m_debitTotal -= Cents(l, "debitAmount");
        m_creditTotal -= Cents(l, "creditAmount");
    }
    // New lines go after every line the entry has.
    const int index = IsNewLine ? ++m_maxIndexNo : -1;
    m_dmje->SaveJEDtlToCDS(l, GLNo, GLName, Branch, Debit, Credit, Remarks, Group, IsNewLine, index);
    m_debitTotal += Cents(l, "debitAmount");
    m_creditTotal += Cents(l, "creditAmount");
    ShowTotals();
    RefreshList();
}

void TfmJEDlg::SaveLineFromFields(bool IsNewLine)
{
    SaveLine(IsNewLine, qint32(GLNameNo->GLNo()), GLNameNo->GLName(), SelectedBranch(), EditDr->Value(),
             EditCr->Value(), EditJEDtlRemarks->text(), JEDtlGroup->currentText().toUpper());
}

void TfmJEDlg::UpdateGridFromFields()
{
    SaveLineFromFields(Lines().State() == dsInsert);
}

// Clears the fields for another line and proposes the amount that would balance the entry. With
// debits of 500.00 and credits of 320.00 it offers a credit of 180.00; when both are equal, both
// amounts stay at zero. Branch and group are left as they are and carry over to the next line.
void TfmJEDlg::ProposeNextLine()
{
    m_loading = true;
    GLNameNo->SetGLNo(0);
    EditDr->SetValue(0);
    EditCr->SetValue(0);
    if (m_debitTotal > m_creditTotal)
        EditCr->SetValue(m_debitTotal - m_creditTotal);
    else if (m_creditTotal > m_debitTotal)
        EditDr->SetValue(m_creditTotal - m_debitTotal);
    EditJEDtlRemarks->clear();
    m_loading = false;
    GLNameNo->setFocus();
}

// Selecting the new row makes UpdateSelectionState load it into the fields, so the proposal for
// the next line must come after that or it would be overwritten.
void TfmJEDlg::AddRecord()
{
    CheckAddUpdate(true);
    SaveLineFromFields(true);
    const int row = Lines().RecNo() - 1;
    if (row >= 0)
        AddModifyListView->SelectRow(row);
    ProposeNextLine();
}

// With several rows selected, only text is written and the totals need no adjusting. Empty remarks
// are stored as null. With one row the full line is checked and saved from the fields, which are
// then cleared.
void TfmJEDlg::UpdateRecord()
{
    const QVector<int> rows = AddModifyListView->SelectedRows();
    if (rows.size() > 1) {
        // Several lines take the remarks and group; nothing else changes.
        for (int row : rows) {
            Lines().SetRecNo(row + 1);
            Lines().Edit();
            const QString remarks = EditJEDtlRemarks->text();
            if (remarks.isEmpty())
                F(Lines(), "remarks")->Clear();
            else
                F(Lines(), "remarks")->SetAsString(remarks);
            F(Lines(), "JEDtlGroup")->SetAsString(JEDtlGroup->currentText().toUpper());
            Lines().Post();
        }
        RefreshList();
        return;
    }
    if (rows.isEmpty())
        return;
    CheckAddUpdate(false);
    // SaveLine subtracts the amounts of the current record, so the cursor has to be on the
    // selected line before it is called.
    Lines().SetRecNo(rows.first() + 1);
    SaveLineFromFields(false);
    ClearLineFields();
}

// The amounts are taken off the totals while the record still exists. m_maxIndexNo is not lowered,
// so deleting leaves a gap in the numbering; MoveLine closes such gaps when it renumbers.
void TfmJEDlg::DeleteRecord()
{
    const int row = AddModifyListView->ItemIndex();
    if (row < 0)
        return;
    Lines().SetRecNo(row + 1);
    m_debitTotal -= Cents(Lines(), "debitAmount");
    m_creditTotal -= Cents(Lines(), "creditAmount");
    Lines().Delete();
    ShowTotals();
    RefreshList();
}

// Adds a generated line without going through the fields or CheckAddUpdate. A line with no amount
// is dropped, and the branch is discarded when AllowBranch is 0 or 2. An empty name is looked up
// from the account number, which throws if the number is not found.
void TfmJEDlg::AddDetail(qint32 GLNo, const QString &GLName, qint32 Branch, const QString &Remarks,
                         const QString &JEDtlGroupText, qint64 DebitAmt, qint64 CreditAmt, qint64 FCDebitAmt,
                         qint64 FCCreditAmt)
{
    Q_UNUSED(FCDebitAmt);
    Q_UNUSED(FCCreditAmt);
    if (DebitAmt == 0 && CreditAmt == 0)
        return;
    if (AllowBranch == 0 || AllowBranch == 2)
        Branch = -1;
    QString name = GLName;
    if (name.isEmpty())
        name = LookUpGLName(GLNo);
    SaveLine(true, GLNo, name, Branch, DebitAmt, CreditAmt, Remarks, JEDtlGroupText);
}

// Uses the hidden account edit as a look-up tool. An exception from it, or a number that comes
// back different from the one set, gives the same message naming the account.
QString TfmJEDlg::LookUpGLName(qint32 GLNo)
{
    try {
        VKGLNoEdit1->SetGLNo(GLNo);
    } catch (const std::exception &) {
        throw Exception(QStringLiteral("Invalid G/L Number: ") + QString::number(GLNo));
    }
    if (VKGLNoEdit1->GLNo() != GLNo)
        throw Exception(QStringLiteral("Invalid G/L Number: ") + QString::number(GLNo));
    return VKGLNoEdit1->GLName().trimmed();
}

// Reads a tab-separated file whose first line names the columns. They may stand in any order and
// case, and columns with other names are ignored; REMARKS and GROUP are optional, the four listed
// below are not. Blank lines are skipped, and an empty branch becomes -1.
void TfmJEDlg::ImportFromFile(const QString &FileName)
{
    std::unique_ptr<TTextFile> file = TTextFile::Open(FileName);
    QString header;
    if (!file->ReadStr(header))
        throw Exception(QStringLiteral("One or more required columns is missing from the file"));
    std::map<QString, int> at;
    const QStringList names = header.split(QLatin1Char('\t'));
    // emplace keeps the first entry for a key, so when a heading occurs twice the leftmost column
    // counts.
    for (int i = 0; i < names.size(); ++i)
        at.emplace(names.at(i).trimmed().toUpper(), i);
    for (const char *required : {"GLNO", "BRANCHNO", "DEBITAMT", "CREDITAMT"})
        if (!at.count(QString::fromLatin1(required)))
            throw Exception(QStringLiteral("One or more required columns is missing from the file"));
    // A column the header lacks, or one beyond the end of a short row, reads as empty text. Rows
    // may therefore leave out their trailing columns.
    auto column = [&](const QStringList &Values, const char *Name) {
        auto it = at.find(QString::fromLatin1(Name));
        return it == at.end() || it->second >= Values.size() ? QString() : Values.at(it->second).trimmed();
    };
    QString line;
    while (file->ReadStr(line)) {
        if (line.trimmed().isEmpty())
            continue;
        const QStringList values = line.split(QLatin1Char('\t'));
        const QString branchText = column(values, "BRANCHNO");
        const qint32 branch = branchText.isEmpty() ? -1 : branchText.toInt();
        const qint32 glNo = column(values, "GLNO").toInt();
        const QString name = LookUpGLName(glNo);
        const auto cents = [&](const char *Column) {
            return JEImport::AmountToCents(column(values, Column), TMoneyRounding::HalfAwayFromZero);
        };
        SaveLine(true, glNo, name, branch, cents("DEBITAMT"), cents("CREDITAMT"), column(values, "REMARKS"),
                 column(values, "GROUP").toUpper());
    }
}

// Moves each line's amount to the other side: a debit of 75.00 becomes a credit of 75.00. The side
// it leaves is set to null, not to 0.
void TfmJEDlg::InvertLines()
{
    TClientDataSet &l = Lines();
    for (l.First(); !l.Eof(); l.Next()) {
        const qint64 debit = Cents(l, "debitAmount");
        const qint64 credit = Cents(l, "creditAmount");
        l.Edit();
        if (credit != 0) {
            F(l, "debitAmount")->SetAsLargeInt(credit);
            F(l, "creditAmount")->Clear();
        } else {
            F(l, "creditAmount")->SetAsLargeInt(debit);
            F(l, "debitAmount")->Clear();
        }
        l.Post();
    }
    std::swap(m_debitTotal, m_creditTotal);
    ShowTotals();
    RefreshList();
}

// Moves the one selected line up (-1) or down (1) by exchanging its indexNo with its neighbour's.
// Nothing happens on a posted entry, at the ends of the list or unless exactly one line is
// selected.
void TfmJEDlg::MoveLine(int Step)
{
    if (AddModifyListView->SelCount() != 1 || Posted)
        return;
    const int row = AddModifyListView->ItemIndex();
    const int other = row + Step;
    TClientDataSet &l = Lines();
    if (other < 0 || other >= l.RecordCount())
        return;
    // The lines are numbered 1, 2, 3 ... as the list shows them (sorted by a
    // column, or carrying equal numbers) and ordered by that number again.
    QVector<TClientDataSet::TBookmark> shown;
    // The bookmarks fix the displayed order before anything is changed. Renumbering directly in
    // this loop could move records under the cursor if the dataset is sorted by indexNo.
    for (l.First(); !l.Eof(); l.Next())
        shown << l.GetBookmark();
    int number = 0;
    for (const auto mark : shown) {
        l.GotoBookmark(mark);
        ++number;
        // Only lines whose number differs are written. Lines showing 2, 2, 5 become 1, 2, 3, and
        // the middle one is left untouched.
        if (F(l, "indexNo")->IsNull() || F(l, "indexNo")->AsInteger() != number) {
            l.Edit();
            F(l, "indexNo")->SetAsInteger(number);
            l.Post();
        }
    }
    m_maxIndexNo = qMax(m_maxIndexNo, number);
    // If the list was sorted in some other way, the dataset goes back to indexNo order, since
    // otherwise the exchanged numbers would not show. The column sort marks are cleared to match.
    if (l.IndexFieldNames().compare(QLatin1String("indexNo"), Qt::CaseInsensitive) != 0 || !l.IndexName().isEmpty()) {
        l.SetIndexName(QString());
        l.SetIndexFieldNames(QStringLiteral("indexNo"));
        AddModifyListView->SortBy.fill(0);
    }
    // Then the line and its neighbour trade places.
    l.GotoBookmark(shown.at(row));
    // Moving the third line up has row 2 and other 1: it gets number 2 and its neighbour gets 3.
    // For a moment both carry 2, which is harmless because the records are found by bookmark and
    // not by number.
    l.Edit();
    F(l, "indexNo")->SetAsInteger(other + 1);
    l.Post();
    l.GotoBookmark(shown.at(other));
    l.Edit();
    F(l, "indexNo")->SetAsInteger(row + 1);
    l.Post();
    RefreshList();
    // The selection follows the moved line, so repeated clicks carry the same line further.
    AddModifyListView->SelectRow(other);
}

// Decides whether the entry may be saved. False means that the user declined or that offsetting
// lines were just added; a broken rule throws. A posted entry passes at once, as its date and
// lines are locked.
bool TfmJEDlg::Validate()
{
    if (Posted)
        return true;
    const QDate activity = EditActivityDate->Value();
    // Only types 1 and 6 are checked against the closed period, so generated period, year-end and
    // budget entries are not held up. The closing date itself counts as closed: with March 31
    // closed, March 31 is caught and April 1 is not.
    if (JEType == 1 || JEType == 6) {
        const QDate closed = TSessionValues::Current().GetEOPDate();
        if (closed.isValid() && activity.isValid() && activity <= closed) {
            if (Session().ProhibitClosedPeriod)
                throw Exception(QStringLiteral("You Do Not Have Permission To Save Journal Entries In A Closed Period"));
            if (!AskUser(TClientPrompt::pkWarningOkCancel,
                         QStringLiteral("Are You Sure You Want To Save This Journal Entry In A Closed Period?")))
                return false;
        }
    }
    qint64 debit = 0, credit = 0, bankAmount = 0;
    // Every G/L branch number the lines carry; no branch counts as -1.
    std::map<qint64, qint64> byBranch;
    TClientDataSet &l = Lines();
    for (l.First(); !l.Eof(); l.Next()) {
        const qint64 d = Cents(l, "debitAmount");
        const qint64 c = Cents(l, "creditAmount");
        debit += d;
        credit += c;
        const qint64 branch = F(l, "branch_LinkNo")->IsNull() ? -1 : F(l, "branch_LinkNo")->AsLargeInt();
        // Positive when the branch has more credits than debits. The bank amount below has the
        // opposite sign: debits count as positive there.
        byBranch[branch] += c - d;
        const qint32 glNo = F(l, "GL_LinkNo")->AsInteger();
        if (BankGLNo != 0 && glNo == BankGLNo)
            bankAmount += d - c;
        // The account range is tested here directly, not through BranchApplies, which answers no
        // while the account field is disabled, as it is when several lines are selected.
        const bool applies = (glNo >= IncomeStmtMin && glNo <= IncomeStmtMax) || AllowBranch == 3;
        if (ForceJE && JEType != 3 && applies && branch == -1)
            throw Exception(QStringLiteral("Branch is missing in Journal Entry Details."));
    }
    // Type 5, the budget entry, need not balance. For the others total debits must equal total
    // credits, and with AllowBranch 3 the same holds within each branch.
    if (JEType != 5) {
        if (debit != credit)
            throw Exception(QStringLiteral("Credits and Debits do not balance: Difference is: %1")
                                .arg(FormatCents(credit - debit)));
        if (AllowBranch == 3) {
            bool offset = false;
            try {
                for (const auto &[branch, sum] : byBranch) {
                    if (sum == 0)
                        continue;
                    const QString refusal = QStringLiteral("Credits and Debits do not balance for Branch %1: "
                                                           "Difference is: %2.")
                                                .arg(branch)
                                                .arg(FormatCents(sum));
                    if (TransferGLNo == 0)
                        throw Exception(refusal);
                    // The question is put only for the first branch out of balance; consent then
                    // covers the remaining ones.
                    if (!offset && !AskUser(TClientPrompt::pkWarningOkCancel,
                                            refusal + QStringLiteral(" Do You Want To Create Offsetting Entries?")))
                        throw Exception(refusal);
                    offset = true;
                    // The offset goes to the branch's short side. If branch 2 has credits of
                    // 150.00 and debits of 100.00, sum is 5000 and a debit of 50.00 on the
                    // transfer account is added. The entry as a whole already balances, so the
                    // offsets of all branches cancel out.
                    SaveLine(true, TransferGLNo, TransferGLName, qint32(branch), sum > 0 ? sum : 0, sum < 0 ? -sum : 0,
                             QString(), QString());
                }
            } catch (...) {
                AddModifyListView->clearSelection();
                throw;
            }
            // The entry is not saved yet, which leaves the new lines on screen for the user to
            // see. The next Ok finds every branch at zero and passes.
            if (offset)
                return false;
        }
    }
    if (IsPrompt >= 1) {
        if (activity != PromptDate &&
            !AskUser(TClientPrompt::pkConfirmYesNo, QStringLiteral("Journal Entry Date does not match the "
                                                                   "payment/payable/arc adjustment date. Continue?")))
            return false;
        // At most one of these two questions appears: the first when the lines on the bank account
        // net to zero, the second when they net to something other than PromptAmount.
        if (BankGLNo != 0 && PromptAmount != 0) {
            if (bankAmount == 0 &&
                !AskUser(TClientPrompt::pkConfirmYesNo, QStringLiteral("Journal Entry Bank G/L Account does not match "
                                                                       "the Payment Bank G/L Account. Continue?")))
                return false;
            if (bankAmount != 0 && bankAmount != PromptAmount &&
                !AskUser(TClientPrompt::pkConfirmYesNo, QStringLiteral("Journal Entry Amount does not match the "
                                                                       "payment/payable/arc adjustment amount. "
                                                                       "Continue?")))
                return false;
        }
    }
    return true;
}

// Writes the header fields back and sends the changes to the server. Returns false, with the
// header untouched, when Validate declines; its exceptions pass through to the caller.
bool TfmJEDlg::ApplyChanges(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (!Validate())
        return false;
    TClientDataSet &je = *m_dmje->MainQueryDataset();
    // Only what differs from the entry is written, so an unchanged entry
    // (a posted one above all) saves nothing.
    auto edit = [&] {
        // The record is put into edit mode on the first difference only; later differences find it
        // already being edited.
        if (je.State() == dsBrowse)
            je.Edit();
    };
    auto setText = [&](const char *Name, const QString &Value) {
        if (F(je, Name)->AsString() != Value) {
            edit();
            F(je, Name)->SetAsString(Value);
        }
    };
    const QDate activity = EditActivityDate->Value();
    if (F(je, "creationDate")->AsDate() != activity) {
        edit();
        F(je, "creationDate")->SetAsDate(activity);
    }
    setText("code", EditJECode->text());
    setText("remarks", MemoRemarks->toPlainText());
    setText("JEGroup", JEGroup->currentText().toUpper());
    // The numbers are written only when set, so an entry without a link never overwrites a stored
    // one with 0.
    if (Payable_LinkNo != 0 && Cents(je, "payableNo") != Payable_LinkNo) {
        edit();
        F(je, "payableNo")->SetAsLargeInt(Payable_LinkNo);
    }
    if (Payment_LinkNo != 0 && Cents(je, "paymentNo") != Payment_LinkNo) {
        edit();
        F(je, "paymentNo")->SetAsLargeInt(Payment_LinkNo);
    }
    if (je.State() != dsBrowse)
        je.Post();
    // DoQueryRefresh tells OkClick that the query's row is out of date; without changes there is
    // no server call and no refresh.
    if (je.ChangeCount() > 0) {
        m_dmje->ApplyUpdates(windowTitle());
        DoQueryRefresh = true;
    }
    return true;
}

// Saves the entry, then decides what the window does next. saved stays false both when
// ApplyChanges declines and when it throws, and the dialog then stays open with its contents. A
// modal dialog closes after saving, whatever Step is, because its caller waits for the result.
void TfmJEDlg::OkClick(int Step)
{
    bool saved = false;
    ControlErrors::Run(this, [&] { saved = ApplyChanges(nullptr); });
    if (!saved)
        return;
    SaveWindowSizeToRegistry(QStringLiteral("JE"), CheckBoxContinue);
    AddModifyListView->SaveColumnSettings(ColumnSettingsKey());
    if (JEQueryFm && DoQueryRefresh && !IsNew) {
        // The query's row shows the entry as saved.
        DoQueryRefresh = false;
        ControlErrors::Run(this, [&] { JEQueryFm->RefreshRecord(-1); });
    }
    if (!IsModal()) {
        // Continued entry takes precedence over stepping and starts a new entry of the same type
        // in this window. The box must be visible as well as ticked, because LoadJE and
        // StartGenerated hide it where continuing does not apply.
        if (CheckBoxContinue->isVisible() && CheckBoxContinue->isChecked()) {
            ControlErrors::Run(this, [&] { LoadJE(-1, JEType, 0, false); });
            return;
        }
        if (Step != 0 && JEQueryFm && QueryStep) {
            const qint64 next = QueryStep(Step);
            if (next != -1) {
                ControlErrors::Run(this, [&] { LoadJE(next, 1, 0, false); });
                return;
            }
        }
    }
    accept();
}

// A new modal entry prompted by another operation gets its own question, worded by whether
// IsPrompt is 1 or higher. Once that is answered with yes, m_cancelConfirmed keeps reject from
// asking a second time.
void TfmJEDlg::CancelClick()
{
    if (IsModal() && IsNew && IsPrompt >= 1) {
        const QString question =
            IsPrompt == 1 ? QStringLiteral("Do You Want To Abandon Changes To This Journal Entry?")
                          : QStringLiteral("This Journal Entry is Mandatory: Cancelling Will Cancel Changes To "
                                           "Payment/Payable As Well.\nDo You Wish To Continue?");
        if (!AskUser(TClientPrompt::pkWarningYesNo, question))
            return;
        m_cancelConfirmed = true;
    }
    reject();
}

bool TfmJEDlg::Changed()
{
    m_edits->Watch({CheckBoxContinue});
    return m_edits->Edited();
}

// Qt also calls reject for Escape and for closing the window, so the question about unsaved
// changes belongs here rather than in CancelClick. The confirmation lasts until FormShow resets
// it.
void TfmJEDlg::reject()
{
    if (!m_cancelConfirmed && Changed()) {
        if (!AskUser(TClientPrompt::pkWarningYesNo, QStringLiteral("Are You Sure You Want To Cancel?")))
            return;
        m_cancelConfirmed = true;
    }
    TFmBaseAddModifyCDSDlg::reject();
}

// Common start of the Generate methods: a new entry of the given type and date, with continued
// entry switched off. It must run before any line is added, since LoadJE replaces the lines.
void TfmJEDlg::StartGenerated(int Type, const QDate &ActivityDate)
{
    LoadJE(-1, Type, 0, false);
    EditActivityDate->SetValue(ActivityDate);
    CheckBoxContinue->setChecked(false);
    CheckBoxContinue->hide();
}

// Fills a type 5 entry from past totals, changed by Delta percent. Lines that come to zero are
// left out.
void TfmJEDlg::GenerateBudget(const QDate &BudgetDate, const QDate &FromDate, const QDate &ToDate, qint32 GLBranchNo,
                              int Delta, TClientDataSet &BudgetDataset)
{
    StartGenerated(5, BudgetDate);
    MemoRemarks->setPlainText(QStringLiteral("Budget Entry: ") + ShortDate(FromDate) + QStringLiteral(" - ") +
                              ShortDate(ToDate));
    for (BudgetDataset.First(); !BudgetDataset.Eof(); BudgetDataset.Next()) {
        // With a total of 123.45 and a Delta of 10, 12345 * 110 / 100 is 13579.5 and becomes
        // 13579, or 135.79. A total of -123.45 gives -135.79.
        const qint64 total = Cents(BudgetDataset, "JETotal");
        // The changed amount's fraction of a cent is dropped toward zero.
        const qint64 amount = Money::MulDiv(total, 100 + qint64(Delta), 100, TMoneyRounding::TowardZero);
        if (amount == 0)
            continue;
        const qint32 glNo = F(BudgetDataset, "GL_LinkNo")->AsInteger();
        const qint64 magnitude = amount < 0 ? -amount : amount;
        // Below account 5000 a positive amount is a credit and a negative one a debit; from 5000
        // up it is the reverse. So 135.79 is credited on account 4100 but debited on 6000. The
        // amount itself is stored without its sign.
        const bool debit = glNo < 5000 ? amount < 0 : amount > 0;
        AddDetail(glNo, F(BudgetDataset, "GLName")->AsString(), GLBranchNo, QString(), QString(), debit ? magnitude : 0,
                  debit ? 0 : magnitude);
    }
}

// Copies the dataset's lines into a new entry dated ToDate. The pseudo variant uses type 6, which
// LoadJE stores as type 1 and Validate checks against the closed period; the real one uses type 2.
// Account names are passed empty, so AddDetail looks each one up.
void TfmJEDlg::GenerateEOP(const QDate &FromDate, const QDate &ToDate, bool PseudoEOP, TClientDataSet &EOPDataset)
{
    StartGenerated(PseudoEOP ? 6 : 2, ToDate);
    MemoRemarks->setPlainText((PseudoEOP ? QStringLiteral("Pseudo EOP: ") : QStringLiteral("EOP: ")) +
                              ShortDate(FromDate) + QLatin1Char('-') + ShortDate(ToDate));
    for (EOPDataset.First(); !EOPDataset.Eof(); EOPDataset.Next()) {
        TField *branch = F(EOPDataset, "Branch_LinkNo");
        AddDetail(F(EOPDataset, "GL_LinkNo")->AsInteger(), QString(), branch->IsNull() ? -1 : branch->AsInteger(),
                  F(EOPDataset, "Remarks")->AsString(), F(EOPDataset, "JEDtlGroup")->AsString(),
                  Cents(EOPDataset, "DebitAmount"), Cents(EOPDataset, "CreditAmount"));
    }
}

// Brings each account's balance to zero with an opposite line and carries the result to retained
// earnings. The remarks are locked after they are filled.
void TfmJEDlg::GenerateYearEnd(const QDate &YearEndDate, TClientDataSet &YearEndDataset,
                               TClientDataSet &YearEndREDataset)
{
    StartGenerated(3, YearEndDate);
    MemoRemarks->setPlainText(QStringLiteral("Year End Close: ") + ShortDate(YearEndDate));
    MemoRemarks->setEnabled(false);
    qint64 total = 0;
    for (YearEndDataset.First(); !YearEndDataset.Eof(); YearEndDataset.Next()) {
        const qint64 balance = Cents(YearEndDataset, "Balance");
        if (balance == 0)
            continue;
        const int rule = F(YearEndDataset, "PostRule")->AsInteger();
        const qint64 magnitude = balance < 0 ? -balance : balance;
        // total keeps debits minus credits of the lines made so far. With a PostRule above 0 a
        // positive balance is closed by a credit, otherwise by a debit; a negative balance goes to
        // the opposite side.
        qint64 debit = 0, credit = 0;
        if (rule > 0) {
            if (balance > 0) {
                credit = balance;
                total -= balance;
            } else {
                debit = magnitude;
                total += magnitude;
            }
        } else if (balance > 0) {
            debit = balance;
            total += balance;
        } else {
            credit = magnitude;
            total -= magnitude;
        }
        TField *branchField = F(YearEndDataset, "GLBranchNo");
        const qint32 branch = AllowBranch == 3 && !branchField->IsNull() ? branchField->AsInteger() : -1;
        AddDetail(F(YearEndDataset, "GLNo")->AsInteger(), QString(), branch, QString(), QString(), debit, credit);
    }
    // With AllowBranch 3 the retained earnings lines come from their own dataset, each with its
    // branch, because Validate wants every branch to balance by itself. The running total is not
    // used in this case.
    if (AllowBranch == 3) {
        for (YearEndREDataset.First(); !YearEndREDataset.Eof(); YearEndREDataset.Next()) {
            const qint64 balance = Cents(YearEndREDataset, "Balance");
            const int rule = F(YearEndREDataset, "PostRule")->AsInteger();
            const qint64 magnitude = balance < 0 ? -balance : balance;
            // These lines stand opposite the closing lines: for a negative PostRule a positive
            // balance is credited, for a positive one it is debited. A zero balance yields no
            // line, since AddDetail drops it.
            const bool creditSide = rule < 0 ? balance > 0 : balance <= 0;
            TField *branchField = F(YearEndREDataset, "GLBranchNo");
            AddDetail(RetainedEarningsGLNo, QString(), branchField->IsNull() ? -1 : branchField->AsInteger(), QString(),
                      QString(), creditSide ? 0 : magnitude, creditSide ? magnitude : 0);
        }
    } else if (total != 0) {
        // One line without a branch evens out the entry. Closing 500.00 with a debit and 300.00
        // with a credit leaves total at 20000, so 200.00 is credited; a negative total is debited
        // instead.
        AddDetail(RetainedEarningsGLNo, QString(), -1, QString(), QString(), total < 0 ? -total : 0,
                  total > 0 ? total : 0);
    }
}

// The main menu's Journal Entry (JEType 1) and Budget Entry (5).
VESKO_REGISTER_SHELL_ACTION(NewJE, QStringLiteral("NewJE"), [](QWidget *Owner, const QVariantMap &Args) {
    TfmJEDlg::NewJE(Args.value(QStringLiteral("JEType"), 1).toInt(), false, false, Owner, nullptr, 0);
})
