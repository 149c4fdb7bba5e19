#pragma once
// The ticket number of an interface booking whose number is missing or taken.

#include "controls/TfmBaseKDVDlg.h"

class QPushButton;
class TNumEdit;

class TSelTicketNo : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TSelTicketNo(QWidget *Owner = nullptr);

    TNumEdit *EditTicketNo = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;
};
