#pragma once

#include "statements/ui/TfmBaseBalanceQuery.h"

#include <functional>
#include <memory>

class QCheckBox;
class TDMLocalVendorBalances;

// "Vendor Balance Report": what the agency owes vendors today or as of a
// day, by vendor (optionally aged, in summary or with the bookings) or by
// booking agent, as a report or a mail-merge file.
class TfmVendorBalanceQuery : public TfmBaseBalanceQuery
{
    Q_OBJECT

public:
    explicit TfmVendorBalanceQuery(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmVendorBalanceQuery() override;

    QCheckBox *cbForeign = nullptr;
    TVKProfileEdit *EditVendorName = nullptr;
    QToolButton *VendorButton = nullptr;
    QComboBox *EditVendorGroup = nullptr;

    // The vendor picker. Replaceable.
    static std::function<qint64(const QString &Name)> PickVendor;

    TDMLocalVendorBalances &VendorBalancesDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;

    QString Title();
    QString SubTitle();

public slots:
    void cbFormatChange();

protected:
    void FormCreate() override;
    qint64 PickProfile(const QString &Name) override { return PickVendor ? PickVendor(Name) : 0; }

private:
    std::unique_ptr<TDMLocalVendorBalances> m_dm;
};
