#pragma once
// One operating payable: entered new, entered as a copy of another, or shown
// for viewing and correction. After a save it offers the payable's journal
// entry: a proposed one crediting Operating Payable and debiting the payee's
// accounts, or, for a payable that has one, that entry.

#include "controls/TfmBaseEditDlg.h"

#include <functional>
#include <memory>

class QComboBox;
class QPlainTextEdit;
class QLineEdit;
class TDMAppServerClient;
class TDMLocalPayable;
class TDMLocalProfile;
class TDateEdit;
class TDecimalEdit;
class TVKProfileEdit;
class TfmJEDlg;

class TfmPayableDlg : public TfmBaseEditDlg
{
    Q_OBJECT

public:
    // Connection null: the process-wide one.
    explicit TfmPayableDlg(QWidget *Owner = nullptr, bool Modal = false, TDMAppServerClient *Connection = nullptr);
    ~TfmPayableDlg() override;

    TDecimalEdit *EditAmount = nullptr;
    QComboBox *ComboBoxStatus = nullptr;
    TDateEdit *EditCreationDate = nullptr;
    TDateEdit *EditPayableDate = nullptr;
    QLineEdit *EditPayableCode = nullptr;
    QComboBox *ComboBoxPayableGroup = nullptr;
    QPushButton *NameButton = nullptr;
    TVKProfileEdit *EditProfileName = nullptr;
    QPlainTextEdit *MemoRemarks = nullptr;
    QLineEdit *EditInvoiceReference = nullptr;

    // The source payable's entry when copying; -1 otherwise.
    qint64 CopyJENo = -1;
    bool Show_JE = true;
    // The user's payment permission level (0 read only, 1 read/write,
    // 2 read/write/delete, 3 none, 4 create).
    int PaymentLevel = 3;

    TDMLocalPayable &DMPayable() { return *m_dmPayable; }

    // Questions, the entry dialog and the payee pickers; tests put their own.
    std::function<bool(const QString &Text)> AskYesNo;
    std::function<bool(const QString &Text)> AskOkCancel;
    std::function<int(TfmJEDlg &)> ShowEntry;
    std::function<qint64(const QString &Name)> PickPayee;
    std::function<qint64(const QString &Name)> CreatePayee;

    bool Validate() override;
    void LoadRecord(qint64 RecNo, qint64 CopyRecNo) override;
    bool SaveRecord(QObject *Sender) override;
    void LoadPayable(qint64 Payable_No, qint64 CopyPayable_No);

public slots:
    void NameButtonClick();
    void EditProfileNameCreateNew();
    void EditProfileNameDblClick();
    void BtnHistoryClick();
    void EditAmountValueChanged();

protected:
    void FormShow() override;

private:
    void InitNewPayable();
    void FillStatusList(bool WithPaid);
    void FillGroupList();
    bool RecurringSelected() const;
    qint64 PayeeNo();
    void ProposePayableJE(bool ShowJE);

    TDMAppServerClient *m_connection = nullptr;
    std::unique_ptr<TDMLocalPayable> m_dmPayable;
    std::unique_ptr<TDMLocalProfile> m_dmProfile;
};

// Entry points: a new payable (CopyRecNo -1) or a copy, modeless; always -1.
int NewPayable(qint64 CopyRecNo, TfmBaseRecQueryDlg *QueryFm, QWidget *Owner, TDMAppServerClient *Connection = nullptr);
// Payable RecNo; modal: the modal result, else 0.
int ShowPayable(qint64 RecNo, TfmBaseRecQueryDlg *QueryFm, bool ShowJE, QWidget *Owner, bool Modal = false,
                TDMAppServerClient *Connection = nullptr);
