#pragma once

#include "controls/TfmBaseKDVDlg.h"

#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

// The user's default printers for reports, checks and labels, stored by name
// per user and as places in the system's printer list for this session.
class TPrinterDefDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TPrinterDefDlg(QWidget *Owner = nullptr);

    static const QString DefaultPrinterText; // "<Windows Default Printer>"
    // The system's printers in the system's order; tests fill their own.
    static std::function<QStringList()> PrinterNames;

    QComboBox *cbReportPtr = nullptr, *cbCheckPtr = nullptr, *cbLabelPtr = nullptr;
    QLabel *lbLabelPtr = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

    static void FillPrinterList(QComboBox *Combo);
    static void SelectStoredPrinter(QComboBox *Combo, const QString &ValueName);

public slots:
    void btnOkClick();

protected:
    void FormShow() override;
};
