#pragma once
// The question before an invoice is voided, with whether the voided invoice
// is kept as a record.

#include "controls/TfmBaseDlg.h"

class QCheckBox;
class QLabel;
class QPushButton;
class TDMAppServerClient;

class TfmVoidInvDlg : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TfmVoidInvDlg(QWidget *Owner = nullptr);

    QLabel *LabelText = nullptr;
    QCheckBox *CheckBoxTrackVoid = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;
};

// "Void First Second ?": true after "Ok". TrackVoid 2 opens with the box
// unchecked; afterwards it is 1 when checked, else 2.
bool AskVoidInvoice(qint64 InvoiceNo, const QString &First, const QString &Second, int &TrackVoid);

// Checks that the invoice may be voided (the server's refusal is raised as
// it is), asks unless TrackVoid is above 0, and voids. Cancel returns quietly.
// Connection null: the process's.
void ConfirmAndVoidInvoice(qint64 InvoiceNo, const QString &Text, int TrackVoid,
                           TDMAppServerClient *Connection = nullptr);
