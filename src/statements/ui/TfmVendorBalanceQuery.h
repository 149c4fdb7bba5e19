#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QToolButton;
class TDateEdit;
class TDMLocalVendorBalances;
class TQLXComboNumCDS;
class TVKComboCheckList;
class TVKProfileEdit;

// "Vendor Balance Report": what the agency owes vendors today or as of a
// day, by vendor (optionally aged, in summary or with the bookings) or by
// booking agent, as a report or a mail-merge file.
class TfmVendorBalanceQuery : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmVendorBalanceQuery(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmVendorBalanceQuery() override;

    TDateEdit *deAsOf = nullptr;
    QComboBox *cbFormat = nullptr, *cbAging = nullptr, *cbSortBy = nullptr, *ComboFormat = nullptr,
              *EditVendorGroup = nullptr;
    QCheckBox *cbForeign = nullptr;
    TVKComboCheckList *neBranch = nullptr;
    TVKProfileEdit *EditVendorName = nullptr;
    QToolButton *VendorButton = nullptr;
    TQLXComboNumCDS *ComboBoxBranchGroup = nullptr;

    // The vendor picker: the typed name in, the chosen profile number out
    // (0 when cancelled). Replaceable.
    static std::function<qint64(const QString &Name)> PickVendor;

    TDMLocalVendorBalances &VendorBalancesDM() const { return *m_dm; }
    bool DetailFormat() const;

    void Reset(bool LoadDefaults) override;
    bool Validate() override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 106; }

    QString Title();
    QString SubTitle();

public slots:
    void cbSortByChange();
    void cbFormatChange();
    void VendorButtonClick();

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalVendorBalances> m_dm;
};
