/*
 * Asks how several selected reports are to be e-mailed and keeps the answer in its public widgets,
 * where the caller reads it once the dialog has closed. The constructor sets up the first choice,
 * one message per report, and sends the clicks of both radio buttons to RadioButtonClick. That
 * method keeps the two buttons opposite and enables the controls that matter only for separate
 * messages. Ok and Cancel just end the dialog and reset nothing, so even cancelled changes are
 * still there when the same object is shown again.
 */
#include "reporting/preview/TfmEmailReportsDlg.h"

#include "controls/OkCancelRow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfmEmailReportsDlg::TfmEmailReportsDlg(QWidget *Owner) : QDialog(Owner)
{
    setWindowTitle(QStringLiteral("EMail Multiple Reports"));
    setFixedSize(358, 233);
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("You have selected multiple reports to be emailed.  Would you like to:"), this));
    RadioButtonSeparate = new QRadioButton(QStringLiteral("Send Each Report As a Separate Email"), this);
    RadioButtonSeparate->setObjectName(QStringLiteral("RadioButtonSeparate"));
    // Without auto-exclusion a click on the checked button unchecks it; RadioButtonClick runs
    // after that and checks it again, so one of the two stays chosen.
    RadioButtonSeparate->setAutoExclusive(false);
    RadioButtonSeparate->setChecked(true);
    v->addWidget(RadioButtonSeparate);
    CheckBoxPreview = new QCheckBox(QStringLiteral("Preview Each Email Before Sending"), this);
    CheckBoxPreview->setObjectName(QStringLiteral("CheckBoxPreview"));
    CheckBoxPreview->setChecked(true);
    v->addWidget(CheckBoxPreview);
    CheckBoxUseFax = new QCheckBox(QStringLiteral("Use Fax # If No Email Address Is Present"), this);
    CheckBoxUseFax->setObjectName(QStringLiteral("CheckBoxUseFax"));
    v->addWidget(CheckBoxUseFax);
    auto *subject = new QHBoxLayout;
    Label2 = new QLabel(QStringLiteral("Email Subject"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    EditSubject = new QLineEdit(this);
    EditSubject->setObjectName(QStringLiteral("EditSubject"));
    subject->addWidget(Label2);
    subject->addWidget(EditSubject);
    v->addLayout(subject);
    RadioButtonCombined = new QRadioButton(QStringLiteral("Send All Reports As Part Of A Single Email"), this);
    RadioButtonCombined->setObjectName(QStringLiteral("RadioButtonCombined"));
    RadioButtonCombined->setAutoExclusive(false);
    v->addWidget(RadioButtonCombined);
    const TOkCancelRow buttons = TOkCancelRow::Make(this, QStringLiteral("Ok"), QStringLiteral("OkButton"),
                                                    QStringLiteral("CancelButton"));
    v->addLayout(buttons.Row);
    connect(buttons.Ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(RadioButtonSeparate, &QRadioButton::clicked, this, [this] { RadioButtonClick(RadioButtonSeparate); });
    connect(RadioButtonCombined, &QRadioButton::clicked, this, [this] { RadioButtonClick(RadioButtonCombined); });
}

// Goes by which button was clicked, not by its checked state, which the click may just have
// toggled off. setChecked does not emit clicked, so the handler does not call itself.
void TfmEmailReportsDlg::RadioButtonClick(QRadioButton *Clicked)
{
    const bool separate = Clicked == RadioButtonSeparate;
    RadioButtonSeparate->setChecked(separate);
    RadioButtonCombined->setChecked(!separate);
    // Disabling keeps the contents: a typed subject and the ticks are back when the user returns
    // to separate messages.
    for (QWidget *w : std::initializer_list<QWidget *>{CheckBoxPreview, CheckBoxUseFax, Label2, EditSubject})
        w->setEnabled(separate);
}
