/*
 * Edits a client-side set of account rows through one panel of fields. A selected row is copied to
 * the fields by UpdateFieldsFromGrid; on the way back CheckAddUpdate validates the fields and
 * UpdateGridFromFields writes them to the row. The first digit of the account number decides which
 * category controls are open, and SetCategoryControls rebuilds them from the category and expense
 * type remembered from the row. Typing a number turns the panel to adding, while editing other
 * fields of a selected row offers an update. The permission level decides which of the buttons
 * exist for the user.
 */
#include "ledger/ui/TfmGLListDlg.h"

#include "controls/ControlErrors.h"
#include "controls/SessionFormRoutines.h"
#include "controls/TCDSListView.h"
#include "controls/TFmColFieldsDlg.h"
#include "controls/TShellActions.h"
#include "ledger/client/TDMLocalGLList.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TSessionPermissions.h"
#include "setup/client/TDMLocalGLSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace
{
// CheckAccount throws these texts and CheckAddUpdate compares against them to choose the field to
// focus, so both must go on using the constants.
const QString kInvalidNumber = QStringLiteral("Invalid General Ledger Account Number.");
const QString kNameMissing = QStringLiteral("General Ledger Name Is Missing.");

// The pattern also accepts an empty text, so that a field can be cleared. The validator belongs to
// the edit and goes with it.
QLineEdit *NumberEdit(QWidget *Parent, int Digits)
{
    auto *e = new QLineEdit(Parent);
    e->setMaxLength(Digits);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

// A blank field gives 0, because toInt returns 0 for text it cannot read. Callers that must tell
// blank from 0 test the text themselves.
qint32 Number(const QLineEdit *Edit)
{
    return Edit->text().trimmed().toInt();
}
} // namespace

TfmGLListDlg::TfmGLListDlg(QWidget *Owner, TDMAppServerClient *Connection, qint32 GLMin, qint32 GLMax,
                           int GLPermissionLevel)
    : TFmBaseAddModifyCDSDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmGLListDlg"));
    setWindowTitle(QStringLiteral("Add/Modify G/L Accounts"));
    auto *grid = new QGridLayout(Panel1);
    auto label = [&](const char *Caption, const char *Name, int Row, int Col) {
        auto *l = new QLabel(QString::fromLatin1(Caption), Panel1);
        l->setObjectName(QString::fromLatin1(Name));
        grid->addWidget(l, Row, Col);
        return l;
    };
    label("Acct No", "LabelGLNo", 0, 0);
    EditGLNo = NumberEdit(Panel1, 4);
    EditGLNo->setObjectName(QStringLiteral("EditGLNo"));
    grid->addWidget(EditGLNo, 0, 1);
    label("Account Name", "LabelGLName", 0, 2);
    EditGLName = new QLineEdit(Panel1);
    EditGLName->setObjectName(QStringLiteral("EditGLName"));
    EditGLName->setMaxLength(40);
    grid->addWidget(EditGLName, 0, 3);
    LabelAccountType = label("Account Type", "LabelAccountType", 1, 0);
    ComboBoxAccountType = new QComboBox(Panel1);
    ComboBoxAccountType->setObjectName(QStringLiteral("ComboBoxAccountType"));
    ComboBoxAccountType->addItems({QStringLiteral("Summary"), QStringLiteral("Detail")});
    ComboBoxAccountType->setCurrentIndex(1);
    grid->addWidget(ComboBoxAccountType, 1, 1);
    CheckBoxActive = new QCheckBox(QStringLiteral("Active GL Account"), Panel1);
    CheckBoxActive->setObjectName(QStringLiteral("CheckBoxActive"));
    CheckBoxActive->setChecked(true);
    grid->addWidget(CheckBoxActive, 1, 3);
    LabelFrom = label("From", "LabelFrom", 2, 0);
    EditFrom = NumberEdit(Panel1, 4);
    EditFrom->setObjectName(QStringLiteral("EditFrom"));
    grid->addWidget(EditFrom, 2, 1);
    LabelTo = label("To", "LabelTo", 2, 2);
    EditTo = NumberEdit(Panel1, 4);
    EditTo->setObjectName(QStringLiteral("EditTo"));
    grid->addWidget(EditTo, 2, 3);
    LabelCategory = label("Category", "LabelCategory", 3, 0);
    ComboBoxCategory = new QComboBox(Panel1);
    ComboBoxCategory->setObjectName(QStringLiteral("ComboBoxCategory"));
    grid->addWidget(ComboBoxCategory, 3, 1);
    LabelExpType = label("Expense Type", "LabelExpType", 3, 2);
    ComboBoxExpType = new QComboBox(Panel1);
    ComboBoxExpType->setObjectName(QStringLiteral("ComboBoxExpType"));
    ComboBoxExpType->addItems({QStringLiteral("Fixed"), QStringLiteral("Variable")});
    grid->addWidget(ComboBoxExpType, 3, 3);
    NewButton = new QPushButton(QStringLiteral("New"), Panel1);
    NewButton->setObjectName(QStringLiteral("NewButton"));
    grid->addWidget(NewButton, 4, 3);
    ColumnsButton = new QPushButton(QStringLiteral("Columns"), Panel1);
    ColumnsButton->setObjectName(QStringLiteral("ColumnsButton"));
    ColumnsButton->setToolTip(QStringLiteral("Select And Arrange Displayed Booking Columns"));
    grid->addWidget(ColumnsButton, 4, 0);
    HelpButton = new QPushButton(QStringLiteral("Help"), Panel1);
    HelpButton->setObjectName(QStringLiteral("HelpButton"));
    grid->addWidget(HelpButton, 4, 1);
    // Detail is preselected before the change handler is connected, so the range fields are
    // disabled by hand here.
    for (QWidget *w : {static_cast<QWidget *>(LabelFrom), static_cast<QWidget *>(EditFrom),
                       static_cast<QWidget *>(LabelTo), static_cast<QWidget *>(EditTo)})
        w->setEnabled(false);

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("Acct No"), QStringLiteral("GLNo"));
    columns.Add(QStringLiteral("Account Name"), QStringLiteral("GLName"));
    columns.Add(QStringLiteral("Type"), QStringLiteral("GLType"));
    columns.Add(QStringLiteral("From"), QStringLiteral("FromAcct"));
    columns.Add(QStringLiteral("To"), QStringLiteral("ToAcct"));
    columns.Add(QStringLiteral("Active"), QStringLiteral("GLActive"));

    DMGLList = TDMBaseLocalDatasnap::Create<TDMLocalGLList>(Connection);
    TClientDataSet *categories = DMGLList->GetGLCategoryDataset();
    for (categories->First(); !categories->Eof(); categories->Next()) {
        const QString name = categories->FieldByName(QStringLiteral("Name"))->AsString();
        const int no = categories->FieldByName(QStringLiteral("CategoryNo"))->AsInteger();
        // Every code other than R counts as expense. Name and number are appended together, so an
        // entry's position in the combo box also finds its CategoryNo.
        if (categories->FieldByName(QStringLiteral("CategoryTypeCode"))->AsString() == QLatin1String("R")) {
            RevenueCategories << name;
            RevCatIndex << no;
        } else {
            ExpenseCategories << name;
            ExpCatIndex << no;
        }
    }
    categories->Close();

    GL_Min = GLMin;
    GL_Max = GLMax;
    // Only a pair of zeros means "not given"; bounds of 0 and 9999 are used as passed.
    if (GL_Min == 0 && GL_Max == 0) {
        auto setup = TDMBaseLocalDatasnap::Create<TDMLocalGLSetup>(Connection);
        setup->RefreshGLSetupCDS();
        GL_Min = setup->GL_Min;
        GL_Max = setup->GL_Max;
    }

    // Only a plain pointer is handed over; DMGLList remains the owner, which is why the destructor
    // has to detach the list.
    SetDMLocalDSProvider(DMGLList.get());
    AddUpdateQuery().SetIndexFieldNames(QStringLiteral("GLNo"));
    AddModifyListView->LoadColumnSettings(ColumnSettingsKey());
    // Sorted by whichever column the user put first.
    AddModifyListView->SortBy.fill(0);
    // SortBy holds a column's tag plus one, as 0 marks an unused place: tag 2 is stored as 3. It
    // must follow LoadColumnSettings, which can change the column that comes first.
    if (AddModifyListView->VisibleColumnCount() > 0)
        AddModifyListView->SortBy[0] = AddModifyListView->ColumnTag(0) + 1;
    AddModifyListView->SortCDS();
    // 1 read/write, 2 also delete, 4 create only; any other level reads.
    const bool changes = GLPermissionLevel == 1 || GLPermissionLevel == 2 || GLPermissionLevel == 4;
    if (!changes)
        for (QPushButton *b : {AddButton, UpdateButton, NewButton, DeleteButton})
            b->hide();
    if (GLPermissionLevel == 4)
        UpdateButton->hide();
    // The steps add up: level 2 keeps all four buttons, level 1 loses Delete, level 4 keeps Add
    // and New, and a reader has none.
    if (GLPermissionLevel != 2)
        DeleteButton->hide();
    // Kept for EnableDelete, which decides again for each row whether Delete may be used.
    m_deletes = GLPermissionLevel == 2;
    SetCategoryControls();

    connect(NewButton, &QPushButton::clicked, this, &TfmGLListDlg::NewButtonClick);
    connect(ColumnsButton, &QPushButton::clicked, this, &TfmGLListDlg::ColumnsButtonClick);
    connect(HelpButton, &QPushButton::clicked, this, &TfmGLListDlg::HelpButtonClick);
    // textChanged also fires when code sets the text, so UpdateFieldsFromGrid and ResetFields
    // block it. The signals connected below for the other fields report user input only, except
    // the account type's.
    connect(EditGLNo, &QLineEdit::textChanged, this, &TfmGLListDlg::EditGLNoChange);
    for (QLineEdit *e : {EditGLName, EditFrom, EditTo})
        connect(e, &QLineEdit::textEdited, this, &TfmGLListDlg::OtherFieldChange);
    for (QComboBox *c : {ComboBoxCategory, ComboBoxExpType})
        connect(c, &QComboBox::activated, this, &TfmGLListDlg::OtherFieldChange);
    connect(CheckBoxActive, &QCheckBox::clicked, this, &TfmGLListDlg::OtherFieldChange);
    // This one fires for changes made by code too; ResetFields relies on it to disable the range
    // fields when it returns to Detail.
    connect(ComboBoxAccountType, &QComboBox::currentIndexChanged, this, &TfmGLListDlg::ComboBoxAccountTypeChange);
}

