/*
 * Keeps a business window in the process-wide window list and loads, applies and saves the values
 * of its controls as named settings. On close the window leaves the list once, and
 * BringWindowForward picks the window to show next. For settings, GetControlValues and
 * SetControlValues turn controls into a field list and back, while the saved-dialog module stores
 * it under BatchId and a user name. DefaultDialogNo, its owner and its title are the shared state
 * that decides whether a save overwrites the applied setting or makes a new one.
 */
#include "controls/TfmBaseKDVDlg.h"

#include "controls/ControlErrors.h"
#include "controls/SessionFormRoutines.h"
#include "controls/TBaseQLXCombo.h"
#include "controls/TFmSaveDialogDlg.h"
#include "controls/TKDVWindowList.h"
#include "controls/TWindowPlacement.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TSessionValues.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

// The owner is kept apart from the Qt parent because a modeless window gives up its parent here,
// while BringWindowForward still needs the owner. The QPointer turns null if the owner is
// destroyed first.
TfmBaseKDVDlg::TfmBaseKDVDlg(QWidget *Owner, bool Modal) : TfmBaseDlg(Owner, Modal), m_owner(Owner)
{
    setObjectName(QStringLiteral("fmBaseKDVDlg"));
    // Every business window is a window of its own; a modeless one hangs on no other
    // window, so it can go behind the main window.
    if (Modal)
        setWindowFlags(windowFlags() | Qt::Window);
    else
        setParent(nullptr, Qt::Window);
    TWindowPlacement::Watch(this);
}

TfmBaseKDVDlg::~TfmBaseKDVDlg()
{
    RemoveWindow();
}

void TfmBaseKDVDlg::FormCreate()
{
    // BatchId and DefaultDialogNo start at -1 with the object: the creation step runs
    // when the window is first shown, after the caller set BatchId.
    TfmBaseDlg::FormCreate();
}

void TfmBaseKDVDlg::FormActivate()
{
    TfmBaseDlg::FormActivate();
    // A window that was not added to the list is not recorded as the active one.
    if (TKDVWindowList::Instance().IndexOf(this) >= 0)
        TKDVWindowList::Instance().SetActiveDialog(this);
}

TDMLocalSavedDialog &TfmBaseKDVDlg::SavedDialogModule()
{
    if (!fDMLocalSavedDialog)
        fDMLocalSavedDialog = TDMBaseLocalDatasnap::Create<TDMLocalSavedDialog>();
    return *fDMLocalSavedDialog;
}

void TfmBaseKDVDlg::AddWindow(bool FreeOnClose)
{
    TKDVWindowList::Instance().Add(this, FreeOnClose);
}

void TfmBaseKDVDlg::RemoveWindow()
{
    if (m_removed)
        return;
    // Set before the list is touched, so a window that was removed on closing does not bring
    // another one forward a second time from its destructor.
    m_removed = true;
    if (!TKDVWindowList::Instance().Remove(this))
        return;
    try {
        BringWindowForward();
    } catch (...) {
        // Bringing another window forward is a courtesy; it never stops the close.
    }
}

// The choice goes in steps: the recorded active window if it is not this one, then the owner, then
// the main window if no dialog is left, and last the dialog with the highest SeqNo. An owner that
// is itself a modeless TfmBaseDlg gets no preference and competes by SeqNo.
void TfmBaseKDVDlg::BringWindowForward()
{
    TKDVWindowList &list = TKDVWindowList::Instance();
    auto front = [&](QWidget *w) {
        w->raise();
        w->activateWindow();
    };
    if (QWidget *active = list.ActiveDialog(); active && active != this) {
        front(active);
        return;
    }
    auto *ownerDlg = qobject_cast<TfmBaseDlg *>(m_owner.data());
    if (m_owner && m_owner->isWindow() && (!ownerDlg || ownerDlg->IsModal())) {
        front(m_owner);
        list.SetActiveDialog(m_owner);
        return;
    }
    if (list.Count() == 0) {
        if (QWidget *main = list.MainWindow()) {
            front(main);
            list.SetActiveDialog(main);
        }
        return;
    }
    // The most recent dialog that is not minimized.
    TfmBaseKDVDlg *pick = nullptr;
    int best = -1;
    // With SeqNo 4, 7 and 5, where 7 is minimized, the dialog with 5 is picked. If every dialog is
    // minimized, nothing is brought forward.
    for (int i = 0; i < list.Count(); ++i) {
        TfmBaseKDVDlg *d = list.Entry(i).Dialog;
        if (d && !d->isMinimized() && list.Entry(i).SeqNo > best) {
            best = list.Entry(i).SeqNo;
            pick = d;
        }
    }
    if (pick) {
        front(pick);
        list.SetActiveDialog(pick);
    }
}

void TfmBaseKDVDlg::SetWindowCaption(const QString &Value)
{
    setWindowTitle(Value);
    UpdateWindow();
}

