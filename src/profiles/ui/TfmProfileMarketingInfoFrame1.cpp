/*
 * Edits the list of groups a profile belongs to, one row per group, on top of the add/modify base
 * frame. The group combo is the only input: the overrides read it to check, add or update a row,
 * and fill it from the selected row. Its drop-down list comes from the global defaults for the
 * profile's kind. While code rather than the user changes the combo, m_loading is set so that
 * TextChanged does not switch the buttons.
 */
#include "profiles/ui/TfmProfileMarketingInfoFrame1.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalProfile.h"
#include "profiles/ui/ProfileFormRules.h"
#include "setup/ui/TfmAddModifyGroups.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{
// Refills its items each time it drops down: groups added meanwhile show.
class TGroupComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;
    // Runs before the base class opens the list, so the items it fills in are the ones shown.
    std::function<void()> BeforePopup;
    void showPopup() override
    {
        if (BeforePopup)
            BeforePopup();
        QComboBox::showPopup();
    }
};

const QString kValue = QStringLiteral("MarketingValue");
} // namespace

TfmProfileMarketingInfoFrame1::TfmProfileMarketingInfoFrame1(QWidget *Parent) : TfmBaseAddModifyCDSFrame(Parent)
{
    setObjectName(QStringLiteral("fmProfileMarketingInfoFrame1"));
    auto *row = new QHBoxLayout(Panel2);
    row->setContentsMargins(0, 0, 0, 0);
    auto *combo = new TGroupComboBox(Panel2);
    // Refilling on each opening also follows a Profile_Type that was set after Initialize.
    combo->BeforePopup = [this] { FillGroupList(); };
    ComboBoxGroup = combo;
    ComboBoxGroup->setObjectName(QStringLiteral("ComboBoxGroup"));
    ComboBoxGroup->setEditable(true);
    ComboBoxGroup->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxGroup->lineEdit()->setMaxLength(128);
    auto *label = new QLabel(QStringLiteral("&Group"), Panel2);
    label->setBuddy(ComboBoxGroup);
    BtnGroup = new QPushButton(QStringLiteral("Group/Batch"), Panel2);
    BtnGroup->setObjectName(QStringLiteral("BtnGroup"));
    row->addWidget(label);
    row->addWidget(ComboBoxGroup, 1);
    row->addWidget(BtnGroup);
    AddModifyListView->QueryColFields().Add(QStringLiteral("Group"), kValue);
    connect(ComboBoxGroup, &QComboBox::currentTextChanged, this, [this] { TextChanged(); });
    connect(BtnGroup, &QPushButton::clicked, this, &TfmProfileMarketingInfoFrame1::BtnGroupClick);
    EditDefaultGroups = [this](int GroupType) { return AddModifyDefaultGroup(GroupType, this); };
}

TfmProfileMarketingInfoFrame1::~TfmProfileMarketingInfoFrame1() = default;

void TfmProfileMarketingInfoFrame1::FillGroupList()
{
    // Clearing an editable combo also empties its text, so what the user typed is kept here and
    // put back at the end.
    const QString text = ComboBoxGroup->currentText();
    m_loading = true;
    ComboBoxGroup->clear();
    const int type = ProfileFormRules::GroupTypeOfProfile(Profile_Type);
    if (type > 0)
        ComboBoxGroup->addItems(TGlobalDefaults::Instance().GroupNames(type));
    // Qt selects the first item when items are added to an empty combo; -1 undoes that before the
    // text is restored.
    ComboBoxGroup->setCurrentIndex(-1);
    ComboBoxGroup->setEditText(text);
    m_loading = false;
}

void TfmProfileMarketingInfoFrame1::Initialize(QObject *DM)
{
    TfmBaseAddModifyCDSFrame::Initialize(DM);
    // ProfileDM has to be set before this call; without it no data set is bound here and only the
    // group list is filled.
    if (ProfileDM && Dataset() != &ProfileDM->ProfileMarketingCDS())
        SetDataset(&ProfileDM->ProfileMarketingCDS());
    FillGroupList();
}

void TfmProfileMarketingInfoFrame1::ClearFields()
{
    m_loading = true;
    ComboBoxGroup->setCurrentIndex(-1);
    ComboBoxGroup->setEditText(QString());
    m_loading = false;
}

void TfmProfileMarketingInfoFrame1::UpdateFieldsFromGrid()
{
    m_loading = true;
    ComboBoxGroup->setEditText(Dataset()->FieldByName(kValue)->AsString());
    m_loading = false;
}

void TfmProfileMarketingInfoFrame1::UpdateGridFromFields()
{
    Dataset()->FieldByName(kValue)->SetAsString(ComboBoxGroup->currentText().toUpper());
}

// Compares without regard to case, so "vip" clashes with a stored "VIP". Record numbers start at 1
// and list rows at 0: updating row 2 excludes record 3, while -1 excludes none on an add.
void TfmProfileMarketingInfoFrame1::CheckAddUpdate(bool IsAdd)
{
    TClientDataSet &ds = *Dataset();
    const int edited = IsAdd ? -1 : AddModifyListView->ItemIndex() + 1;
    const QString wanted = ComboBoxGroup->currentText().toUpper();
    const auto here = ds.GetBookmark();
    bool duplicate = false;
    for (ds.First(); !ds.Eof() && !duplicate; ds.Next())
        duplicate = ds.FieldByName(kValue)->AsString().toUpper() == wanted && ds.RecNo() != edited;
    // The search moved the current record; it goes back before the exception is raised, so an
    // update or a refused entry still points at its own row.
    if (here >= 0 && ds.BookmarkValid(here))
        ds.GotoBookmark(here);
    if (duplicate)
        throw Exception(QStringLiteral("Duplicate Group."));
}

void TfmProfileMarketingInfoFrame1::AddRecord()
{
    const QString text = ComboBoxGroup->currentText();
    if (!text.contains(u',')) {
        TfmBaseAddModifyCDSFrame::AddRecord();
        return;
    }
    // Each part goes through the combo because the check and the write read the group from there.
    // If one part raises, the parts before it have already been through the base add and the later
    // ones are not tried.
    for (const QString &part : ProfileFormRules::SplitGroups(text)) {
        ComboBoxGroup->setEditText(part);
        TfmBaseAddModifyCDSFrame::AddRecord();
    }
    ClearFields();
}

void TfmProfileMarketingInfoFrame1::TextChanged()
{
    if (m_loading)
        return;
    TfmBaseAddModifyCDSFrame::EnableButtons(true, AddModifyListView->SelCount() > 0, DeleteButton->isEnabled());
}

void TfmProfileMarketingInfoFrame1::BtnGroupClick()
{
    ControlErrors::Run(this, [this] {
        const QString group = EditDefaultGroups ? EditDefaultGroups(ProfileFormRules::GroupTypeOfProfile(Profile_Type))
                                                : QString();
        FillGroupList();
        // The refill restores the old text, so the group from the dialog is set after it.
        // m_loading is off by then, so TextChanged enables the Add button.
        if (!group.isEmpty())
            ComboBoxGroup->setEditText(group);
    });
}
