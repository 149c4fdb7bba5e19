#pragma once

#include "framework/client/TBatchRepFieldList.h"
#include "framework/client/TDMBaseLocalDSEditProvider.h"

#include <QList>

#include <memory>

class TClientDataSet;

// One entry of a dialog's list of saved settings.
struct TSavedDialogListEntry
{
    QString Title;
    qint64 DialogNo = 0; // 0 for the "<default>" entry
};

// Saved settings of one report dialog (per user or for all users) and the
// class routines that write dialog and control rows, also for batches.
//
// LoadDialogs (or BuildDialogList) before LoadDialog, SaveDialog and
// DeleteDialog; every save and delete is applied at once.
class TDMLocalSavedDialog : public TDMBaseLocalDSEditProvider
{
    VESKO_CLIENT_DM("TDMLocalSavedDialog", "TdmServerSavedDialog")
public:
    explicit TDMLocalSavedDialog(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalSavedDialog() override;

    // The control rows of the current setting.
    TClientDataSet &ControlCDS() { return *m_controlCDS; }

    // The settings of DialogId for UserName and for all users.
    void LoadDialogs(int DialogId, const QString &UserName);
    void SaveDialogs();
    // "<default>" first, then the titles, all-user settings before the user's.
    void BuildDialogList(int DialogId, const QString &UserName, QList<TSavedDialogListEntry> &DialogList);
    // DialogNo -1: the default of the user or of all users. Found: DialogNo,
    // UserName (empty for all users), DialogTitle and IsDefault are set and
    // FList holds the values; not found: FList is null, nothing else changes.
    void LoadDialog(int DialogId, qint64 &DialogNo, QString &UserName, QString &DialogTitle,
                    std::unique_ptr<TBatchRepFieldList> &FList, bool &IsDefault);
    // DialogNo < 0 stores a new setting and returns its number in DialogNo;
    // otherwise that setting takes the title, default mark and values. A
    // setting marked default takes the mark from its owner's earlier default
    // of the dialog (and from no one else's).
    void SaveDialog(int DialogId, qint64 &DialogNo, const QString &UserName, const TBatchRepFieldList &FList,
                    const QString &DialogTitle, bool IsDefault);
    // Raises "Error Message" for a setting that is not loaded.
    void DeleteDialog(qint64 DialogNo);

    // Moves the main dataset to the setting (DialogNo not -1) or to the
    // default of DialogId: the user's own first, else the one for all users.
    bool LocateDialog(qint64 DialogNo, int DialogId, const QString &UserName);

    // Takes the default mark from Owner's earlier defaults of DialogId (an
    // empty Owner: all users'), except from the setting DialogNo.
    static void GiveUpOwnerDefault(TClientDataSet &DialogCDS, int DialogId, qint64 DialogNo, const QString &Owner);
    // "<default>" (number 0), then each setting's title, all-user settings first.
    static void FillDialogList(TClientDataSet &DialogCDS, QList<TSavedDialogListEntry> &DialogList);

    static void InsertDialog(TClientDataSet &DialogCDS, qint64 DialogNo, qint64 BatchNo, int DialogId, int IndexNo,
                             const QString &Title, const QString &Description, const QString &UserName, bool IsDefault);
    static void InsertControl(TClientDataSet &ControlCDS, qint64 DialogNo, const QString &ControlName, int ControlId,
                              const QString &TextValue, double NumericValue);
    static void UpdateControl(TClientDataSet &ControlCDS, qint64 DialogNo, const QString &ControlName, int ControlId,
                              const QString &TextValue, double NumericValue);
    // One entry per control row, in order; numbers rounded half to even.
    static std::unique_ptr<TBatchRepFieldList> LoadFieldList(TClientDataSet &ControlCDS);

private:
    void BindControls();
    std::unique_ptr<TClientDataSet> m_controlCDS;
};
