#pragma once
// Spoiled ticket stock recorded as one sale voided from the start, with a
// voided booking submitted to the settlement plan per ticket.

#include "controls/TfmBaseDlg.h"

#include <functional>

class QCheckBox;
class QPushButton;
class QLineEdit;
class QTableWidget;
class TDateEdit;
class TDMAppServerClient;
class TNumEdit;
class TQLXComboARCNo;
class TQLXComboBranch;

class TSpoiledForm : public TfmBaseDlg
{
    Q_OBJECT

public:
    // Connection null: the process's.
    explicit TSpoiledForm(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);

    TNumEdit *EditInvoiceNumber = nullptr;
    TQLXComboBranch *EditBranch = nullptr;
    TDateEdit *EditIssueDate = nullptr;
    TQLXComboARCNo *EditARCNo = nullptr;
    QLineEdit *EditStartTicketNo = nullptr;
    QPushButton *BtnAdd = nullptr;
    QPushButton *BtnUpdate = nullptr;
    QTableWidget *StringGrid1 = nullptr;
    QPushButton *BtnAgentDelete = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;
    QPushButton *BtnHelp = nullptr;

    // The invoice number or issue date was edited.
    bool Change = false;

    // Message boxes; tests put recorders in their place.
    std::function<void(const QString &)> ShowInformation;
    std::function<bool(const QString &)> AskYesNo;

    // The listed ticket numbers, empty rows left out.
    QStringList Tickets() const;
    void SaveSpoiledTickets();

public slots:
    void BtnAddClick();
    void BtnUpdateClick();
    void BtnAgentDeleteClick();
    void BtnOKClick();
    void BtnCancelClick();

protected:
    void FormCreate() override;

private:
    void AddOrUpdateTicket(bool Add);
    void ClearEntries();
    TDMAppServerClient *m_connection;
};
