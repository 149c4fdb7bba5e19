/*
 * Declares the dialog that gathers flight dates, places and client filters for a manifest. Its
 * widgets are public and null until the constructor builds them, and the data module arrives
 * later, in FormCreate. The query and the report then work on that one module.
 */
#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TDateEdit;
class TDMLocalDepartArriveManifest;
class TVKProfileEdit;

// The departure or arrival manifest of a range of flight dates.
class TfmDepartArrivalManifestDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmDepartArrivalManifestDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmDepartArrivalManifestDlg() override;

    QComboBox *cbType = nullptr, *cbFormat = nullptr, *edGroupName = nullptr, *edInvoiceGroup = nullptr,
              *cbUDID = nullptr, *cbPrintUDID = nullptr, *outputformat = nullptr;
    TDateEdit *edArrFromDate = nullptr, *edArrToDate = nullptr, *edIssFromDate = nullptr, *edIssToDate = nullptr;
    QLineEdit *edAirline = nullptr, *edCity = nullptr, *edFlightNo = nullptr, *edValue = nullptr;
    // These labels are kept as members because their captions change with the report type.
    QLabel *lbFromDate = nullptr, *lbAirline = nullptr, *lbCity = nullptr, *lbFlightNo = nullptr;
    TVKProfileEdit *edClientName = nullptr;
    QToolButton *btnClient = nullptr;
    QCheckBox *CheckBox1 = nullptr;

    // The profile picker; replaced by tests.
    static std::function<qint64(const QString &Name)> PickClient;

    // Needs m_dm to be set, which FormCreate does.
    TDMLocalDepartArriveManifest &ManifestDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 63; }

    // Plain methods are enough here, because they are connected by member pointer, which does not
    // need a slot declaration.
    void cbTypeChange();
    void btnClientClick();

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalDepartArriveManifest> m_dm;
};
