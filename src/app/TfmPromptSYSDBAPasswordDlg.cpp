/*
 * Runs a password prompt whose entry is locked until a check box is ticked. The box and the
 * password text together decide whether Ok can be pressed, and both change handlers apply that one
 * rule. The layout is settled on show, because callers fill the memo and may hide the box after
 * construction.
 */
#include "app/TfmPromptSYSDBAPasswordDlg.h"

#include "controls/OkCancelRow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmPromptSYSDBAPasswordDlg::TfmPromptSYSDBAPasswordDlg(QWidget *Owner)
    : TfmBaseKDVDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmPromptSYSDBAPasswordDlg"));
    setWindowTitle(QStringLiteral("Enter SYSDBA password"));
    auto *layout = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    layout->addWidget(Memo1);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    layout->addWidget(Label2);
    // The box sits in a panel of its own so that showEvent can take the whole row out of the
    // layout.
    m_checkPanel = new QWidget(this);
    auto *checkLayout = new QHBoxLayout(m_checkPanel);
    checkLayout->setContentsMargins(0, 0, 0, 0);
    CheckBox1 = new QCheckBox(m_checkPanel);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    checkLayout->addWidget(CheckBox1);
    layout->addWidget(m_checkPanel);
    auto *passwordRow = new QHBoxLayout;
    LabelPassword = new QLabel(QStringLiteral("SYSDBA password"), this);
    EditPassword = new QLineEdit(this);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);
    LabelPassword->setBuddy(EditPassword);
    passwordRow->addWidget(LabelPassword);
    passwordRow->addWidget(EditPassword, 1);
    layout->addLayout(passwordRow);
    const TOkCancelRow buttons = TOkCancelRow::Make(this, QStringLiteral("Ok"), QStringLiteral("BtnOk"));
    BtnOk = buttons.Ok;
    BtnCancel = buttons.Cancel;
    layout->addLayout(buttons.Row);
    // Matches the box's unticked start. The connection below is to clicked, which setChecked()
    // doesn't emit, so code that ticks the box must call CheckBox1Click() as well.
    LabelPassword->setEnabled(false);
    EditPassword->setEnabled(false);
    connect(CheckBox1, &QCheckBox::clicked, this, &TfmPromptSYSDBAPasswordDlg::CheckBox1Click);
    connect(EditPassword, &QLineEdit::textChanged, this, &TfmPromptSYSDBAPasswordDlg::EditPasswordChange);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Created();
}

QString TfmPromptSYSDBAPasswordDlg::Password() const
{
    // Unticking the box only disables the entry and keeps its text, so this can be non-empty with
    // the box off; read the box first.
    return EditPassword->text();
}

void TfmPromptSYSDBAPasswordDlg::CheckBox1Click()
{
    const bool on = CheckBox1->isChecked();
    LabelPassword->setEnabled(on);
    EditPassword->setEnabled(on);
    // Without the tick no password is needed. Ticked with an empty entry, Ok is off; typing "x"
    // turns it on; clearing the entry turns it off again.
    BtnOk->setEnabled(!on || !EditPassword->text().isEmpty());
}

void TfmPromptSYSDBAPasswordDlg::EditPasswordChange()
{
    // The same rule as in CheckBox1Click, with the entry's enabled state standing for the tick.
    BtnOk->setEnabled(!EditPassword->isEnabled() || !EditPassword->text().isEmpty());
}

void TfmPromptSYSDBAPasswordDlg::showEvent(QShowEvent *E)
{
    // isHidden() reads the box's own flag. isVisible() would also be false while the panel is
    // hidden, so a panel once hidden could never come back.
    m_checkPanel->setVisible(!CheckBox1->isHidden());
    // The memo as high as its lines.
    const int lines = qMax(1, Memo1->document()->lineCount());
    // 13 pixels a line, 13 spare, and the frame at top and bottom: 3 lines with a frame of 1 give
    // 39 + 13 + 2 = 54.
    Memo1->setFixedHeight(13 * lines + 13 + 2 * Memo1->frameWidth());
    // Must follow the two changes above, or the window would keep the size of the old content.
    adjustSize();
    TfmBaseKDVDlg::showEvent(E);
}
