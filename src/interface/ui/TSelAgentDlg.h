#pragma once

#include "interface/ui/TSelProfileDlg.h"

// The agent of an interface record's agent line that matches no profile; a
// new agent takes the searched text as name and interface ID.
class TSelAgentDlg : public TSelProfileDlg
{
    Q_OBJECT

public:
    explicit TSelAgentDlg(QWidget *Owner = nullptr);

protected:
    void FillNewProfile(TProfileForm1 &Form, const QString &Text) override;
};
