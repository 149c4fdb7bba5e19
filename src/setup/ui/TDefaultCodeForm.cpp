/*
 * Runs the login dialog for the default country and area code. Execute builds it on the stack,
 * runs it through the given function or exec, and copies the two texts out only after an accepted
 * result. OK is refused while the country code is empty. Cancel, Escape and closing all lead to
 * reject, which asks first and then ends the program. The message box, the question and the exit
 * go through function members, so a caller can replace them after construction.
 */
#include "setup/ui/TDefaultCodeForm.h"

#include "controls/OkCancelRow.h"
#include "controls/TKDVWindowList.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TGlobalDefaults.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace
{
constexpr int MaxCodeLength = 5;
} // namespace

TDefaultCodeForm::TDefaultCodeForm(QWidget *Owner) : TfmBaseKDVDlg(Owner, true)
{
    setObjectName(QStringLiteral("DefaultCodeForm"));
    setWindowTitle(QStringLiteral("Default Setting"));
    // A dialog frame with the system menu only: no minimize, maximize or help.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    resize(360, 170);
    // The two captions alone do not say which codes are meant.
    auto *explanation = new QLabel(QStringLiteral("Telephone dialling codes of the agency: phone numbers typed without "
                                                  "a country or area code are completed with these."),
                                   this);
    explanation->setObjectName(QStringLiteral("LabelExplanation"));
    explanation->setWordWrap(true);
    Label2 = new QLabel(QStringLiteral("Default Country Code "), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    EditCountryCode = new QLineEdit(this);
    EditCountryCode->setObjectName(QStringLiteral("EditCountryCode"));
    EditCountryCode->setMaxLength(MaxCodeLength);
    Label1 = new QLabel(QStringLiteral("Default Area Code "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    EditAreaCode = new QLineEdit(this);
    EditAreaCode->setObjectName(QStringLiteral("EditAreaCode"));
    EditAreaCode->setMaxLength(MaxCodeLength);
    const TOkCancelRow buttons = TOkCancelRow::Make(this);
    BtnOK = buttons.Ok;
    BtnCancel = buttons.Cancel;

    auto *grid = new QGridLayout(this);
    grid->addWidget(explanation, 0, 0, 1, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(EditCountryCode, 1, 1);
    grid->addWidget(Label1, 2, 0);
    grid->addWidget(EditAreaCode, 2, 1);
    grid->addLayout(buttons.Row, 3, 0, 1, 2);
    connect(BtnOK, &QPushButton::clicked, this, &TDefaultCodeForm::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TDefaultCodeForm::BtnCancelClick);

    ShowInformation = [this](const QString &Message) {
        QMessageBox::information(this, windowTitle(), Message, QMessageBox::Ok);
    };
    ConfirmExit = [this](const QString &Question) {
        return QMessageBox::question(this, windowTitle(), Question, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    ExitProgram = [] {
        // Ends every running event loop; queued as well, for a login that runs before the
        // main loop has started.
        QCoreApplication::exit(0);
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    };
}

QString TDefaultCodeForm::ExitQuestion()
{
    // The name between percent signs is replaced by the translation manager.
    return Translate::TranslationManager().StrSubstitute(QStringLiteral("Exit %StrVeskoForWindows%?"));
}

// The codes are read when the dialog is shown, not when it is built, so they are those in force at
// that moment. The country code gets the focus as the one that must be filled.
void TDefaultCodeForm::FormShow()
{
    TfmBaseKDVDlg::FormShow();
    const TGlobalDefaults &d = TGlobalDefaults::Instance();
    EditAreaCode->setText(d.DefaultAreaCode);
    EditCountryCode->setText(d.DefaultCountryCode);
    EditCountryCode->setFocus(Qt::OtherFocusReason);
}

void TDefaultCodeForm::BtnOKClick()
{
    if (EditCountryCode->text().isEmpty()) {
        // Without accept the dialog stays open; 0 is the rejected result, and the focus goes back
        // to the empty field.
        setResult(0);
        ShowInformation(QStringLiteral("Country Code Is Missing."));
        EditCountryCode->setFocus(Qt::OtherFocusReason);
        return;
    }
    accept();
}

void TDefaultCodeForm::BtnCancelClick()
{
    // Goes through the override below, so Cancel asks the same question as Escape.
    reject();
}

// Escape, Cancel and the window's close button all come here.
void TDefaultCodeForm::reject()
{
    // A No leaves the dialog open: the base reject is not called, and Qt ignores a close request
    // while the dialog is still visible after reject.
    if (!ConfirmExit(ExitQuestion())) {
        setResult(0);
        return;
    }
    // The exit is requested before the dialog closes, so the event loops are already told to end
    // when Execute returns false to its caller.
    ExitProgram();
    TfmBaseKDVDlg::reject();
}

bool TDefaultCodeForm::Execute(QString &CountryCode, QString &AreaCode,
                               const std::function<int(QDialog &Dialog)> &ExecDialog)
{
    TDefaultCodeForm dlg(TKDVWindowList::Instance().MainWindow());
    if ((ExecDialog ? ExecDialog(dlg) : dlg.exec()) != QDialog::Accepted)
        return false;
    CountryCode = dlg.EditCountryCode->text();
    AreaCode = dlg.EditAreaCode->text();
    return true;
}
