#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class TDateEdit;
class TDMLocalARCBSPReport;
class TQLXComboARCNo;

// The settlement report of a settlement number and week.
class TfmARCRptDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmARCRptDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmARCRptDlg() override;

    TQLXComboARCNo *EditARCNo = nullptr;
    TDateEdit *EditDate1 = nullptr, *EditDate2 = nullptr;
    QLineEdit *EditAuth = nullptr, *UDIDVal = nullptr;
    QComboBox *ComboBoxItem = nullptr, *UdidSel = nullptr, *ComboBoxIncTickets = nullptr;
    QLabel *LabelItem = nullptr;

    TDMLocalARCBSPReport &ARCBSPReportDM() const { return *m_dm; }

    bool Validate() override;
    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    bool TestEmptyReport() override { return false; }
    int GetHelpContext() override { return 59; }
    // The authorization number printed: the typed one, else the from
    // date's year and the to date's month and day.
    QString AuthNo();
    // The plan's name, " Sales Report " and the picked number as printed.
    QString Title();
    // The settlement branch's name and, when both are given, its address
    // in place of the agency's.
    void SettlementBranch(qint64 Number, QString &Name, QString &Address, QString &CityStZip);

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalARCBSPReport> m_dm;
    QList<qint64> m_udidNos;
};
