#pragma once
// "Payment Import": a hotel-commission payment file read into a new
// reconciliation, its lines matched to the agency's bookings, corrected by
// hand, saved for later or finished as one vendor payment (with an invoice
// or voucher for any unapplied balance).

#include "controls/TfmBaseKDVDlg.h"

#include <QDate>
#include <QStringList>

#include <functional>
#include <memory>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TCDSListView;
class TClientDataSet;
class TDateEdit;
class TField;
class TDecimalEdit;
class TDMAppServerClient;
class TDMLocalPegasusNPCRec;
class TQLXComboBank;
class TVKProfileEdit;
class TVoucherFm;

class TFmPegasusNPCRecDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    // Connection: the session's (null: the process-wide one).
    explicit TFmPegasusNPCRecDlg(QWidget *Owner = nullptr, bool Modal = false,
                                 TDMAppServerClient *Connection = nullptr);
    ~TFmPegasusNPCRecDlg() override;

    TDMLocalPegasusNPCRec &DMPegasusNPCRec() { return *m_dm; }

    // Header.
    QLabel *LabelPaySource = nullptr;
    QComboBox *PaySourceComboBox = nullptr;
    QPushButton *Button2 = nullptr; // "Import Filename"
    QLineEdit *Edit1 = nullptr;     // the file name
    QPushButton *BtnImport = nullptr;
    TVKProfileEdit *VendorName = nullptr;
    TQLXComboBank *BankNo = nullptr;
    TDateEdit *PayDate = nullptr;
    QComboBox *PayMethod = nullptr;
    QLineEdit *CheckNo = nullptr;
    TDecimalEdit *NPCFeeEdit = nullptr;
    QLabel *LabelSavedRecs = nullptr;
    QComboBox *SavedRecsComboBox = nullptr;
    QPushButton *BtnLoadSavedRec = nullptr, *BtnDeleteSavedRec = nullptr;
    // The selected line: file side and booking side.
    QLineEdit *FileVendorName = nullptr, *FileCustName = nullptr, *FileConfirmNo = nullptr, *FileGross = nullptr,
              *FileCommAmt = nullptr, *FileGST = nullptr, *FileDates = nullptr, *FileNotes = nullptr;
    QLineEdit *BkgVendorName = nullptr, *BkgCustName = nullptr, *BkgConfirmNo = nullptr, *BkgGross = nullptr,
              *BkgCommAmt = nullptr, *BkgGST = nullptr, *BkgDates = nullptr, *BkgNotes = nullptr;
    QLabel *LabelGST = nullptr;
    // Totals.
    TDecimalEdit *EditGross = nullptr, *EditServFee = nullptr, *EditNet = nullptr, *EditApplied = nullptr,
                 *EditBalance = nullptr;
    TCDSListView *RecListView = nullptr;
    QGroupBox *RadioGroup1 = nullptr; // "Hide Items"
    QButtonGroup *HideItems = nullptr;
    QPushButton *BtnReconcile = nullptr, *Button3 = nullptr /* Unreconcile */, *Button4 = nullptr /* Delete */,
                *Button5 = nullptr /* Refresh */, *Button9 = nullptr /* Create Invoice */,
                *ButtonColumns = nullptr, *BtnSave = nullptr, *Button6 = nullptr /* Ok */,
                *Button7 = nullptr /* Cancel */;
    QToolButton *ButtonPrint = nullptr;
    QMenu *PrintMenu = nullptr;

    QStringList DescList, PayNoList;
    QStringList fTravelCategoryItemList;
    bool fPaymentReconSaved = false;
    // Cents.
    qint64 PayAmount = 0, HCCMemberFees = 0, HCCMediaFees = 0;

    // What the user answers; the standard dialogs when unset (tests answer).
    std::function<QString()> AskFileName;
    std::function<QString()> AskExportFileName;
    std::function<bool(const QString &Text)> AskYesNo;
    // Shows the voucher dialog; true on OK.
    std::function<bool(TVoucherFm &Dlg)> ShowVoucher;
    // The booking picked for a line by hand (0: none), given the passenger,
    // the confirmation number and the departure window.
    std::function<qint64(const QString &Passenger, const QString &ConfirmNo, const QDate &From, const QDate &To,
                         bool IncludeSupplier)>
        PickBooking;

    int PaySource() const;
    TClientDataSet *Lines();
    void UpdateTotals();
    // Imports the file of the edit for the chosen pay source; false when
    // nothing was imported (the failure shown).
    bool Import();
    void SaveAndRefresh(bool WithPasses);
    void SaveHeader();
    // Selects the list rows showing the lines of these numbers.
    void SelectLines(const QList<int> &IndexNos);
    // The selected lines' numbers in list order.
    QList<int> SelectedLines();
    void Print(int Kind);

public slots:
    void Button2Click();
    void BtnImportClick();
    void BtnReconcileClick();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void BtnSaveClick();
    void BtnLoadSavedRecClick();
    void BtnDeleteSavedRecClick();
    void Button9Click();
    void ButtonColumnsClick();
    void ButtonPrintClick();
    void RadioGroup1Change();
    void NPCFeeEditValueChanged();
    void PaySourceComboBoxChange();
    void Edit1Change();
    void SavedRecsComboBoxChange();
    void RecListViewSelectItem();

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void ReadSavedList();
    void EnableAfterImport();
    void ShowLine();
    void BindList();
    int SelectedIndexNo();
    // The field of the line IndexNo, the line made current.
    TField *LineField(int IndexNo, const char *Name);
    bool Finish();
    bool Run(const std::function<void()> &Action);
    QString ColumnsKey() const;
    QString CaptionBase;
    QString m_importFolder;
    std::unique_ptr<TDMLocalPegasusNPCRec> m_dm;
    TDMAppServerClient *m_connection = nullptr;
    bool m_shownOnce = false;
};
