/*
 * Maintains groups of several types, some of which, the member groups, also hold a list of
 * branches, bank accounts or G/L accounts in a nested dataset. The list is narrowed by a filter
 * joined from the active-only box and an optional type. SelectedGroupType moves the dataset to the
 * selected row, and methods that read that row call it first. Adding a member group leads straight
 * to the member dialog, and the group is deleted again if that is not accepted. The free function
 * at the end opens the dialog locked to one type and returns the group's name.
 */
#include "setup/ui/TfmAddModifyGroups.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TShellActions.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/text/Misc.h"
#include "framework/client/TDMLocalGroup.h"
#include "framework/client/TGlobalLookupLists.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "setup/client/LoginSettings.h"
#include "setup/ui/TfmBranchGroupSelectionDlg.h"

#include <QtCore/QScopeGuard>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtCore/QItemSelectionModel>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace
{
const QString kActiveOnly = QStringLiteral("IsActive='Y'");

// The cast is unchecked, so Name must be a dataset field. The result belongs to the row Ds stands
// on, so the cursor has to be placed before the call.
TClientDataSet &Nested(TClientDataSet &Ds, const QString &Name)
{
    return *static_cast<TDataSetField *>(Ds.FieldByName(Name))->NestedDataSet();
}
} // namespace

