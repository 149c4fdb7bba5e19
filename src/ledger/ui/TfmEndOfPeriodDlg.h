#pragma once

#include "controls/TfmBaseKDVDlg.h"

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class TDateEdit;
class TDMAppServerClient;
class TDMLocalEndOfPeriod;
class TfmJEDlg;

// Closes the books of a period: fixes the agency's end-of-period date, has
// the server generate the period's lines and opens the journal-entry dialog
// on the end-of-period (or pseudo) entry built from them. Stays open for the
// next period.
class TfmEndOfPeriodDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    // Connection: the session's (null: the process-wide one).
    explicit TfmEndOfPeriodDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr, bool Modal = false);

    QLabel *LabelFromDate = nullptr;
    TDateEdit *FromDate = nullptr;
    QLabel *LabelToDate = nullptr;
    TDateEdit *ToDate = nullptr;
    QCheckBox *PseudoCheckBox = nullptr;
    QPushButton *ButtonGenerateEOP = nullptr;
    QPushButton *ButtonCancel = nullptr;

    bool Validate() override;

    // Shows the generated entry and answers its result; tests replace it.
    std::function<int(TfmJEDlg &)> ShowJEDlg;
    std::function<void(const QString &Text)> Inform;
    // A Yes/No question; true: Yes.
    std::function<bool(const QString &Text)> Ask;

public slots:
    void PseudoCheckBoxClick();
    void ButtonGenerateEOPClick();
    void ButtonCancelClick();

protected:
    void FormCreate() override;

private:
    // The last closed period's date; invalid when none was closed.
    QDate EOPDate();
    void EnableFromDate();
    // Where the first period starts: the earliest document's date, else the month's first day.
    QDate FirstPeriodStart();
    // Documents before From in no closed period named; Yes moves From back to
    // the earliest of them. False: the user chose not to close the period.
    bool IncludeEarlierDocuments(TDMLocalEndOfPeriod &DM, QDate &From);

    TDMAppServerClient *m_connection = nullptr;
};
