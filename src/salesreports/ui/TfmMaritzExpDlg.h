#pragma once
// The Maritz hand-off: one client's period written as the twelve Maritz
// files into a folder. The export module lives as long as the dialog.

#include "controls/TfmBaseKDVDlg.h"

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDateEdit;
class TDMAppServerClient;
class TDMLocalMaritzExport;
class TQLXComboBranch;
class TVKProfileEdit;

class TfmMaritzExpDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TfmMaritzExpDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TfmMaritzExpDlg() override;

    TDateEdit *DateEdit1 = nullptr;
    TDateEdit *DateEdit2 = nullptr;
    TVKProfileEdit *EditClient = nullptr;
    QLabel *LabelClient = nullptr;
    QComboBox *ComboGroup = nullptr;
    QLabel *LabelGroup = nullptr;
    TQLXComboBranch *QLXComboBranch1 = nullptr;
    QPushButton *Button2 = nullptr;
    QLineEdit *DirSpec = nullptr;
    QPushButton *Ok = nullptr;
    QPushButton *Cancel = nullptr;

    std::unique_ptr<TDMLocalMaritzExport> MaritzExportDM;

    // The closing message; tests record it instead.
    std::function<void(const QString &Text)> Inform;

    bool Validate() override;

public slots:
    bool OkClick();
    void Button2Click();
    void EditClientValueChanged();
    void ComboGroupChange();

protected:
    void FormCreate() override;

private:
    TDMAppServerClient *m_connection = nullptr;
};
