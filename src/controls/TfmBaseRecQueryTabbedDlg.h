#pragma once
// The query screen whose criteria fill two tabs: "General" for the usual ones and
// "Advanced" for the rest (invoices, payments, profiles).

#include "controls/TfmBaseRecQueryDlg.h"

class QTabWidget;

class TfmBaseRecQueryTabbedDlg : public TfmBaseRecQueryDlg
{
    Q_OBJECT

public:
    explicit TfmBaseRecQueryTabbedDlg(QWidget *Owner = nullptr, bool Modal = false);

    QTabWidget *PageControlCriteria = nullptr;
    QFrame *PanelGeneral = nullptr;
    QFrame *PanelAdvanced = nullptr;
};