// DMGLList is a member and is destroyed before the child widgets, which go with the base class.
// Without this the list would still point to a dataset that is gone.
TfmGLListDlg::~TfmGLListDlg()
{
    AddModifyListView->SetDataset(nullptr);
}

bool TfmGLListDlg::IsSummary() const
{
    return ComboBoxAccountType->currentIndex() == 0;
}

// Judges by the first digit alone, so a half-typed number already counts: "5" gives 1, "6200"
// gives 2, "1000" gives 0. Empty text gives 0, and so does every summary account, whatever its
// number.
int TfmGLListDlg::CategoryKind(const QString &GLNoText, bool Summary)
{
    const QString text = GLNoText.trimmed();
    const int digit = text.isEmpty() ? 0 : text.at(0).digitValue();
    if (Summary || digit < 4)
        return 0;
    return digit <= 5 ? 1 : 2;
}

// Rebuilds the category box for the present number and type. The result depends on EditGLNo, the
// account type, m_categoryNo and m_expType, so callers set those first. The blockers keep the
// refill from sending signals.
void TfmGLListDlg::SetCategoryControls()
{
    const int kind = CategoryKind(EditGLNo->text(), IsSummary());
    const QSignalBlocker blockCategory(ComboBoxCategory);
    const QSignalBlocker blockExpType(ComboBoxExpType);
    ComboBoxCategory->clear();
    ComboBoxCategory->setEnabled(kind != 0);
    LabelCategory->setEnabled(kind != 0);
    ComboBoxExpType->setEnabled(kind == 2);
    LabelExpType->setEnabled(kind == 2);
    ComboBoxExpType->setCurrentIndex(-1);
    if (kind == 0)
        return;
    const QVector<int> &index = kind == 1 ? RevCatIndex : ExpCatIndex;
    ComboBoxCategory->addItems(kind == 1 ? RevenueCategories : ExpenseCategories);
    // A number missing from the chosen list gives -1, which leaves the box without a selection.
    // That happens for m_categoryNo 0, unless a category has that number, and when the account
    // moves between revenue and expense.
    ComboBoxCategory->setCurrentIndex(int(index.indexOf(m_categoryNo)));
    // Everything but F shows as Variable, including the empty value that ResetFields leaves, so a
    // new expense account starts as Variable.
    if (kind == 2)
        ComboBoxExpType->setCurrentIndex(m_expType == QLatin1String("F") ? 0 : 1);
}

