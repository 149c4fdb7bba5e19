#pragma once
// The Groups page of the profile window: the groups (marketing values) the profile belongs
// to, picked from the agency's groups of the profile's kind or typed; "a,b" adds two.

#include "controls/TfmBaseAddModifyCDSFrame.h"

#include <functional>

class QComboBox;
class TDMLocalProfile;

class TfmProfileMarketingInfoFrame1 : public TfmBaseAddModifyCDSFrame
{
    Q_OBJECT

public:
    explicit TfmProfileMarketingInfoFrame1(QWidget *Parent = nullptr);
    ~TfmProfileMarketingInfoFrame1() override;

    TDMLocalProfile *ProfileDM = nullptr;
    QString Profile_Type = QStringLiteral("I");

    QComboBox *ComboBoxGroup = nullptr;
    QPushButton *BtnGroup = nullptr;

    // "Add/Modify Default Groups" for a group type; the group last edited there, empty
    // when cancelled.
    std::function<QString(int GroupType)> EditDefaultGroups;

    // The agency's active groups of the profile's kind.
    void FillGroupList();

    // Binds ProfileDM's groups (ProfileDM is set first).
    void Initialize(QObject *DM) override;
    void ClearFields() override;
    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    // Raises "Duplicate Group." for a group already in the list (not the row edited).
    void CheckAddUpdate(bool IsAdd) override;
    void AddRecord() override;

public slots:
    void BtnGroupClick();

private:
    void TextChanged();
    bool m_loading = false;
};
