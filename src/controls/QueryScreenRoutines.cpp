#include "controls/QueryScreenRoutines.h"

#include "controls/TfmBaseRecQueryDlg.h"

void FinishQueryScreenOpening(TfmBaseRecQueryDlg *Dlg, const QVariantMap &Args, bool Modal, bool OnPage)
{
    Dlg->setWindowTitle(Dlg->windowTitle() + Args.value(QStringLiteral("TitleSuffix")).toString());
    if (Args.value(QStringLiteral("RunQuery")).toBool())
        Dlg->BtnQueryClick();
    if (Modal) {
        Dlg->exec();
        delete Dlg;
    } else if (!OnPage) {
        Dlg->show();
    }
}