void TfmBaseKDVDlg::UpdateWindow()
{
    TKDVWindowList::Instance().UpdateCaption(this);
}

void TfmBaseKDVDlg::ActivateWindow()
{
    // Only the minimized bit is cleared, so a window that was maximized before comes back
    // maximized.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    if (isHidden())
        show();
    raise();
    activateWindow();
}

void TfmBaseKDVDlg::ActivateWindowByIndex(int i)
{
    TKDVWindowList &list = TKDVWindowList::Instance();
    if (i >= 0 && i < list.Count())
        if (TfmBaseKDVDlg *d = list.Entry(i).Dialog)
            d->ActivateWindow();
}

void TfmBaseKDVDlg::CloseAllWindows(bool AbortIfModal)
{
    TKDVWindowList &list = TKDVWindowList::Instance();
    for (int i = list.Count() - 1; i >= 0; --i) {
        // Closing one window can take several entries out of the list, so the index is checked
        // again against the present count.
        if (i >= list.Count())
            continue;
        // The entry is copied because the close may remove it from the list. The QPointer turns
        // null if the close already destroyed the window, and the delete below then does nothing.
        const TKDVWindowList::TEntry e = list.Entry(i);
        QPointer<TfmBaseKDVDlg> d = e.Dialog;
        if (!d)
            continue;
        if (d->IsModal()) {
            if (AbortIfModal)
                throw Exception(QStringLiteral("Please Close All Windows Before Exiting"));
            continue;
        }
        try {
            // A window asked about its changes whose user keeps them stays open, with
            // its work.
            if ((e.FreeOnClose || d->isVisible()) && !d->close())
                continue;
            delete d.data();
        } catch (...) {
            // One window that will not close does not keep the others open.
        }
    }
}

void TfmBaseKDVDlg::SetControlValue(const QString &ControlName, const QString &TxtValue, qint64 NumValue)
{
    QWidget *c = nullptr;
    if (FindEnabledControl(ControlName, c))
        if (auto *combo = qobject_cast<TBaseQLXCombo *>(c)) {
            combo->SetControlValue(TxtValue, NumValue);
            return;
        }
    TfmBaseDlg::SetControlValue(ControlName, TxtValue, NumValue);
}

bool TfmBaseKDVDlg::GetControlValue(QWidget *Control, QString &TxtValue, qint64 &NumValue, bool SkipLiteralDate)
{
    // A disabled control yields no value, so GetControlValues leaves it out of the saved setting.
    if (!Control || !Control->isEnabled())
        return false;
    if (auto *combo = qobject_cast<TBaseQLXCombo *>(Control)) {
        TxtValue.clear();
        NumValue = 0;
        combo->GetControlValue(TxtValue, NumValue);
        return true;
    }
    return TfmBaseDlg::GetControlValue(Control, TxtValue, NumValue, SkipLiteralDate);
}

void TfmBaseKDVDlg::GetControlValues(TBatchRepFieldList &FList, bool SkipLiteralDate)
{
    const QList<QWidget *> all = findChildren<QWidget *>();
    for (QWidget *w : all) {
        const QString name = w->objectName();
        // Parts of other controls (the edit inside a combo) are no controls of their own.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        QString text;
        qint64 number = 0;
        if (GetControlValue(w, text, number, SkipLiteralDate))
            FList.AddField(name, w->property("Tag").toInt(), number, text);
    }
}

// The second pass applies the whole list again, not just what failed. If A depends on B and is
// listed first, the first pass fails on A and sets B, and the second can set A. An exception in
// the second pass leaves the method at once, with the later fields not set again.
void TfmBaseKDVDlg::SetControlValues(const TBatchRepFieldList &FList)
{
    bool failed = false;
    for (const TBatchRepField &f : FList) {
        try {
            SetControlValue(f.FieldName, f.TxtVal, f.NumVal);
        } catch (const std::exception &) {
            failed = true;
        }
    }
    if (failed)
        for (const TBatchRepField &f : FList)
            SetControlValue(f.FieldName, f.TxtVal, f.NumVal);
}

void TfmBaseKDVDlg::LoadFormDefaults(const QString &UserName)
{
    // Zero means an earlier look-up found nothing, so further resets do not ask again until
    // something sets the number back to -1.
    if (DefaultDialogNo == 0)
        return;
    TDMLocalSavedDialog &dm = SavedDialogModule();
    dm.LoadDialogs(BatchId, UserName);
    std::unique_ptr<TBatchRepFieldList> list;
    QString owner = UserName;
    dm.LoadDialog(BatchId, DefaultDialogNo, owner, DefaultDialogTitle, list, DialogIsDefault);
    if (!list) {
        // Only the search for a default is marked as answered. A number above 0 that brought no
        // list stays as it is.
        if (DefaultDialogNo == -1)
            DefaultDialogNo = 0;
        return;
    }
    // A value that cannot be applied is shown to the user but not raised, so the setting still
    // counts as applied and its owner is recorded below.
    try {
        SetControlValues(*list);
    } catch (const std::exception &e) {
        ControlErrors::Show(this, e);
    }
    DefaultDialogUserName = owner;
}

