/*
 * Sets up the shared profile selection dialog for agents.
 */
#include "interface/ui/TSelAgentDlg.h"

#include "profiles/ui/TProfileForm1.h"

TSelAgentDlg::TSelAgentDlg(QWidget *Owner) : TSelProfileDlg(pkAgent, Owner)
{
    setObjectName(QStringLiteral("SelAgentDlg"));
    setWindowTitle(QStringLiteral("Select Agent ID"));
    Created();
}

void TSelAgentDlg::FillNewProfile(TProfileForm1 &Form, const QString &Text)
{
    // The arguments go by position: the text is first as name and fourteenth as interface ID, so
    // the blanks must stay.
    Form.SetDefaults(Text, QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                     QString(), QString(), QString(), QString(), Text, QString());
}
