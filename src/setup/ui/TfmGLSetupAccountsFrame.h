#pragma once
// The base of the G/L setup's account frames (travel types, bank accounts): rows are only
// updated. An account typed by its number counts like one picked from the list; a change
// not yet put in its row with Update goes into that row when another row is chosen or the
// setup is saved, and an account that cannot be used keeps its row shown with the typed
// text and says why.

#include "controls/TfmBaseAddModifyCDSFrame.h"

#include <QList>

class TVKGLNoEdit;

class TfmGLSetupAccountsFrame : public TfmBaseAddModifyCDSFrame
{
    Q_OBJECT

public:
    explicit TfmGLSetupAccountsFrame(QWidget *Parent = nullptr);

    // Saves a change pending in the shown row into it (raises when an account cannot be used).
    void SavePending();
    bool Pending() const { return m_pending; }

    void UpdateFieldsFromGrid() final;
    void UpdateRecord() override;
    void CheckAddUpdate(bool IsAdd) override;
    void EnableButtons(bool AddBtn, bool UpdateBtn, bool DeleteBtn) override;

protected:
    // An account edit with its caption (for messages), watched for changes.
    TVKGLNoEdit *AddAccount(const QString &Caption, const char *Name);
    // The row's accounts into the edits.
    virtual void ShowRow(TClientDataSet &Row) = 0;

private:
    void Changed();
    void RedrawList();

    QList<QPair<TVKGLNoEdit *, QString>> m_accounts;
    int m_shownRecNo = 0;
    bool m_pending = false;
    bool m_loading = false;
    bool m_keepShown = false;
};
