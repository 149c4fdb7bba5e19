/*
 * Lists the check layouts and opens the layout editor to add or change one. The grid and the
 * editor share one data module, so the editor works on the same dataset the list shows. A new
 * layout lives in that dataset under a placeholder number while it is edited, and gets its real
 * number only after the editor is accepted.
 */
#include "payments/ui/TfmAddModifyCheckWriterSetupDlg.h"

#include "controls/TCDSListView.h"
#include "controls/TShellActions.h"
#include "payments/client/TdmLocalNewCheckWriter.h"
#include "payments/ui/TfmEditCheckWriterDlg.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QPushButton>

namespace
{
constexpr qint64 UnsavedLayoutNo = -1;
}

TfmAddModifyCheckWriterSetupDlg::TfmAddModifyCheckWriterSetupDlg(QWidget *Owner, TDMAppServerClient *Connection)
    : TFmBaseAddModifyCDSDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmAddModifyCheckWriterSetupDlg"));
    setWindowTitle(QStringLiteral("Add/Modify Check Designs"));
    UpdateButton->setText(QStringLiteral("&Modify"));
    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("Setup No"), QStringLiteral("CWNo"));
    columns.Add(QStringLiteral("Length"), QStringLiteral("CheckLength"));
    columns.Add(QStringLiteral("Width"), QStringLiteral("CheckWidth"));
    columns.Add(QStringLiteral("Description"), QStringLiteral("CWName"));
    m_dm = TDMBaseLocalDatasnap::Create<TdmLocalNewCheckWriter>(Connection);
    // Hands over a plain pointer; m_dm remains the owner, so it has to outlive the provider's use
    // of it.
    SetDMLocalDSProvider(m_dm.get());
    connect(AddModifyListView, &TCDSListView::DblClick, this, [this] {
        // Without a current row there is nothing to modify, so the double click is ignored.
        if (AddModifyListView->ItemIndex() >= 0)
            UpdateButtonClick();
    });
}

TfmAddModifyCheckWriterSetupDlg::~TfmAddModifyCheckWriterSetupDlg() = default;

// True means the layout was accepted. OnEditLayout, when set, takes the place of the editor window
// entirely.
bool TfmAddModifyCheckWriterSetupDlg::EditLayout(qint64 CheckWriterNo)
{
    if (OnEditLayout)
        return OnEditLayout(*m_dm, CheckWriterNo);
    TfmEditCheckWriterDlg editor(this, *m_dm, CheckWriterNo, Inches);
    return editor.exec() == QDialog::Accepted;
}

void TfmAddModifyCheckWriterSetupDlg::UpdateGridFromFields()
{
    TClientDataSet &ds = AddUpdateQuery();
    // Read before Cancel, which can drop a row being inserted and leave the dataset on another
    // one.
    const qint64 no = ds.FieldByName(QStringLiteral("CWNo"))->AsLargeInt();
    if (ds.State() == dsEdit || ds.State() == dsInsert)
        ds.Cancel();
    EditLayout(no);
}

void TfmAddModifyCheckWriterSetupDlg::AddRecord()
{
    CheckAddUpdate(true);
    TClientDataSet &layouts = *m_dm->MainQueryDataset();
    // The row is posted before editing so that the editor can find it by its placeholder number.
    layouts.Append();
    layouts.FieldByName(QStringLiteral("CWNo"))->SetAsLargeInt(UnsavedLayoutNo);
    layouts.Post();
    if (!EditLayout(UnsavedLayoutNo)) {
        // Cancel leaves no row behind.
        m_dm->SetCurrentCheckWriterNo(UnsavedLayoutNo);
        // Deletes only if the dataset really stands on the placeholder row; otherwise a saved
        // layout could be removed.
        if (!layouts.Eof() && layouts.FieldByName(QStringLiteral("CWNo"))->AsLargeInt() == UnsavedLayoutNo)
            layouts.Delete();
    } else {
        // Finds the row again, as the editor may have moved the dataset, then swaps -1 for a newly
        // drawn number.
        m_dm->SetCurrentCheckWriterNo(UnsavedLayoutNo);
        layouts.Edit();
        layouts.FieldByName(QStringLiteral("CWNo"))->SetAsLargeInt(m_dm->GetNewRecNo());
        layouts.Post();
        ++IndexNo;
    }
    // The list keeps its own row count, so it is told after either outcome.
    AddModifyListView->SetItemCount(AddUpdateQuery().RecordCount());
    AddModifyListView->viewport()->update();
}

void TfmAddModifyCheckWriterSetupDlg::UpdateRecord()
{
    if (AddModifyListView->ItemIndex() < 0)
        return;
    // The item index counts from 0 and records from 1, so item 2 is record 3.
    AddModifyListView->SetCurrentRecNo(AddModifyListView->ItemIndex() + 1);
    EditLayout(AddUpdateQuery().FieldByName(QStringLiteral("CWNo"))->AsLargeInt());
    AddModifyListView->viewport()->update();
}

// The setup menu's entry.
VESKO_REGISTER_SHELL_ACTION(TfmAddModifyCheckWriterSetupDlg, QStringLiteral("TfmAddModifyCheckWriterSetupDlg"),
                            [](QWidget *Owner, const QVariantMap &) {
                                TfmAddModifyCheckWriterSetupDlg dlg(Owner);
                                dlg.exec();
                            })