void TfmGLListDlg::UpdateFieldsFromGrid()
{
    TClientDataSet &ds = AddUpdateQuery();
    // Without the blocker, showing a row would run EditGLNoChange, which treats the text as a new
    // number and enables Add.
    const QSignalBlocker blockNo(EditGLNo);
    EditGLNo->setText(ds.FieldByName(QStringLiteral("GLNo"))->AsString());
    EditGLName->setText(ds.FieldByName(QStringLiteral("GLName"))->AsString());
    CheckBoxActive->setChecked(ds.FieldByName(QStringLiteral("GLActive"))->AsString() == QLatin1String("Y"));
    {
        const QSignalBlocker blockType(ComboBoxAccountType);
        // Rows with any code other than D are shown as Summary, with their range.
        if (ds.FieldByName(QStringLiteral("GLType_LinkCode"))->AsString() == QLatin1String("D")) {
            ComboBoxAccountType->setCurrentIndex(1);
            EditFrom->clear();
            EditTo->clear();
        } else {
            ComboBoxAccountType->setCurrentIndex(0);
            EditFrom->setText(ds.FieldByName(QStringLiteral("FromAcct"))->AsString());
            EditTo->setText(ds.FieldByName(QStringLiteral("ToAcct"))->AsString());
        }
    }
    // A row without a category is remembered as 0.
    TField *category = ds.FieldByName(QStringLiteral("Category_LinkNo"));
    m_categoryNo = category->IsNull() ? 0 : category->AsInteger();
    m_expType = ds.FieldByName(QStringLiteral("ExpType"))->AsString();
    // Has to follow the number, the type and both remembered values, since it reads all four.
    SetCategoryControls();
    // The type of an existing account is locked; EditGLNoChange frees it once another number is
    // typed.
    LabelAccountType->setEnabled(false);
    ComboBoxAccountType->setEnabled(false);
    for (QWidget *w : {static_cast<QWidget *>(LabelFrom), static_cast<QWidget *>(EditFrom),
                       static_cast<QWidget *>(LabelTo), static_cast<QWidget *>(EditTo)})
        w->setEnabled(IsSummary());
}

