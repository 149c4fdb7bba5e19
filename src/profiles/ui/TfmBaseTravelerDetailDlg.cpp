/*
 * Makes all edits in the dialog one step that can be undone as a whole: a derived dialog binds a
 * dataset owned elsewhere, and any result except Accepted rolls it back.
 */
#include "profiles/ui/TfmBaseTravelerDetailDlg.h"

#include "controls/OkCancelRow.h"
#include "platform/dataset/ClientDataSet.h"

#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

TfmBaseTravelerDetailDlg::TfmBaseTravelerDetailDlg(QWidget *Owner)
    : TfmBaseKDVDlg(Owner, true)
{
    resize(600, 420);
    Layout = new QVBoxLayout(this);
    const TOkCancelRow buttons = TOkCancelRow::Make(this, QStringLiteral("Ok"), QStringLiteral("BtnOk"));
    BtnOk = buttons.Ok;
    BtnCancel = buttons.Cancel;
    Layout->addLayout(buttons.Row);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmBaseTravelerDetailDlg::BindRows(TClientDataSet &Rows)
{
    // Only the address is kept, so the dataset must outlive the dialog. An inactive dataset is
    // bound too, but gets no save point yet.
    m_dataset = &Rows;
    if (Rows.Active())
        fSavePoint = Rows.SavePoint();
}

bool TfmBaseTravelerDetailDlg::Modified() const
{
    return m_dataset && m_dataset->Active() && m_dataset->SavePoint() != fSavePoint;
}

void TfmBaseTravelerDetailDlg::FormShow()
{
    // The save point is taken after the base has run, so Modified() starts out false even if rows
    // changed since binding.
    TfmBaseKDVDlg::FormShow();
    if (m_dataset && m_dataset->Active())
        fSavePoint = m_dataset->SavePoint();
}

void TfmBaseTravelerDetailDlg::done(int Result)
{
    // Cancel leaves the traveler's rows as they were when the dialog opened.
    if (Result != QDialog::Accepted && m_dataset && m_dataset->Active())
        m_dataset->SetSavePoint(fSavePoint);
    TfmBaseKDVDlg::done(Result);
}