TfmAddModifyGroups::TfmAddModifyGroups(QWidget *Owner, TDMAppServerClient *Connection)
    : TFmBaseAddModifyCDSDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmAddModifyGroups"));
    setWindowTitle(QStringLiteral("Add/Modify Default Groups"));

    auto *grid = new QGridLayout(Panel1);
    auto label = [this](const char *Name, const char *Caption) {
        auto *l = new QLabel(QString::fromLatin1(Caption), Panel1);
        l->setObjectName(QString::fromLatin1(Name));
        return l;
    };
    Label1 = label("Label1", "Group Type");
    Label2 = label("Label2", "Group Name");
    Label3 = label("Label3", "Description");
    ComboBoxGroupType = new QComboBox(Panel1);
    ComboBoxGroupType->setObjectName(QStringLiteral("ComboBoxGroupType"));
    EditGroup = new QLineEdit(Panel1);
    EditGroup->setObjectName(QStringLiteral("EditGroup"));
    EditDescription = new QLineEdit(Panel1);
    EditDescription->setObjectName(QStringLiteral("EditDescription"));
    InactiveCheckBox = new QCheckBox(QStringLiteral("Inactive"), Panel1);
    InactiveCheckBox->setObjectName(QStringLiteral("InactiveCheckBox"));
    MembersButton = new QPushButton(QStringLiteral("Members"), Panel1);
    MembersButton->setObjectName(QStringLiteral("MembersButton"));
    MembersButton->setToolTip(QStringLiteral("View/Modify Group Members"));
    // Stays off until AddModifyListViewSelectItem finds a member group selected.
    MembersButton->setEnabled(false);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(ComboBoxGroupType, 0, 1);
    grid->addWidget(InactiveCheckBox, 0, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(EditGroup, 1, 1);
    grid->addWidget(MembersButton, 1, 2);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(EditDescription, 2, 1, 1, 2);
    CheckBoxActiveOnly = new QCheckBox(QStringLiteral("Only Display Active Groups"), this);
    CheckBoxActiveOnly->setObjectName(QStringLiteral("CheckBoxActiveOnly"));
    CheckBoxActiveOnly->setChecked(true);
    // Places the box directly below the list when the base's layout is a vertical one.
    if (auto *v = qobject_cast<QVBoxLayout *>(layout()))
        v->insertWidget(v->indexOf(AddModifyListView) + 1, CheckBoxActiveOnly);

    dmgroups = TDMBaseLocalDatasnap::Create<TDMLocalGroup>(Connection);
    TClientDataSet &types = *dmgroups->GroupTypeDataset();
    // The position in the combo stands for the type number: index 0 is type 1, index 9 is type 10.
    // The conversions by 1 throughout this code hold only while the types arrive in number order
    // without gaps.
    for (types.First(); !types.Eof(); types.Next())
        ComboBoxGroupType->addItem(types.FieldByName(QStringLiteral("GroupType"))->AsString());

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("Type"), QStringLiteral("GroupType"));
    columns.Add(QStringLiteral("Name"), QStringLiteral("Groups"));
    columns.Add(QStringLiteral("Description"), QStringLiteral("Description"));
    columns.Add(QStringLiteral("Active"), QStringLiteral("IsActive"));
    // The type as the combo names it, "Active" as Yes or No; other cells as the base shows them.
    AddModifyListView->OnGetFieldText = [this, cells = AddModifyListView->OnGetFieldText](
                                            TCDSListView &Sender, int FieldTag, QString &FieldVal) {
        const QString name = Sender.QueryColFields().Items(FieldTag).FieldName();
        TClientDataSet &ds = *Sender.Dataset();
        // The text comes from the type number, not from the GroupType field. A null number gives
        // index -1, for which itemText returns an empty string.
        if (name.compare(QLatin1String("GroupType"), Qt::CaseInsensitive) == 0)
            FieldVal = ComboBoxGroupType->itemText(ds.FieldByName(QStringLiteral("GroupType_LinkNo"))->AsInteger() - 1);
        else if (name.compare(QLatin1String("IsActive"), Qt::CaseInsensitive) == 0)
            FieldVal = ds.FieldByName(QStringLiteral("IsActive"))->AsString() == QLatin1String("N") ? GlobalConsts::StrNo
                                                                                                  : GlobalConsts::StrYes;
        else if (cells)
            cells(Sender, FieldTag, FieldVal);
    };

    SetDMLocalDSProvider(dmgroups.get());
    AddUpdateQuery().SetIndexFieldNames(QStringLiteral("GroupType;Groups"));
    SetGroupTypeFilter(QString());
    // Set before the signals are connected, so EditGroupChange does not run during construction.
    ComboBoxGroupType->setCurrentIndex(0);

    connect(ComboBoxGroupType, &QComboBox::currentIndexChanged, this, &TfmAddModifyGroups::EditGroupChange);
    // textChanged also fires on setText, so loading a row runs EditGroupChange and the buttons
    // follow the row as well as the typing.
    connect(EditGroup, &QLineEdit::textChanged, this, &TfmAddModifyGroups::EditGroupChange);
    connect(EditDescription, &QLineEdit::textChanged, this, &TfmAddModifyGroups::EditGroupChange);
    connect(InactiveCheckBox, &QCheckBox::clicked, this, &TfmAddModifyGroups::EditGroupChange);
    // The dialog's own handler calls the base's AddButtonClick itself; with the base connection
    // left in place, one click would add twice.
    disconnect(AddButton, &QPushButton::clicked, this, &TFmBaseAddModifyCDSDlg::AddButtonClick);
    connect(AddButton, &QPushButton::clicked, this, &TfmAddModifyGroups::AddButtonClick);
    connect(AddModifyListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfmAddModifyGroups::AddModifyListViewSelectItem);
    connect(AddModifyListView, &TCDSListView::DblClick, this, &TfmAddModifyGroups::AddModifyListViewDblClick);
    connect(MembersButton, &QPushButton::clicked, this, &TfmAddModifyGroups::MembersButtonClick);
    connect(CheckBoxActiveOnly, &QCheckBox::clicked, this, &TfmAddModifyGroups::CheckBoxActiveOnlyClick);
}

TfmAddModifyGroups::~TfmAddModifyGroups()
{
    // The list lets go of the rows before the module that holds them.
    AddModifyListView->SetDataset(nullptr);
    AddUpdateQuery().Close();
}

