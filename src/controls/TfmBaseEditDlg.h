#pragma once
// The base of the dialogs that edit one record chosen on a query screen, or a new one:
// History, "<", ">", OK and Cancel, a "continue entering" box for several new records in
// a row, stepping through the query screen's result (also Ctrl+PageUp / Ctrl+PageDown),
// the screen's row refreshed after a save, and a question before changes are dropped.

#include "controls/TfmBaseKDVDlg.h"

class QCheckBox;
class QPushButton;
class TUserEditWatcher;
class TfmBaseRecQueryDlg;

class TfmBaseEditDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TfmBaseEditDlg(QWidget *Owner = nullptr, bool Modal = true);

    QPushButton *BtnHistory = nullptr;
    QPushButton *BtnPrev = nullptr;
    QPushButton *BtnNext = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;
    QCheckBox *CheckBoxContinue = nullptr;

    bool IsNew() const { return fIsNew; }
    bool Changed() { return GetChanged(); }
    // False also forgets what the user typed (the record as it now stands is kept).
    void SetChanged(bool Value);
    qint64 RecNo() const { return fRecNo; }
    void SetRecNo(qint64 Value) { fRecNo = Value; }
    TfmBaseRecQueryDlg *QueryFm() const { return fQueryFm; }
    void SetQueryFm(TfmBaseRecQueryDlg *Value) { fQueryFm = Value; }

    // Set from the global settings at login: new records join the query screen's list.
    static bool &QueryAutoAddNewItems();
    // Set by a descendant's SaveRecord when it wrote the record.
    static bool &EditRecordSaved();

    virtual bool GetQueryAutoAddNewItems() { return QueryAutoAddNewItems(); }
    virtual bool GetChanged();
    virtual void UpdateChanged() {}
    // Descendants load the record and call this; RecNo -1 starts a new record.
    virtual void LoadRecord(qint64 RecNo, qint64 CopyRecNo);
    // False keeps the dialog open.
    virtual bool SaveRecord(QObject *Sender);
    void NewRecord() { LoadRecord(-1, -1); }

    // The answer of "Are You Sure You Want To Cancel?" (tests put theirs).
    std::function<bool()> ConfirmCancel;
    // Whether the dialog may close now (the question when there are changes). What the
    // user typed, picked or ticked counts as a change, whatever the descendant computes.
    bool CanClose();

public slots:
    void BtnOKClick(QObject *Sender = nullptr);
    void BtnPrevClick();
    void BtnNextClick();
    void BtnCancelClick();

protected:
    void FormCreate() override;
    void FormShow() override;
    void keyPressEvent(QKeyEvent *E) override;
    void closeEvent(QCloseEvent *E) override;
    void reject() override;

private:
    bool fIsNew = false;
    bool fChanged = false;
    qint64 fRecNo = -1;
    TfmBaseRecQueryDlg *fQueryFm = nullptr;
    bool m_closingWithOK = false;
    bool m_closeConfirmed = false;
    TUserEditWatcher *m_edits = nullptr;
};
