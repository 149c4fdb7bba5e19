#pragma once
// The base of every business window: an entry in the main window's Window menu while it
// is open (a top-level window of its own), bringing the right window forward when one
// closes, closing all windows at once, and named saved settings of the dialog's
// controls, per user or for all users, one of which loads by default. The same saved
// values are the parameters of report batches (BatchId).

#include "controls/TfmBaseDlg.h"
#include "framework/client/TBatchRepFieldList.h"
#include "framework/client/TDMLocalSavedDialog.h"

#include <QPointer>

#include <memory>

class QAbstractButton;

class TfmBaseKDVDlg : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TfmBaseKDVDlg(QWidget *Owner = nullptr, bool Modal = true);
    ~TfmBaseKDVDlg() override;

    // The choices of the "Save Settings" dialog.
    enum TSaveChoice { scPerUser = 0, scGlobal = 1, scRemove = 2 };

    // -1: none chosen yet (or: save as new), 0: looked up and none exists, > 0: applied.
    qint64 DefaultDialogNo = -1;
    QString DefaultDialogUserName; // empty for a setting of all users
    QString DefaultDialogTitle;
    bool DialogIsDefault = false;
    int BatchId = -1;

    virtual void SetWindowCaption(const QString &Value);
    // The base applies the user's default settings when asked; descendants reset their
    // controls first.
    virtual void Reset(bool LoadDefaults);
    // The values of every enabled control that holds one, in component order. With
    // SkipLiteralDate a typed date is left out (a date expression "=..." is kept).
    virtual void GetControlValues(TBatchRepFieldList &FList, bool SkipLiteralDate);

    void SetControlValue(const QString &ControlName, const QString &TxtValue, qint64 NumValue) override;
    bool GetControlValue(QWidget *Control, QString &TxtValue, qint64 &NumValue, bool SkipLiteralDate) override;
    void AddWindow(bool FreeOnClose) override;
    void RemoveWindow() override;

    void UpdateWindow();
    void ActivateWindow();
    // Applies the list; entries that fail are tried again in a second pass (a value that
    // depends on another control), whose failures are raised.
    void SetControlValues(const TBatchRepFieldList &FList);
    void LoadFormDefaults(const QString &UserName);
    void SaveFormDefaults(const QString &UserName);
    // Raises "Error Message" when no setting is applied.
    void RemoveFormDefaults();
    // Asks through the "Save Settings" dialog, then ApplySaveChoice.
    void DoDefaultClick(bool ForceName);
    // What the "Save Settings" dialog's OK decides: overwrite the applied setting or
    // create a new one, and save or remove.
    void ApplySaveChoice(int Choice, const QString &Name, bool IsDefault, bool ForceName);
    void BuildDialogList(QList<TSavedDialogListEntry> &DialogList);
    bool LoadWindowSizeFromRegistry(const QString &FormName, QAbstractButton *ContinueCheckBox, bool OverridePos);
    bool SaveWindowSizeToRegistry(const QString &FormName, QAbstractButton *ContinueCheckBox);

    static QString FormatCurrency(qint64 Value);
    static void ActivateWindowByIndex(int i);
    // From the last window to the first: raises "Please Close All Windows Before Exiting"
    // for a modal one when AbortIfModal, else skips it; modeless ones are closed and freed.
    static void CloseAllWindows(bool AbortIfModal);

    // The saved-settings module, made on first use on the process-wide connection.
    TDMLocalSavedDialog &SavedDialogModule();

protected:
    void FormCreate() override;
    void FormActivate() override;

private:
    void BringWindowForward();
    std::unique_ptr<TDMLocalSavedDialog> fDMLocalSavedDialog;
    QPointer<QWidget> m_owner;
    bool m_removed = false;
};