// The single form in which names are stored, compared and returned: "Sales" becomes "SALES". Use
// it wherever a typed name meets a stored one, or duplicates differing in case would pass.
QString TfmAddModifyGroups::StoredName(const QString &Text)
{
    return Misc::TrimBlanks(Text).toUpper();
}

// Ties the dialog to one type, counted from 1, and locks the combo. Types 5 and 6 also list the
// groups of type 7: for 5 the filter reads "GroupType_LinkNo In (5,7)", for 3 it is
// "GroupType_LinkNo=3".
void TfmAddModifyGroups::InitGroupType(int GroupType)
{
    ComboBoxGroupType->setCurrentIndex(GroupType - 1);
    const QString type = QString::number(GroupType);
    if (GroupType == 5 || GroupType == 6)
        SetGroupTypeFilter(QStringLiteral("GroupType_LinkNo In (") + type + QStringLiteral(",7)"));
    else
        SetGroupTypeFilter(QStringLiteral("GroupType_LinkNo=") + type);
    ComboBoxGroupType->setEnabled(false);
}

// Joins the two conditions, for instance "IsActive='Y' and GroupType_LinkNo=3", and turns
// filtering off when neither applies. It does not refill the list, which lets CheckAddUpdate widen
// the rows for a moment unseen.
void TfmAddModifyGroups::SetRowFilter(bool ActiveOnly)
{
    QString filter = ActiveOnly ? kActiveOnly : QString();
    if (!fGroupTypeFilter.isEmpty())
        filter = filter.isEmpty() ? fGroupTypeFilter : filter + QStringLiteral(" and ") + fGroupTypeFilter;
    TClientDataSet &ds = AddUpdateQuery();
    ds.SetFilter(filter);
    ds.SetFiltered(!filter.isEmpty());
}

// Applies the type filter together with the current state of the box and then refills the list.
// Calling it with the unchanged fGroupTypeFilter is how the code refreshes after the box has
// changed.
void TfmAddModifyGroups::SetGroupTypeFilter(const QString &Value)
{
    fGroupTypeFilter = Value;
    SetRowFilter(CheckBoxActiveOnly->isChecked());
    AddModifyListView->OnOpenDataset();
}

// Returns 0 when nothing is selected. Otherwise it also moves the dataset to the selected row, and
// callers rely on that when they read GroupNo or the nested rows right afterwards.
int TfmAddModifyGroups::SelectedGroupType()
{
    const int row = AddModifyListView->ItemIndex();
    if (row < 0)
        return 0;
    AddModifyListView->SetCurrentRecNo(row + 1);
    return AddUpdateQuery().FieldByName(QStringLiteral("GroupType_LinkNo"))->AsInteger();
}

void TfmAddModifyGroups::UpdateFieldsFromGrid()
{
    TClientDataSet &ds = AddUpdateQuery();
    ComboBoxGroupType->setCurrentIndex(ds.FieldByName(QStringLiteral("GroupType_LinkNo"))->AsInteger() - 1);
    EditGroup->setText(ds.FieldByName(QStringLiteral("Groups"))->AsString());
    EditDescription->setText(ds.FieldByName(QStringLiteral("Description"))->AsString());
    // Only "N" means inactive, so a null counts as active, just as the "Active" column shows it.
    InactiveCheckBox->setChecked(ds.FieldByName(QStringLiteral("IsActive"))->AsString() == QLatin1String("N"));
}

