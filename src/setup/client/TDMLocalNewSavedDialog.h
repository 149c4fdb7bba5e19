#pragma once

#include "framework/client/TBatchRepFieldList.h"
#include "framework/client/TDMLocalBaseUpdateDataset.h"
#include "framework/client/TDMLocalSavedDialog.h"

#include <memory>

// Saved settings of one report dialog (per user or for all users), the newer
// module. LoadDialogs (or BuildDialogList) before LoadDialog, SaveDialog and
// DeleteDialog; every save and delete is applied at once. The rows written
// are those of the class routines of TDMLocalSavedDialog.
class TDMLocalNewSavedDialog : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalNewSavedDialog", "TdmServerNewSavedDialog")
public:
    explicit TDMLocalNewSavedDialog(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalNewSavedDialog() override;

    // The control rows of the current setting.
    TClientDataSet &ControlCDS() { return *m_controlCDS; }

    void RunQuery() override;
    // The settings of DialogId for UserName and for all users.
    void LoadDialogs(int DialogId, const QString &UserName);
    void SaveDialogs();
    // "<default>" first, then the titles, all-user settings before the user's.
    void BuildDialogList(int DialogId, const QString &UserName, QList<TSavedDialogListEntry> &DialogList);
    // DialogNo -1: the first default of DialogId that is the user's or all
    // users'. Found: DialogNo, UserName, DialogTitle and IsDefault are set and
    // FList holds the values; not found: FList is null, nothing else changes.
    void LoadDialog(int DialogId, qint64 &DialogNo, QString &UserName, QString &DialogTitle,
                    std::unique_ptr<TBatchRepFieldList> &FList, bool &IsDefault);
    // DialogNo < 0 stores a new setting and returns its number in DialogNo;
    // otherwise that setting takes the title, default mark and values. A new
    // default takes the mark from its owner's earlier default of the dialog
    // only (the user's, or the all-users one), never from another owner's.
    void SaveDialog(int DialogId, qint64 &DialogNo, const QString &UserName, const TBatchRepFieldList &FList,
                    const QString &DialogTitle, bool IsDefault);
    // Raises "Record Not Found, DialogNo=<n>" for a setting that is not loaded.
    void DeleteDialog(qint64 DialogNo);

    // Moves the main dataset to the setting found (see LoadDialog).
    bool FindDialog(qint64 DialogNo, int DialogId, const QString &UserName);

private:
    void BindControls();
    std::unique_ptr<TClientDataSet> m_controlCDS;
};
