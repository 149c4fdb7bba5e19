/*
 * Shared steps of query screens: opening them, reading their criteria and wiring their edits. The
 * functions keep no state of their own; results go into the dialog, the parameters or the edit
 * passed in.
 */
#include "controls/QueryScreenRoutines.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TVKProfileEdit.h"
#include "controls/TfmBaseRecQueryDlg.h"
#include "platform/dataset/Params.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <exception>

void FinishQueryScreenOpening(TfmBaseRecQueryDlg *Dlg, const QVariantMap &Args, bool Modal, bool OnPage)
{
    Dlg->setWindowTitle(Dlg->windowTitle() + Args.value(QStringLiteral("TitleSuffix")).toString());
    // The query runs before the screen is shown, because exec returns only after a modal screen is
    // closed.
    if (Args.value(QStringLiteral("RunQuery")).toBool())
        Dlg->BtnQueryClick();
    if (Modal) {
        Dlg->exec();
        delete Dlg;
    } else if (!OnPage) {
        Dlg->show();
    }
}

qint64 TypedProfileNo(TVKProfileEdit *Edit)
{
    if (Edit->text().trimmed().isEmpty())
        return 0;
    qint64 no = 0;
    // A failed lookup counts as no match and ends as -1, distinct from the 0 of a blank edit, so a
    // mistyped name isn't taken for no criterion.
    try {
        no = Edit->ProfileNo();
    } catch (const std::exception &) {
        no = 0;
    }
    return no > 0 ? no : -1;
}

void ReadQueryDateRange(TfmBaseRecQueryDlg &Dlg, TDateEdit *From, TDateEdit *To, TParam &FromParam, TParam &ToParam)
{
    // Reset first, so a blank edit leaves a null date instead of the previous run's.
    Dlg.QueryRepFromDate = QDate();
    Dlg.QueryRepToDate = QDate();
    if (!From->text().trimmed().isEmpty()) {
        Dlg.QueryRepFromDate = From->Value();
        FromParam.SetValue(Dlg.QueryRepFromDate);
    }
    if (!To->text().trimmed().isEmpty()) {
        Dlg.QueryRepToDate = To->Value();
        ToParam.SetValue(Dlg.QueryRepToDate);
    }
}

void KeepUpperCase(QLineEdit *Edit)
{
    QObject::connect(Edit, &QLineEdit::textEdited, Edit, [Edit](const QString &Text) {
        if (Text == Text.toUpper())
            return;
        const int pos = Edit->cursorPosition();
        // setText does not emit textEdited, so this handler isn't entered again, but it moves the
        // cursor to the end, hence the restored position.
        Edit->setText(Text.toUpper());
        Edit->setCursorPosition(pos);
    });
}

void ConnectProfilePicker(QWidget *Owner, QAbstractButton *Button, TVKProfileEdit *Edit,
                          std::function<qint64(const QString &Name)> Pick)
{
    // With Owner as context the connection ends when Owner is destroyed.
    QObject::connect(Button, &QAbstractButton::clicked, Owner, [Owner, Edit, Pick] {
        ControlErrors::Run(Owner, [&] {
            const qint64 no = Pick(Edit->text());
            if (no > 0)
                Edit->SetProfileNo(no);
        });
    });
}
