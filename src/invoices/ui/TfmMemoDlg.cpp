/*
 * Lets the user edit a copy of another window's plain text in a modal window and writes it back
 * only on acceptance. EditMemoText loads the copy first and sets the limit second; from then on
 * every text change runs the trimming slot.
 */
#include "invoices/ui/TfmMemoDlg.h"

#include "controls/OkCancelRow.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

TfmMemoDlg::TfmMemoDlg(QWidget *Owner) : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmMemoDlg"));
    resize(480, 320);
    auto *layout = new QVBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    layout->addWidget(Memo);
    TOkCancelRow row = TOkCancelRow::Make(this, QStringLiteral("Ok"));
    BtnOK = row.Ok;
    BtnCancel = row.Cancel;
    BtnCancel->setText(QStringLiteral("Cancel"));
    layout->addLayout(row.Row);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Memo, &QPlainTextEdit::textChanged, this, &TfmMemoDlg::CutToMaxLength);
}

void TfmMemoDlg::SetMaxLength(int Value)
{
    m_maxLength = Value;
    CutToMaxLength();
}

void TfmMemoDlg::CutToMaxLength()
{
    if (m_maxLength <= 0)
        return;
    const QString text = Memo->toPlainText();
    if (text.size() <= m_maxLength)
        return;
    // Without the blocker, setPlainText would emit textChanged and re-enter this slot. With a
    // limit of 5, "abcdefg" becomes "abcde"; the cursor, reset by setPlainText, then goes to the
    // end.
    const QSignalBlocker block(Memo);
    Memo->setPlainText(text.left(m_maxLength));
    Memo->moveCursor(QTextCursor::End);
}

void EditMemoText(const QString &Caption, QPlainTextEdit &Memo, int MaxLength)
{
    TfmMemoDlg dlg(Memo.window());
    dlg.setWindowTitle(Caption);
    dlg.Memo->setPlainText(Memo.toPlainText());
    // Text already over the limit is cut here, before the window shows.
    dlg.SetMaxLength(MaxLength);
    if (dlg.exec() == QDialog::Accepted)
        Memo.setPlainText(dlg.Memo->toPlainText());
}