void TfmAddModifyGroups::UpdateGridFromFields()
{
    TClientDataSet &ds = AddUpdateQuery();
    ds.FieldByName(QStringLiteral("GroupType"))->SetAsString(ComboBoxGroupType->currentText());
    ds.FieldByName(QStringLiteral("GroupType_LinkNo"))->SetAsInteger(ComboBoxGroupType->currentIndex() + 1);
    ds.FieldByName(QStringLiteral("Groups"))->SetAsString(StoredName(EditGroup->text()));
    // A null GroupNo marks a new row. Its number is kept in m_newGroupNo so that AddButtonClick
    // can find the row again; an update keeps the number it has.
    if (ds.FieldByName(QStringLiteral("GroupNo"))->IsNull()) {
        m_newGroupNo = RecNoIndex();
        ds.FieldByName(QStringLiteral("GroupNo"))->SetAsLargeInt(m_newGroupNo);
    }
    ds.FieldByName(QStringLiteral("Description"))->SetAsString(EditDescription->text());
    ds.FieldByName(QStringLiteral("IsActive"))->SetAsString(InactiveCheckBox->isChecked() ? QStringLiteral("N")
                                                                                          : QStringLiteral("Y"));
}

void TfmAddModifyGroups::CheckAddUpdate(bool IsAdd)
{
    TClientDataSet &ds = AddUpdateQuery();
    // The row being edited is no clash with itself.
    QVariant editedNo;
    // SelectedGroupType is called for its side effect too: it puts the cursor on the edited row,
    // so the GroupNo read next is the right one.
    if (!IsAdd && SelectedGroupType() != 0)
        editedNo = ds.FieldByName(QStringLiteral("GroupNo"))->Value();
    const QString name = StoredName(EditGroup->text());
    const int type = ComboBoxGroupType->currentIndex() + 1;
    const bool activeOnly = CheckBoxActiveOnly->isChecked();
    const TClientDataSet::TBookmark mark = ds.GetBookmark();
    bool clash = false;
    // The list is not filled while the rows are walked; hidden inactive groups count too.
    AddModifyListView->DisableControls();
    // Runs on the throw below as well as on a normal return. The old filter comes back first,
    // since the bookmark was taken under it, and the list is enabled last, when the cursor is in
    // place again.
    const auto restore = qScopeGuard([&] {
        SetRowFilter(activeOnly);
        if (mark >= 0 && ds.BookmarkValid(mark))
            ds.GotoBookmark(mark);
        AddModifyListView->EnableControls();
    });
    SetRowFilter(false);
    // A clash needs the same type and the same stored form of the name, so two types may each have
    // a group "SALES".
    for (ds.First(); !ds.Eof() && !clash; ds.Next())
        clash = ds.FieldByName(QStringLiteral("GroupType_LinkNo"))->AsInteger() == type &&
                StoredName(ds.FieldByName(QStringLiteral("Groups"))->AsString()) == name &&
                (IsAdd || ds.FieldByName(QStringLiteral("GroupNo"))->Value() != editedNo);
    if (clash)
        throw Exception(QStringLiteral("Duplicate Group."));
}

void TfmAddModifyGroups::EditGroupChange()
{
    const bool named = !EditGroup->text().isEmpty();
    const int selectedType = SelectedGroupType();
    // With no row selected there is nothing to update, and a name is all that Add needs.
    if (selectedType == 0) {
        EnableButtons(named, false, false);
        return;
    }
    // A member group keeps its type: its members are of that kind.
    const bool update = !(IsMemberGroupType(selectedType) && ComboBoxGroupType->currentIndex() + 1 != selectedType);
    EnableButtons(named, update, false);
}

