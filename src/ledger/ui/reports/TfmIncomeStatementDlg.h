#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class TDateEdit;
class TdmLocalIncomeStmt;
class TQLXComboNumCDS;
class TVKComboCheckList;

// "Income Statement Report": up to four columns, each with its dates, kind
// (actual or budget) and G/L branches; summary or detail, the gross income
// by travel type, or a mail-merge file.
class TfmIncomeStatementDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    static constexpr int ColumnCount = 4;

    explicit TfmIncomeStatementDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmIncomeStatementDlg() override;

    std::array<TDateEdit *, ColumnCount> deFrom{}, deTo{};
    std::array<QComboBox *, ColumnCount> cbType{};
    std::array<TVKComboCheckList *, ColumnCount> neBranch{};
    std::array<TQLXComboNumCDS *, ColumnCount> BranchGroup{};
    QComboBox *cbPseudoPost = nullptr, *cbFormat = nullptr;
    QCheckBox *cbIncludePercent = nullptr;

    TdmLocalIncomeStmt &IncomeStmtDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }

    QString Title() const;
    // The branches of a column as its heading shows them.
    QString ColumnBranchText(int Column) const;

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TdmLocalIncomeStmt> m_dm;
};
