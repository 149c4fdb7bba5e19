#pragma once
// The Prism hand-off: the period's air, car and hotel sales of the chosen
// clients and vendors written as the eight Prism files into a folder. The
// dialog stays open for another run.

#include "controls/TfmBaseKDVDlg.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDateEdit;
class TDMAppServerClient;
class TQLXComboBranch;
class TVKProfileEdit;

class TfmPrismExpDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    // Connection: the session the export runs on (null: the process-wide one).
    explicit TfmPrismExpDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TfmPrismExpDlg() override;

    TDateEdit *DateEdit1 = nullptr;
    TDateEdit *DateEdit2 = nullptr;
    TVKProfileEdit *EditClient = nullptr;
    QLabel *LabelClient = nullptr;
    QComboBox *ComboClientGroup = nullptr;
    QLabel *LabelClientGroup = nullptr;
    TVKProfileEdit *EditVendor = nullptr;
    QLabel *LabelVendor = nullptr;
    QComboBox *ComboVendorGroup = nullptr;
    QLabel *LabelVendorGroup = nullptr;
    TQLXComboBranch *QLXComboBranch1 = nullptr;
    QComboBox *UdidSel = nullptr;
    QLineEdit *UDIDVal = nullptr;
    QComboBox *UDIDAction = nullptr;
    QCheckBox *CheckBoxMaskCC = nullptr;
    QCheckBox *CheckBoxMaskPass = nullptr;
    QCheckBox *CheckBoxIncServiceFees = nullptr;
    QCheckBox *CheckBoxNoCommission = nullptr;
    QPushButton *ButtonSelectDirectory = nullptr;
    QLineEdit *DirSpec = nullptr;
    QPushButton *Ok = nullptr;
    QPushButton *Cancel = nullptr;

    // The closing message; tests record it instead.
    std::function<void(const QString &Text)> Inform;

    bool Validate() override;

public slots:
    // Runs the export; false when refused or failed (the message shown).
    bool OkClick();
    void ButtonSelectDirectoryClick();
    void EditClientValueChanged();
    void ComboClientGroupChange();
    void EditVendorValueChanged();
    void ComboVendorGroupChange();

protected:
    void FormCreate() override;

private:
    TDMAppServerClient *m_connection = nullptr;
};
