#pragma once
// The issue date of an interface record whose date falls in a closed period.

#include "controls/TfmBaseKDVDlg.h"

#include <functional>

class QPushButton;
class TDateEdit;

class TSelDateForm : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TSelDateForm(QWidget *Owner = nullptr);

    TDateEdit *EditIssueDate = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

    std::function<void(const QString &)> ShowInformation;

    // Closes with OK only with a date after the last closed period.
    void BtnOKClick();
};
