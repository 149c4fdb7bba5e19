/*
 * Keeps account edits in step with the rows of a list, so that moving to another row does not drop
 * what was typed. Changed marks an edit as pending, and m_shownRecNo remembers the row the fields
 * were loaded from. When the selection moves, UpdateFieldsFromGrid first writes a pending change
 * to that row and then loads the chosen one; SavePending does the write without a switch.
 */
#include "setup/ui/TfmGLSetupAccountsFrame.h"

#include "controls/SetupListCells.h"
#include "controls/TCDSListView.h"
#include "controls/TVKGLNoEdit.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "setup/ui/GLSetupAccountPairs.h"

#include <QPushButton>
#include <QRegularExpression>

TfmGLSetupAccountsFrame::TfmGLSetupAccountsFrame(QWidget *Parent) : TfmBaseAddModifyCDSFrame(Parent) {}

TVKGLNoEdit *TfmGLSetupAccountsFrame::AddAccount(const QString &Caption, const char *Name)
{
    auto *edit = new TVKGLNoEdit(Panel2);
    edit->setObjectName(QString::fromLatin1(Name));
    GLSetupAccountPairs::Configure(*edit);
    m_accounts.append({edit, Caption});
    // Both signals are needed: one reports a changed value, the other plain typing that has not
    // set an account yet.
    connect(edit, &TVKBaseComboEdit::OnValueChanged, this, &TfmGLSetupAccountsFrame::Changed);
    connect(edit, &QLineEdit::textEdited, this, &TfmGLSetupAccountsFrame::Changed);
    return edit;
}

void TfmGLSetupAccountsFrame::Changed()
{
    // Loading a row also changes the edits, and that must not count as user input.
    if (m_loading)
        return;
    m_pending = true;
    EnableButtons(false, true, false);
}

void TfmGLSetupAccountsFrame::EnableButtons(bool AddBtn, bool UpdateBtn, bool DeleteBtn)
{
    // While a change is pending, Update stays enabled whatever the caller asks for.
    TfmBaseAddModifyCDSFrame::EnableButtons(AddBtn, UpdateBtn || m_pending, DeleteBtn);
}

void TfmGLSetupAccountsFrame::CheckAddUpdate(bool IsAdd)
{
    TfmBaseAddModifyCDSFrame::CheckAddUpdate(IsAdd);
    // A number typed and not picked from the list is looked up as the list would.
    static const QRegularExpression number(QStringLiteral("^\\s*(\\d+)"));
    for (const auto &[edit, caption] : std::as_const(m_accounts)) {
        const QString typed = edit->text().trimmed();
        if (typed.isEmpty() || edit->GLNo() != 0)
            continue;
        const QRegularExpressionMatch m = number.match(typed);
        if (!m.hasMatch())
            throw Exception(QStringLiteral("%1: pick the account for \"%2\" from the list.").arg(caption, typed));
        try {
            // For "1200 Cash" the leading 1200 is looked up. A failure is raised again with the
            // account's caption, so the user sees which field is meant.
            edit->SetGLNo(m.captured(1).toLongLong());
        } catch (const Exception &e) {
            throw Exception(QStringLiteral("%1: %2 is not an active detail account (%3).")
                                .arg(caption, m.captured(1), e.Message()));
        }
    }
}

void TfmGLSetupAccountsFrame::UpdateRecord()
{
    TfmBaseAddModifyCDSFrame::UpdateRecord();
    // Reached only if the base update did not raise, so a failed update stays pending.
    m_pending = false;
    RedrawList();
}

void TfmGLSetupAccountsFrame::RedrawList()
{
    // The list keeps the texts of the rows it drew; enabling it again draws
    // them anew, with the accounts now mapped.
    if (!AddModifyListView->ControlsDisabled())
        AddModifyListView->EnableControls();
}

void TfmGLSetupAccountsFrame::SavePending()
{
    if (!m_pending || !Dataset() || m_shownRecNo <= 0)
        return;
    // The cursor may have moved on, so it goes back to the row the fields belong to.
    Dataset()->SetRecNo(m_shownRecNo);
    UpdateRecord();
}

void TfmGLSetupAccountsFrame::UpdateFieldsFromGrid()
{
    // Set while the selection is put back after a failure; a reload then would overwrite the typed
    // text.
    if (m_keepShown)
        return;
    TClientDataSet &ds = *Dataset();
    const int chosen = ds.RecNo();
    if (m_pending && m_shownRecNo > 0 && m_shownRecNo != chosen) {
        // The change goes into the row it was made in, not lost with the switch.
        try {
            // Checked before the cursor moves and the row enters edit, so a refused account leaves
            // the row unopened.
            CheckAddUpdate(false);
            ds.SetRecNo(m_shownRecNo);
            ds.Edit();
            SetupListCells::FillAndPost(ds, [this] { UpdateGridFromFields(); });
            ds.SetRecNo(chosen);
            RedrawList();
        } catch (...) {
            // Back to that row with what was typed, for the user to mend.
            m_keepShown = true;
            // Rows count from 0 and records from 1: record 4 is row 3.
            AddModifyListView->SelectRow(m_shownRecNo - 1);
            AddModifyListView->SetCurrentRecNo(m_shownRecNo);
            m_keepShown = false;
            throw;
        }
    }
    m_loading = true;
    try {
        ShowRow(ds);
    } catch (...) {
        // Reset on failure too, or Changed would ignore later typing.
        m_loading = false;
        throw;
    }
    m_loading = false;
    m_pending = false;
    m_shownRecNo = chosen;
}