void TfmAddModifyGroups::AddButtonClick()
{
    // The base changes IndexNo when it adds a row; an unchanged value afterwards tells that the
    // add was refused.
    const int added = IndexNo;
    TFmBaseAddModifyCDSDlg::AddButtonClick();
    if (IndexNo == added || !IsMemberGroupType(ComboBoxGroupType->currentIndex() + 1))
        return; // refused, or a group without members
    // The member dialog works on the selected row: make it the new one, shown even when
    // it is inactive.
    TClientDataSet &ds = AddUpdateQuery();
    if (!ds.Locate(QStringLiteral("GroupNo"), m_newGroupNo) && CheckBoxActiveOnly->isChecked()) {
        // setChecked does not raise clicked, so CheckBoxActiveOnlyClick does not run and the
        // filter has to be applied explicitly.
        CheckBoxActiveOnly->setChecked(false);
        SetGroupTypeFilter(fGroupTypeFilter);
    }
    if (!ds.Locate(QStringLiteral("GroupNo"), m_newGroupNo))
        return;
    AddModifyListView->SelectRow(ds.RecNo() - 1);
    // Starts as Rejected, so if EditGroupMembers fails with an exception that ControlErrors::Run
    // absorbs, the new group is removed just as after a cancel.
    int members = QDialog::Rejected;
    ControlErrors::Run(this, [&] { members = EditGroupMembers(); });
    if (members != QDialog::Accepted) {
        // A member group is never kept without members.
        DeleteRecord();
        // The typed name is still in the edit, so Add is offered again for another try.
        EnableButtons(!EditGroup->text().isEmpty(), false, false);
    }
    // The selection may be a different row after a deletion, so the Members button is worked out
    // anew.
    AddModifyListViewSelectItem();
}

void TfmAddModifyGroups::AddModifyListViewSelectItem()
{
    MembersButton->setEnabled(IsMemberGroupType(SelectedGroupType()));
}

void TfmAddModifyGroups::AddModifyListViewDblClick()
{
    // The button's state already tells whether the row is a member group, so a double click on any
    // other group does nothing.
    if (MembersButton->isEnabled())
        MembersButtonClick();
}

void TfmAddModifyGroups::MembersButtonClick()
{
    ControlErrors::Run(this, [this] { EditGroupMembers(); });
}

void TfmAddModifyGroups::CheckBoxActiveOnlyClick()
{
    TClientDataSet &ds = AddUpdateQuery();
    // The group is remembered by its number, because row positions shift when the filter changes.
    // If it is no longer listed, for instance an inactive group after the box is ticked, the first
    // row is selected.
    QVariant selectedNo;
    if (SelectedGroupType() != 0)
        selectedNo = ds.FieldByName(QStringLiteral("GroupNo"))->Value();
    SetGroupTypeFilter(fGroupTypeFilter);
    if (AddModifyListView->ItemCount() == 0)
        return;
    if (!selectedNo.isNull() && ds.Locate(QStringLiteral("GroupNo"), selectedNo))
        AddModifyListView->SelectRow(ds.RecNo() - 1);
    else
        AddModifyListView->SelectRow(0);
}