void TfmBaseKDVDlg::Reset(bool LoadDefaults)
{
    if (LoadDefaults)
        LoadFormDefaults(TSessionValues::Current().LoginName);
}

void TfmBaseKDVDlg::SaveFormDefaults(const QString &UserName)
{
    TBatchRepFieldList list;
    GetControlValues(list, true);
    // A setting of another owner is not overwritten. If number 12 belongs to all users (empty
    // owner) and a user saves, the names differ and the save goes in as new.
    if (DefaultDialogNo != -1 && UserName.compare(DefaultDialogUserName, Qt::CaseInsensitive) != 0)
        DefaultDialogNo = -1;
    TDMLocalSavedDialog &dm = SavedDialogModule();
    dm.LoadDialogs(BatchId, UserName);
    dm.SaveDialog(BatchId, DefaultDialogNo, UserName, list, DefaultDialogTitle, DialogIsDefault);
}

void TfmBaseKDVDlg::RemoveFormDefaults()
{
    if (DefaultDialogNo <= 0)
        throw Exception(QStringLiteral("Error Message"));
    TDMLocalSavedDialog &dm = SavedDialogModule();
    dm.LoadDialogs(BatchId, TSessionValues::Current().LoginName);
    dm.DeleteDialog(DefaultDialogNo);
    // With -1 the reset looks for the user's default again; the deleted number would point to
    // nothing.
    DefaultDialogNo = -1;
    Reset(true);
}

void TfmBaseKDVDlg::BuildDialogList(QList<TSavedDialogListEntry> &DialogList)
{
    SavedDialogModule().BuildDialogList(BatchId, TSessionValues::Current().LoginName, DialogList);
}

void TfmBaseKDVDlg::DoDefaultClick(bool ForceName)
{
    TFmSaveDialogDlg dlg(this);
    dlg.AllowRemove = DefaultDialogNo > 0;
    dlg.SetChoice(DefaultDialogUserName.isEmpty() ? scGlobal : scPerUser);
    dlg.EditSettingsName->setText(DefaultDialogTitle);
    dlg.SetNameEnabled(ForceName);
    dlg.CheckBoxDefault->setChecked(ForceName ? DialogIsDefault : true);
    if (dlg.exec() != QDialog::Accepted)
        return;
    ApplySaveChoice(dlg.Result, dlg.EditSettingsName->text(), dlg.CheckBoxDefault->isChecked(), ForceName);
}

// The applied setting is overwritten only with ForceName, an unchanged name and the same kind of
// owner. If the user's own number 12 is titled "Monthly", saving per user as "Monthly" keeps 12,
// while "Weekly" or a save for all users sets -1 and creates a new one.
void TfmBaseKDVDlg::ApplySaveChoice(int Choice, const QString &Name, bool IsDefault, bool ForceName)
{
    const QString login = TSessionValues::Current().LoginName;
    const bool sameName = Name == DefaultDialogTitle;
    if (DefaultDialogNo == 0) {
        DefaultDialogNo = -1;
    } else if (Choice == scPerUser) {
        if (!(ForceName && sameName && !DefaultDialogUserName.isEmpty() &&
              DefaultDialogUserName.compare(login, Qt::CaseInsensitive) == 0))
            DefaultDialogNo = -1;
    } else if (Choice == scGlobal) {
        if (!(ForceName && sameName && DefaultDialogUserName.isEmpty()))
            DefaultDialogNo = -1;
    }
    // SaveFormDefaults reads the title and the default mark from these members, so they must be
    // set before it runs.
    DefaultDialogTitle = Name;
    DialogIsDefault = IsDefault;
    if (Choice == scPerUser) {
        DefaultDialogUserName = login.toUpper();
        SaveFormDefaults(login);
    } else if (Choice == scGlobal) {
        SaveFormDefaults(QString());
        DefaultDialogUserName.clear();
    } else {
        RemoveFormDefaults();
    }
}

bool TfmBaseKDVDlg::LoadWindowSizeFromRegistry(const QString &FormName, QAbstractButton *ContinueCheckBox,
                                               bool OverridePos)
{
    return SessionFormRoutines::LoadFormPosition(FormName, this, ContinueCheckBox, OverridePos);
}

bool TfmBaseKDVDlg::SaveWindowSizeToRegistry(const QString &FormName, QAbstractButton *ContinueCheckBox)
{
    return SessionFormRoutines::SaveFormPosition(FormName, this, ContinueCheckBox);
}

QString TfmBaseKDVDlg::FormatCurrency(qint64 Value)
{
    return SessionRoutines::FormatAmount(Value);
}
