#pragma once
// "G/L Accounts Setup": the accounts the ledger posts to, by travel type, by
// bank account and the fourteen miscellaneous ones. Edits stay in the
// client datasets until Ok saves them all; Print prints them as edited.

#include "controls/TfmBaseKDVDlg.h"

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class TDMAppServerClient;
class TDMLocalGLSetup;
class TVKGLNoEdit;
class TfmGLSetupByBankFrame;
class TfmGLSetupByTTFrame;

class TfmGLSetupDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    static constexpr int MiscCount = 14;

    // Connection: the session's (null: the process-wide one).
    explicit TfmGLSetupDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TfmGLSetupDlg() override;

    QTabWidget *PageControl = nullptr;
    TfmGLSetupByTTFrame *GLSetupByTTFrame = nullptr;
    TfmGLSetupByBankFrame *GLSetupByBankFrame = nullptr;
    // By miscellaneous setup number 1 to 14; index 0 unused.
    std::array<TVKGLNoEdit *, MiscCount + 1> MiscEdits{};
    std::array<QLabel *, MiscCount + 1> MiscLabels{};
    QPushButton *Button1 = nullptr; // Ok
    QPushButton *Button2 = nullptr; // Cancel
    QPushButton *BtnPrint = nullptr;
    std::unique_ptr<TDMLocalGLSetup> DMGLSetup;

    // The generated printout shown (a modal PDF preview unless replaced).
    std::function<void(const QString &File, const QString &Title)> PreviewReport;

    // Which miscellaneous account a country version and branch setting show.
    static bool MiscShown(int SetupNumber, int CountryVersionNo, int AllowBranch);
    // The travel-type VAT accounts are kept in these country versions.
    static bool TravelTypeVATShown(int CountryVersionNo);

    void FormShow() override;
    // The "Others" tab into its dataset (not to the server).
    void SaveOthers();

public slots:
    void Button1Click();
    void BtnPrintClick();

private:
    int m_countryVersionNo = 1;
};