// Chooses by type the list to pick from, the nested dataset that holds the members and the
// captions, then shows the member dialog. Returns its result code, or Rejected when the selected
// row is no member group. It can throw, so both callers wrap it in ControlErrors::Run.
int TfmAddModifyGroups::EditGroupMembers()
{
    const int type = SelectedGroupType();
    if (!IsMemberGroupType(type))
        return QDialog::Rejected;
    TClientDataSet &ds = AddUpdateQuery();
    const qint64 groupNo = ds.FieldByName(QStringLiteral("GroupNo"))->AsLargeInt();
    const QString groupName = ds.FieldByName(QStringLiteral("Groups"))->AsString();
    TGlobalLookupLists &lists = TGlobalLookupLists::Instance();
    // Points at a global list or at this dialog's GLAcctList without copying it.
    const QStringList *items = nullptr;
    QString nested, one, many;
    int nameCol = 2;
    switch (type) {
    case 10:
        LoginSettings::BuildBranchList();
        items = &lists.BranchList;
        nested = QStringLiteral("BranchGroupQuery");
        // Entries of the branch list carry the name in another column than the lists of the other
        // types, which keep the default of 2.
        nameCol = 3;
        one = QStringLiteral("Branch");
        many = QStringLiteral("Branches");
        break;
    case 11:
        LoginSettings::BuildBranchList();
        items = &lists.GLBranchList;
        nested = QStringLiteral("GLBranchGroupQuery");
        one = QStringLiteral("G/L Branch");
        many = QStringLiteral("G/L Branches");
        break;
    case 12:
        LoginSettings::BuildBankList();
        items = &lists.BankList;
        nested = QStringLiteral("BankGroupQuery");
        one = QStringLiteral("Bank Account");
        many = QStringLiteral("Bank Accounts");
        break;
    default:
        // The accounts are read on first use and kept while the dialog lives. A flag is used
        // rather than a test for an empty list, so an empty chart is not read again each time.
        if (!m_glAcctListRead) {
            // The chart of accounts belongs to the ledger, made by its registered name.
            const QString glList = QStringLiteral("TdmServerGLList");
            if (!TDMBaseLocalDatasnap::IsRegistered(glList))
                throw Exception(QStringLiteral("G/L Account Groups Need The Chart Of Accounts, Which Is Not Available."));
            auto dm = TDMBaseLocalDatasnap::CreateRegistered(glList, &dmgroups->DMAppServerClient());
            dm->PrepareQuery();
            dm->RunQuery();
            TClientDataSet &accounts = *dm->MainQueryDataset();
            // Keeps only accounts whose GLType_LinkCode is "D", each as the query's first two
            // fields joined by a tab. The fields are taken by position, so this depends on their
            // order in the query.
            for (accounts.First(); !accounts.Eof(); accounts.Next())
                if (accounts.FieldByName(QStringLiteral("GLType_LinkCode"))->AsString() == QLatin1String("D"))
                    GLAcctList << accounts.Fields(0)->AsString() + QLatin1Char('\t') + accounts.Fields(1)->AsString();
            m_glAcctListRead = true;
        }
        items = &GLAcctList;
        nested = QStringLiteral("GLAcctGroupQuery");
        one = QStringLiteral("G/L Account");
        many = QStringLiteral("G/L Accounts");
        break;
    }
    TfmBranchGroupSelectionDlg dlg(this);
    // The nested rows of the current group are edited in place, so the cursor must still be on the
    // row that SelectedGroupType chose.
    dlg.BranchGroupCDS = &Nested(ds, nested);
    dlg.SetGroupLists(groupNo, *items, nameCol);
    dlg.SetCaptions(one, many, groupName);
    // ShowMemberDialog, when set, takes the place of exec and supplies the result code itself.
    return ShowMemberDialog ? ShowMemberDialog(dlg) : dlg.exec();
}

QString AddModifyDefaultGroup(int GroupType, QWidget *Owner)
{
    TfmAddModifyGroups dlg(Owner);
    dlg.InitGroupType(GroupType);
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    // Global settings are reloaded only after Ok. The name is returned in its stored form, so
    // "Sales" typed in the edit reaches the caller as "SALES".
    LoginSettings::LoadGlobalSettings(false, true);
    return TfmAddModifyGroups::StoredName(dlg.EditGroup->text());
}

// Args: "GroupType"; "Edit", an object whose "text" takes the chosen group's name.
VESKO_REGISTER_SHELL_ACTION(AddModifyDefaultGroup, QStringLiteral("AddModifyDefaultGroup"),
                            [](QWidget *Owner, const QVariantMap &Args) {
                                const QString name = AddModifyDefaultGroup(Args.value(QStringLiteral("GroupType")).toInt(), Owner);
                                // Without an "Edit" object, or with an empty name after a cancel,
                                // nothing is written back.
                                if (QObject *edit = Args.value(QStringLiteral("Edit")).value<QObject *>(); edit && !name.isEmpty())
                                    edit->setProperty("text", name);
                            })

// Utilities > Setup > Groups: every group type; the menu rebuilds the group lists after OK.
VESKO_REGISTER_SHELL_ACTION(TfmAddModifyGroups, QStringLiteral("TfmAddModifyGroups"), [](QWidget *Owner, const QVariantMap &) {
    TfmAddModifyGroups dlg(Owner);
    dlg.exec();
})
