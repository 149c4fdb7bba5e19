#pragma once
// "Select Report Header/Footers": the header/footer setups of the back-office program,
// added, modified, copied, deleted and made default in memory and saved together on Ok.
// The built-in setups (numbers 0 to 3) can be copied and made default, never changed.

#include "controls/TfmBaseKDVDlg.h"
#include "setup/client/TDMLocalHeaderFooter.h"

#include <QBuffer>

#include <memory>

class QPushButton;
class TCDSListView;
class TClientDataSet;
class TDMAppServerClient;
class TfmEditHeaderFooterDlg;

class TfmSelHeaderFooterDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    // Connection: the session's connection (null: the process-wide one).
    explicit TfmSelHeaderFooterDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TfmSelHeaderFooterDlg() override;

    static constexpr int kAppType = 1;
    static bool IsBuiltIn(int HeaderFooterNo) { return HeaderFooterNo >= 0 && HeaderFooterNo <= 3; }

    std::unique_ptr<TDMLocalHeaderFooter> DMHeaderFooter;
    TClientDataSet *ClientDataset1 = nullptr;
    TCDSListView *CDSListView1 = nullptr;
    TfmEditHeaderFooterDlg *Form1 = nullptr; // used for every edit
    QPushButton *AddButton = nullptr;
    QPushButton *ModifyButton = nullptr;
    QPushButton *CopyButton = nullptr;
    QPushButton *DeleteButton = nullptr;
    QPushButton *DefaultButton = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;

    QBuffer Header, Footer, ReportHeader, ReportFooter;
    int SetupInd = 0;
    QString Desc;

    // The selected setup's number; -1 with none selected.
    int SelectedNo();

public slots:
    void EnableButtons();
    void AddClick();
    void ModifyClick();
    void CopyClick();
    void DeleteClick();
    void DefaultClick();
    void OkClick();

private:
    // Shows the editor; on OK stores its values in the current row, else takes the new
    // row back when Revert is set.
    void EditCurrent(bool Revert);
    void RefreshList(int SelectNo);
    // The layouts into the four streams, then into the editor with Desc and SetupInd.
    void ShowInEditor(const TDMLocalHeaderFooter::TLayoutStreams &Streams);
};
