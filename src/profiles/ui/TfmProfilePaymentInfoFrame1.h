#pragma once
// The payment accounts page of the profile window (credit cards and bank accounts) and the
// frame of the traveler payment dialog. Numbers are shown masked as stored; the full number
// is asked of the server, one card at a time, only by a user with the right, and is never
// written to a log. A masked number cannot be typed over.

#include "controls/TfmBaseAddModifyCDSFrame.h"

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class TDMLocalProfile;

class TfmProfilePaymentInfoFrame1 : public TfmBaseAddModifyCDSFrame
{
    Q_OBJECT

public:
    explicit TfmProfilePaymentInfoFrame1(QWidget *Parent = nullptr);
    ~TfmProfilePaymentInfoFrame1() override;

    qint64 ProfileNo = 0;
    TDMLocalProfile *ProfileDM = nullptr;
    bool NewButtonClicked = false;
    // The user's right to see full numbers (the host sets it from the session); the
    // server checks it again.
    bool EnableViewFullCCNo = false;

    QComboBox *ComboBoxAcctType = nullptr;   // "Credit Card", "Bank Account"
    QLineEdit *EditCC = nullptr;
    QLineEdit *EditExpDate = nullptr;
    QLineEdit *EditNameOnAcct = nullptr;
    QLineEdit *EditRoutingNo = nullptr;
    QLabel *LabelTravelerName = nullptr;
    QLineEdit *DisplayTravelerName = nullptr;
    QPushButton *NewButton = nullptr;
    QPushButton *EditTravelerPayInfoButton = nullptr;
    QMenu *PopupMenu = nullptr;
    QAction *CutItem = nullptr;
    QAction *CopyItem = nullptr;
    QAction *PasteItem = nullptr;
    QAction *DeleteItem = nullptr;
    QAction *SelectAllItem = nullptr;
    QAction *ShowFullNumberItem = nullptr;

    bool EditPassenger() const { return fEditPassenger; }
    void SetEditPassenger(bool Value);
    // The full number currently shown, if any.
    QString NumberDecrypt() const { return fNumberDecrypt; }

    // "Credit Card Number is not valid -- add anyway?"; true: OK.
    std::function<bool(const QString &Question)> ConfirmInvalidCard;
    std::function<void(qint64 PassengerNo)> OpenTravelerDialog;

    void Translate() override;
    void Initialize(TDMLocalProfile &DM);
    void Initialize(QObject *DM) override;
    void Reset() override;
    void ClearFields() override;
    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    void CheckAddUpdate(bool IsAdd) override;
    void EnableButtons(bool AddBtn, bool UpdateBtn, bool DeleteBtn) override;
    void AddRecord() override;
    // A traveler's copy at profile level is never changed or deleted here.
    void UpdateRecord() override;
    void DeleteRecord() override;

    // The pop-up menu's items enabled for the edit's state.
    void UpdatePopupMenu();
    // Shows the selected row's full number (server call); raises what the server refuses.
    void ShowFullNumber();
    // Leaving the number edit: an unchanged full number goes back to the masked text.
    void NumberEditExit();
    void EditTravelerPayInfo();

public slots:
    void NewButtonClick();
    void ShowFullNumberClick();
    void EditTravelerPayInfoButtonClick();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void NumberChanged();
    void FieldsChanged();
    bool SelectedRowEditable() const;
    QString DecryptSelected();
    // Sets the number edit's text as the program does: disabled meanwhile, so that no
    // handler takes it for typing.
    void SetNumberText(const QString &Text);

    bool fEditPassenger = false;
    QString fNumberDecrypt;
    // The selected row's number as stored (masked), and the edit's text before the last change.
    QString m_storedNumber;
    QString m_lastNumberText;
    bool m_settingNumber = false;
    bool m_loading = false;
};
