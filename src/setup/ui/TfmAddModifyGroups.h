#pragma once
// "Add/Modify Default Groups": the agency's groups of one or more group types, added,
// renamed or deactivated on the dialog and saved together on OK. Member groups (branches,
// G/L branches, bank accounts, G/L accounts) get their members in a second dialog; a new
// member group is never kept without members. Names are stored trimmed and upper-cased,
// and a name is unique within its type, inactive groups included.

#include "controls/TFmBaseAddModifyCDSDlg.h"

#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TDMAppServerClient;
class TDMLocalGroup;
class TfmBranchGroupSelectionDlg;

class TfmAddModifyGroups : public TFmBaseAddModifyCDSDlg
{
    Q_OBJECT

public:
    // Connection: the session's connection (null: the process-wide one).
    explicit TfmAddModifyGroups(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TfmAddModifyGroups() override;

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QComboBox *ComboBoxGroupType = nullptr; // position i: group type i + 1
    QLineEdit *EditGroup = nullptr;
    QLineEdit *EditDescription = nullptr;
    QCheckBox *InactiveCheckBox = nullptr;
    QPushButton *MembersButton = nullptr;
    QCheckBox *CheckBoxActiveOnly = nullptr;

    std::unique_ptr<TDMLocalGroup> dmgroups;
    // G/L accounts that may be members ("number<TAB>name"), read on first use.
    QStringList GLAcctList;

    // Shows the member dialog and returns its result (tests answer it themselves).
    std::function<int(TfmBranchGroupSelectionDlg &Dialog)> ShowMemberDialog;

    // The first member group type and the last.
    static constexpr int FirstMemberGroupType = 10;
    static constexpr int LastMemberGroupType = 13;
    static bool IsMemberGroupType(int GroupType)
    {
        return GroupType >= FirstMemberGroupType && GroupType <= LastMemberGroupType;
    }
    // A name as it is stored: without leading and trailing blanks, upper-cased.
    static QString StoredName(const QString &Text);

    // Fixes the dialog on GroupType: its groups (types 5 and 6 with those of type 7),
    // the type combo showing it and disabled.
    void InitGroupType(int GroupType);
    // Value: the type part of the row filter; the active-only part is added while
    // "Only Display Active Groups" is checked.
    void SetGroupTypeFilter(const QString &Value);
    QString GroupTypeFilter() const { return fGroupTypeFilter; }
    // The member dialog of the selected group; its modal result.
    int EditGroupMembers();

    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    // Raises "Duplicate Group." when another group of the combo's type has the name the
    // edit will be stored as, hidden inactive groups included.
    void CheckAddUpdate(bool IsAdd) override;

public slots:
    void EditGroupChange();
    void AddButtonClick();
    void AddModifyListViewSelectItem();
    void AddModifyListViewDblClick();
    void MembersButtonClick();
    void CheckBoxActiveOnlyClick();

private:
    // The rows' filter alone, the list left as it is.
    void SetRowFilter(bool ActiveOnly);
    int SelectedGroupType();
    QString fGroupTypeFilter;
    bool m_glAcctListRead = false;
    qint64 m_newGroupNo = 0; // the temporary key of the row added last
};

// Opens "Add/Modify Default Groups" for GroupType; the chosen group's name, empty when
// cancelled. After OK the program-wide group lists are read again.
QString AddModifyDefaultGroup(int GroupType, QWidget *Owner);
