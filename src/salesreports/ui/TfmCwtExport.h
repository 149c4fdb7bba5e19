#pragma once
// The CWT export: one client group's period written as the CWT air file or
// hotel and car file. The dialog stays open for another run.

#include "controls/TfmBaseKDVDlg.h"

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class TDateEdit;
class TDMAppServerClient;
class TVKComboCheckList;

class TfmCwtExport : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TfmCwtExport(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TfmCwtExport() override;

    QComboBox *FileTypeCombo = nullptr;
    TDateEdit *FromDate = nullptr;
    TDateEdit *ToDate = nullptr;
    QComboBox *ClientGroupCombo = nullptr;
    TVKComboCheckList *BranchList = nullptr;
    QPushButton *Button2 = nullptr;
    QLineEdit *DirSpec = nullptr;
    QPushButton *Ok = nullptr;
    QPushButton *Cancel = nullptr;

    // The closing message; tests record it instead.
    std::function<void(const QString &Text)> Inform;

    bool Validate() override;

public slots:
    bool OkClick();
    void Button2Click();

protected:
    void FormShow() override;

private:
    TDMAppServerClient *m_connection = nullptr;
};
