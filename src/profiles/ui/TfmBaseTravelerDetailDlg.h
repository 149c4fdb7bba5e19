#pragma once
// The base of the dialogs that edit one traveler's rows inside the profile's client
// datasets: the rows' save point is taken when the dialog opens, and Cancel returns to it.

#include "controls/TfmBaseKDVDlg.h"

class QPushButton;
class QVBoxLayout;
class TClientDataSet;

class TfmBaseTravelerDetailDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TfmBaseTravelerDetailDlg(QWidget *Owner = nullptr);

    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

    // True when anything was changed since the dialog opened.
    bool Modified() const;

protected:
    // The frame goes above the buttons.
    QVBoxLayout *Layout = nullptr;
    // The traveler's rows; the save point is taken here and again when the dialog shows.
    void BindRows(TClientDataSet &Rows);
    void FormShow() override;
    void done(int Result) override;

private:
    TClientDataSet *m_dataset = nullptr;
    int fSavePoint = 0;
};
