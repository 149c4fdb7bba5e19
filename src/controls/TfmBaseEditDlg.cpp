/*
 * Carries an edit dialog through loading, saving, stepping to a neighbouring record and closing.
 * LoadRecord sets the dialog up for a new or an existing record; OK, Prev and Next all save
 * through BtnOKClick, which then loads another record or closes. Cancel and the close box pass
 * through CanClose, which asks before changes are dropped. The query window in fQueryFm is
 * optional: with it come the refresh after a save and the stepping.
 */
#include "controls/TfmBaseEditDlg.h"

#include "controls/ControlErrors.h"
#include "controls/DialogKeys.h"
#include "controls/TUserEditWatcher.h"
#include "controls/TfmBaseRecQueryDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

TfmBaseEditDlg::TfmBaseEditDlg(QWidget *Owner, bool Modal) : TfmBaseKDVDlg(Owner, Modal)
{
    setObjectName(QStringLiteral("fmBaseEditDlg"));
    setWindowTitle(QStringLiteral("fmBaseEditDlg"));
    resize(598, 377);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    CheckBoxContinue = new QCheckBox(QStringLiteral("&Continue entering XXX"), this);
    CheckBoxContinue->setObjectName(QStringLiteral("CheckBoxContinue"));
    layout->addWidget(CheckBoxContinue);
    auto *row = new QHBoxLayout;
    auto button = [this](const char *Name, const char *Caption) {
        auto *b = new QPushButton(QString::fromLatin1(Caption), this);
        b->setObjectName(QString::fromLatin1(Name));
        return b;
    };
    BtnHistory = button("BtnHistory", "History");
    BtnPrev = button("BtnPrev", "<");
    BtnNext = button("BtnNext", ">");
    BtnOK = button("BtnOK", "OK");
    BtnOK->setDefault(true);
    BtnCancel = button("BtnCancel", "Cancel");
    DialogKeys::SetCancelButton(BtnCancel);
    row->addWidget(BtnHistory);
    row->addStretch();
    for (QPushButton *b : {BtnPrev, BtnNext, BtnOK, BtnCancel})
        row->addWidget(b);
    layout->addLayout(row);
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(BtnOK); });
    connect(BtnPrev, &QPushButton::clicked, this, &TfmBaseEditDlg::BtnPrevClick);
    connect(BtnNext, &QPushButton::clicked, this, &TfmBaseEditDlg::BtnNextClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TfmBaseEditDlg::BtnCancelClick);
    // Hidden until LoadRecord knows the kind of record: History, Prev and Next belong to an
    // existing one, the check box to a new one.
    BtnHistory->hide();
    BtnPrev->hide();
    BtnNext->hide();
    CheckBoxContinue->hide();
    CheckBoxContinue->setEnabled(false);
    m_edits = new TUserEditWatcher(this);
    // Held as a callable member, so the question can be replaced. CanClose takes an empty one as a
    // No.
    ConfirmCancel = [this] {
        return QMessageBox::warning(this, windowTitle(), QStringLiteral("Are You Sure You Want To Cancel?"),
                                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
}

bool &TfmBaseEditDlg::QueryAutoAddNewItems()
{
    static bool value = false;
    return value;
}

// One flag shared by all these dialogs, returned by reference so that callers can set it.
// BtnOKClick reads it to decide on a refresh.
bool &TfmBaseEditDlg::EditRecordSaved()
{
    static bool value = false;
    return value;
}

void TfmBaseEditDlg::FormCreate()
{
    TfmBaseKDVDlg::FormCreate();
}

void TfmBaseEditDlg::FormShow()
{
    TfmBaseKDVDlg::FormShow();
    // A dialog can be shown again, and an answer or an OK from the last showing must not let it
    // close unasked.
    m_closeConfirmed = false;
    m_closingWithOK = false;
    m_edits->Watch({CheckBoxContinue});
}

void TfmBaseEditDlg::SetChanged(bool Value)
{
    fChanged = Value;
    // The watcher must forget its edits too, or GetChanged would still answer true through
    // Edited().
    if (!Value)
        m_edits->Reset();
}

bool TfmBaseEditDlg::GetChanged()
{
    // Runs first so that any change it makes to fChanged counts in the answer.
    UpdateChanged();
    m_edits->Watch({CheckBoxContinue});
    return fChanged || m_edits->Edited();
}

void TfmBaseEditDlg::LoadRecord(qint64 RecNo, qint64 CopyRecNo)
{
    Q_UNUSED(CopyRecNo);
    fRecNo = RecNo;
    // What the user typed belonged to the record shown before.
    m_edits->Reset();
    m_edits->Watch({CheckBoxContinue});
    // -1 stands for a new record, which has no neighbours to step to.
    if (RecNo == -1) {
        fIsNew = true;
        CheckBoxContinue->show();
        CheckBoxContinue->setEnabled(true);
        return;
    }
    fIsNew = false;
    BtnHistory->show();
    if (fQueryFm) {
        BtnPrev->show();
        BtnNext->show();
        BtnPrev->setEnabled(!fQueryFm->AtBOF());
        BtnNext->setEnabled(!fQueryFm->AtEOF());
    }
    fChanged = false;
}

// A descendant's save reports false to stop BtnOKClick at once: no refresh, no step to another
// record, and the dialog stays open.
bool TfmBaseEditDlg::SaveRecord(QObject *Sender)
{
    Q_UNUSED(Sender);
    return true;
}

void TfmBaseEditDlg::BtnOKClick(QObject *Sender)
{
    ControlErrors::Run(this, [&] {
        if (!SaveRecord(Sender))
            return;
        if (fQueryFm) {
            // fIsNew and fRecNo still describe the record just saved, so the refresh has to come
            // before any LoadRecord below.
            if (fIsNew && GetQueryAutoAddNewItems())
                fQueryFm->RefreshRecord(fRecNo);
            else if (!fIsNew && EditRecordSaved())
                fQueryFm->RefreshRecord(-1);
            raise();
            // The flag is shared, so it is cleared after use; left set, it would cause a refresh
            // after a later save that didn't ask for one.
            EditRecordSaved() = false;
        }
        // Tested before the sender, so a visible tick wins over Prev and Next and starts a new
        // record.
        if (CheckBoxContinue->isVisible() && CheckBoxContinue->isChecked()) {
            setResult(0);
            LoadRecord(-1, -1);
        } else if (Sender == BtnNext && fQueryFm) {
            const qint64 next = fQueryFm->GetNextRecNo();
            // -1 means there is no next record: the button goes off and the dialog stays on the
            // saved one.
            if (next == -1) {
                BtnNext->setEnabled(false);
            } else {
                // CanClose lets an accepted result through without asking, so the result is
                // cleared before another record is shown.
                setResult(0);
                LoadRecord(next, -1);
                BtnPrev->setEnabled(!fQueryFm->AtBOF());
            }
        } else if (Sender == BtnPrev && fQueryFm) {
            const qint64 prev = fQueryFm->GetPrevRecNo();
            if (prev == -1) {
                BtnPrev->setEnabled(false);
            } else {
                setResult(0);
                LoadRecord(prev, -1);
                BtnNext->setEnabled(!fQueryFm->AtEOF());
            }
        } else {
            // Set before accept, so that a close event on the way out passes CanClose without a
            // question.
            m_closingWithOK = true;
            accept();
        }
    });
}

void TfmBaseEditDlg::BtnPrevClick()
{
    BtnOKClick(BtnPrev);
}

void TfmBaseEditDlg::BtnNextClick()
{
    BtnOKClick(BtnNext);
}

void TfmBaseEditDlg::BtnCancelClick()
{
    reject();
}

bool TfmBaseEditDlg::CanClose()
{
    // GetChanged stands last because it does work of its own through UpdateChanged; the flags
    // settle the matter without it. After a Yes at the close box, the reject that follows finds
    // m_closeConfirmed set and returns here.
    if (m_closeConfirmed || m_closingWithOK || result() == QDialog::Accepted || !GetChanged())
        return true;
    // Asked once: the close box's close goes on through reject.
    m_closeConfirmed = ConfirmCancel && ConfirmCancel();
    return m_closeConfirmed;
}

// Escape reaches this as well as the Cancel button, since QDialog turns that key into reject.
void TfmBaseEditDlg::reject()
{
    if (!CanClose())
        return;
    TfmBaseKDVDlg::reject();
}

void TfmBaseEditDlg::closeEvent(QCloseEvent *E)
{
    // Refused before the base handler runs, because that one goes on to FormClose and, for a
    // modeless dialog, to deleteLater.
    if (!CanClose()) {
        E->ignore();
        return;
    }
    TfmBaseKDVDlg::closeEvent(E);
}

void TfmBaseEditDlg::keyPressEvent(QKeyEvent *E)
{
    if (E->modifiers() == Qt::ControlModifier && (E->key() == Qt::Key_PageUp || E->key() == Qt::Key_PageDown)) {
        QPushButton *b = E->key() == Qt::Key_PageUp ? BtnPrev : BtnNext;
        // Visibility is tested too, because click() works on a hidden button as long as it is
        // enabled. The key is accepted either way and goes no further.
        if (b->isEnabled() && b->isVisible())
            b->click();
        E->accept();
        return;
    }
    TfmBaseKDVDlg::keyPressEvent(E);
}