void TfmGLListDlg::UpdateGridFromFields()
{
    TClientDataSet &ds = AddUpdateQuery();
    // A null number marks a row just inserted, and only such a row gets its type code here. The
    // test must come before GLNo is written, or a new account would be left without a code.
    if (ds.FieldByName(QStringLiteral("GLNo"))->IsNull())
        ds.FieldByName(QStringLiteral("GLType_LinkCode"))->SetAsString(IsSummary() ? QStringLiteral("S") : QStringLiteral("D"));
    ds.FieldByName(QStringLiteral("GLNo"))->SetAsInteger(Number(EditGLNo));
    ds.FieldByName(QStringLiteral("GLName"))->SetAsString(EditGLName->text());
    ds.FieldByName(QStringLiteral("GLActive"))->SetAsString(CheckBoxActive->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
    for (auto [edit, name] : {std::pair{EditFrom, "FromAcct"}, std::pair{EditTo, "ToAcct"}}) {
        TField *f = ds.FieldByName(QString::fromLatin1(name));
        // A detail account, or a blank or zero entry, stores null rather than 0, even if an old
        // range is still in the disabled fields.
        if (IsSummary() && Number(edit) > 0)
            f->SetAsInteger(Number(edit));
        else
            f->Clear();
    }
    TField *category = ds.FieldByName(QStringLiteral("Category_LinkNo"));
    const int at = ComboBoxCategory->currentIndex();
    // The expense type is enabled only for expense accounts, so its state tells which list filled
    // the category box and which numbers its positions refer to.
    const QVector<int> &index = ComboBoxExpType->isEnabled() ? ExpCatIndex : RevCatIndex;
    if (ComboBoxCategory->isEnabled() && at >= 0 && at < index.size())
        category->SetAsInteger(index.at(at));
    else
        category->Clear();
    TField *expType = ds.FieldByName(QStringLiteral("ExpType"));
    if (ComboBoxExpType->isEnabled())
        expType->SetAsString(ComboBoxExpType->currentIndex() == 1 ? QStringLiteral("V") : QStringLiteral("F"));
    else
        expType->Clear();
    // The list shows this readable text, while the code in GLType_LinkCode is what the program
    // tests.
    ds.FieldByName(QStringLiteral("GLType"))->SetAsString(ComboBoxAccountType->currentText());
}

// Walks the rows once and only notes what it finds; the exceptions for those findings wait until
// the current row has been restored. For a summary account the range messages come before the
// duplicate one.
void TfmGLListDlg::CheckAccount(TClientDataSet &Rows, int SkipRow, qint32 GLNo, const QString &Name, bool Summary,
                                qint32 From, qint32 To, qint32 GLMin, qint32 GLMax)
{
    auto inBounds = [&](qint32 No) { return No >= GLMin && No <= GLMax; };
    if (!inBounds(GLNo))
        throw Exception(kInvalidNumber);
    if (Name.isEmpty())
        throw Exception(kNameMissing);
    // Dividing by the lower bound gives the category: with 1000, account 4100 and range 4200 to
    // 4299 all give 4, while 5100 gives 5 and is refused. A bound of 0 becomes 1 to avoid dividing
    // by zero.
    const qint32 unit = GLMin > 0 ? GLMin : 1;
    bool duplicate = false;
    bool overlap = false;
    const int keep = Rows.RecNo();
    for (int r = 1; r <= Rows.RecordCount(); ++r) {
        // The row being updated must not count as its own duplicate or overlap.
        if (r == SkipRow)
            continue;
        Rows.SetRecNo(r);
        const qint32 rowNo = Rows.FieldByName(QStringLiteral("GLNo"))->AsInteger();
        // Refused on Update too: the number is the account's key.
        duplicate = duplicate || rowNo == GLNo;
        // Ranges are compared among summary accounts only. A row with the same number is left out,
        // as it is already noted as a duplicate.
        if (!Summary || rowNo == GLNo ||
            Rows.FieldByName(QStringLiteral("GLType_LinkCode"))->AsString() != QLatin1String("S"))
            continue;
        const qint32 rowFrom = Rows.FieldByName(QStringLiteral("FromAcct"))->AsInteger();
        const qint32 rowTo = Rows.FieldByName(QStringLiteral("ToAcct"))->AsInteger();
        // Two ranges meet if either end of the row's range lies in the new one or the row's range
        // encloses it. Against 4100 to 4199, a row of 4150 to 4250 fits the first test, 4000 to
        // 4150 the second and 4000 to 4999 the third. A shared end counts; 4200 to 4299 does not.
        overlap = overlap || (From <= rowFrom && rowFrom <= To) || (From <= rowTo && rowTo <= To) ||
                  (rowFrom <= From && To <= rowTo);
    }
    // With no rows there is no position to return to.
    if (keep > 0 && keep <= Rows.RecordCount())
        Rows.SetRecNo(keep);
    if (Summary) {
        if (!inBounds(From) || !inBounds(To))
            throw Exception(QStringLiteral("Summary Account Must Be Between From And To accounts."));
        if (From / unit != GLNo / unit || To / unit != GLNo / unit)
            throw Exception(QStringLiteral("Account Summary Range Must Be Within The Same Category."));
        if (overlap)
            throw Exception(QStringLiteral("A Summary Account Already Exists For The Specified Range."));
    }
    if (duplicate)
        throw Exception(QStringLiteral("Duplicate GL Account."));
}

void TfmGLListDlg::CheckAddUpdate(bool IsAdd)
{
    // List items count from 0 and dataset rows from 1, so item 0 is row 1. This holds as long as
    // the list shows the rows in dataset order.
    const int skip = IsAdd ? 0 : AddModifyListView->ItemIndex() + 1;
    // CheckAccount moves through the rows, and the list must not follow it.
    AddModifyListView->DisableControls();
    try {
        // A blank number is passed as -1, so it fails the bounds check even where the lower bound
        // is 0.
        CheckAccount(AddUpdateQuery(), skip, EditGLNo->text().trimmed().isEmpty() ? -1 : Number(EditGLNo),
                     EditGLName->text(), IsSummary(), Number(EditFrom), Number(EditTo), GL_Min, GL_Max);
    } catch (const Exception &e) {
        AddModifyListView->EnableControls();
        if (e.Message() == kInvalidNumber)
            EditGLNo->setFocus();
        else if (e.Message() == kNameMissing)
            EditGLName->setFocus();
        // Thrown on after the focus is set, so that the caller learns of the refusal and does not
        // store the row.
        throw;
    }
    AddModifyListView->EnableControls();
}

bool TfmGLListDlg::EnableDelete()
{
    if (!m_deletes || AddModifyListView->ItemIndex() < 0)
        return false;
    // A row with a JEDetailNo cannot be deleted. The field is read from the dataset's current row,
    // which has to be the selected one.
    return AddUpdateQuery().FieldByName(QStringLiteral("JEDetailNo"))->IsNull();
}

void TfmGLListDlg::ResetFields()
{
    {
        // Clearing with the signal on would run EditGLNoChange in the middle of the reset.
        const QSignalBlocker blockNo(EditGLNo);
        EditGLNo->clear();
    }
    EditGLName->clear();
    CheckBoxActive->setChecked(true);
    ComboBoxAccountType->setCurrentIndex(1);
    EditFrom->clear();
    EditTo->clear();
    // Both are emptied before SetCategoryControls, which would otherwise bring back the category
    // of the row shown before.
    m_categoryNo = 0;
    m_expType.clear();
    LabelAccountType->setEnabled(true);
    ComboBoxAccountType->setEnabled(true);
    SetCategoryControls();
    AddButton->setEnabled(false);
    UpdateButton->setEnabled(false);
    DeleteButton->setEnabled(false);
    EditGLNo->setFocus();
}

void TfmGLListDlg::AddRecord()
{
    // The base class goes first because it needs the typed values. If it throws, the reset is
    // skipped and the user can correct the entry.
    TFmBaseAddModifyCDSDlg::AddRecord();
    ResetFields();
}

void TfmGLListDlg::UpdateRecord()
{
    TFmBaseAddModifyCDSDlg::UpdateRecord();
    // The fields keep showing the row; a further edit enables Update again through
    // OtherFieldChange.
    AddButton->setEnabled(false);
    UpdateButton->setEnabled(false);
    DeleteButton->setEnabled(false);
}

void TfmGLListDlg::NewButtonClick()
{
    // With no row selected, OtherFieldChange cannot offer Update while a new account is being
    // typed.
    AddModifyListView->clearSelection();
    ResetFields();
}

// A changed number means another account: with 4100 selected, typing 4150 offers Add, with the
// name and active mark kept as a starting point. Update stays off even if the old number is typed
// again.
void TfmGLListDlg::EditGLNoChange()
{
    AddButton->setEnabled(!EditGLNo->text().trimmed().isEmpty());
    UpdateButton->setEnabled(false);
    DeleteButton->setEnabled(false);
    LabelAccountType->setEnabled(true);
    ComboBoxAccountType->setEnabled(true);
    SetCategoryControls();
}

void TfmGLListDlg::OtherFieldChange()
{
    // An enabled Add button means that the number was retyped, and then the edit belongs to a new
    // account, not to the selected row.
    if (!AddButton->isEnabled() && AddModifyListView->SelCount() == 1)
        UpdateButton->setEnabled(true);
}

// Switching to Detail disables the range but keeps its text, so switching back brings it into use
// again.
void TfmGLListDlg::ComboBoxAccountTypeChange()
{
    for (QWidget *w : {static_cast<QWidget *>(LabelFrom), static_cast<QWidget *>(EditFrom),
                       static_cast<QWidget *>(LabelTo), static_cast<QWidget *>(EditTo)})
        w->setEnabled(IsSummary());
}

// The constructor loads the columns under this key and ColumnsButtonClick passes the same one on;
// with a different text, layouts kept so far would not be found.
QString TfmGLListDlg::ColumnSettingsKey()
{
    return SessionRoutines::PerUserKey() + QStringLiteral("\\GLList");
}

void TfmGLListDlg::ColumnsButtonClick()
{
    ControlErrors::Run(this, [this] { PickListViewColumns(ColumnSettingsKey(), *AddModifyListView); });
}

void TfmGLListDlg::HelpButtonClick()
{
    SessionFormRoutines::ShowHelp(this);
}

// Args: "GLPermissionLevel"; without it the logged-in user's G/L level.
VESKO_REGISTER_SHELL_ACTION(TfmGLListDlg, QStringLiteral("TfmGLListDlg"), [](QWidget *Owner, const QVariantMap &Args) {
    // The argument counts if it is present at all: a level of 0, or a text that is not a number,
    // opens the list for reading and does not fall back to the user's own level.
    const int level = Args.contains(QStringLiteral("GLPermissionLevel"))
                          ? Args.value(QStringLiteral("GLPermissionLevel")).toInt()
                          : TSessionPermissions::Read(nullptr).GLPermissions;
    // The two zeros make the constructor read the account bounds from the G/L setup. The dialog
    // can live on the stack because exec() returns only after it is closed.
    TfmGLListDlg dlg(Owner, nullptr, 0, 0, level);
    dlg.exec();
})
