#pragma once

#include "controls/TfmBaseDlg.h"

class QPushButton;
class QTreeWidget;
class TDMLocalBatchReport;

// Picks a stored report batch to load, or deletes one.
class TfmLoadBatchRepDlg : public TfmBaseDlg
{
    Q_OBJECT

public:
    TfmLoadBatchRepDlg(TDMLocalBatchReport *DM, QWidget *Owner = nullptr);

    QTreeWidget *ListView1 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;
    TDMLocalBatchReport *DMLocalBatchReport = nullptr; // not owned
    qint64 SelectedReport = 0;

    void BuildList();

public slots:
    void Button1Click();
    void Button2Click();

protected:
    void FormShow() override;
};
