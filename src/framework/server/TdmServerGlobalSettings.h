#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"

#include <optional>

// The agency's global settings: numbered name/value rows of Vesko_Settings,
// read by number everywhere and written by the settings dialogs. Rows are
// inserted and updated, never deleted through this module.
//
// Settings 47 and 48 hold the agency's card-data key and its check value:
// they are never read out through this module, and a change that touches
// them is refused. Every other change answers to the window that saves the
// setting (TGlobalSettingRights). A change of setting 29 (AllowBranch) is written to the
// change log and takes effect in the session at once.
class TdmServerGlobalSettings : public TdmServerBaseUpdateDataset
{
public:
    TdmServerGlobalSettings();
    ~TdmServerGlobalSettings() override;
    QString ClassName() const override { return QStringLiteral("TdmServerGlobalSettings"); }

    static constexpr int AllowBranchSetting = 29;
    static constexpr int AllAppTypesSetting = 46;
    static constexpr int CipherKeySetting = 47;
    static constexpr int CipherTestSetting = 48;
    static bool IsCipherKeySetting(int FieldNo) { return FieldNo == CipherKeySetting || FieldNo == CipherTestSetting; }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;
    TClientDataSet &InternalGetData(const TParams *Params, bool ForceQuery) override;
    void BeginApplyUpdates() override;
    void EndApplyUpdates() override;

private:
    void BeforeProcessRow(TClientDataSet &Delta);
    // Whether the agency has its default country code already.
    bool DefaultCodesSet();
    void AfterProcessRow(TClientDataSet &Delta, TUpdateKind Kind);

    // A new AllowBranch reaches the session once the save is committed.
    std::optional<int> m_pendingAllowBranch;
    std::optional<bool> m_defaultCodesSet;
};
