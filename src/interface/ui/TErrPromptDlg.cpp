/*
 * Asks the user one question in a modal box and turns the button pressed into a TErrPromptAnswer.
 * The constructor wires four buttons to Choose, which stores the answer and closes the box; View
 * Source instead runs a callback and leaves the box open. Ask fills the box, runs it and returns
 * what Choose stored.
 */
#include "interface/ui/TErrPromptDlg.h"

#include "interface/ui/NamedButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TErrPromptDlg::TErrPromptDlg(QWidget *Owner) : TfmBaseKDVDlg(Owner, true)
{
    setObjectName(QStringLiteral("ErrPromptDlg"));
    setWindowTitle(QStringLiteral("Option"));
    auto *layout = new QVBoxLayout(this);
    StaticText1 = new QLabel(this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setWordWrap(true);
    layout->addWidget(StaticText1);
    auto *row = new QHBoxLayout;
    auto button = [this, row](const char *Caption, const char *Name) { return AddNamedButton(this, row, Caption, Name); };
    BtnModify = button("&Modify", "BtnModify");
    BtnIgnore = button("&Ignore", "BtnIgnore");
    BtnIgnoreAll = button("Ign&ore All", "BtnIgnoreAll");
    BtnAbort = button("&Abort", "BtnAbort");
    BtnViewSource = button("&View Source", "BtnViewSource");
    BtnModify->setDefault(true);
    layout->addLayout(row);
    connect(BtnModify, &QPushButton::clicked, this, [this] { Choose(TIntfPrompter::epModify); });
    connect(BtnIgnore, &QPushButton::clicked, this, [this] { Choose(TIntfPrompter::epIgnore); });
    connect(BtnIgnoreAll, &QPushButton::clicked, this, [this] { Choose(TIntfPrompter::epIgnoreAll); });
    connect(BtnAbort, &QPushButton::clicked, this, [this] { Choose(TIntfPrompter::epAbort); });
    connect(BtnViewSource, &QPushButton::clicked, this, [this] {
        if (ViewSource && Source_RecNo > 0)
            ViewSource(Source_RecNo);
    });
    Created();
}

void TErrPromptDlg::Choose(TIntfPrompter::TErrPromptAnswer Value)
{
    Answer = Value;
    // Modify alone accepts; the other three answers reject, so exec's result can't tell them apart
    // and Ask reads Answer.
    if (Value == TIntfPrompter::epModify)
        accept();
    else
        reject();
}

TIntfPrompter::TErrPromptAnswer TErrPromptDlg::Ask(const QString &Msg, bool CanViewSource)
{
    StaticText1->setText(Msg);
    BtnViewSource->setEnabled(CanViewSource);
    // Closing without a button bypasses Choose, so without this reset a reused dialog would return
    // its previous answer.
    Answer = TIntfPrompter::epAbort;
    exec();
    return Answer;
}
