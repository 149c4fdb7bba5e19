/*
 * Lays out the two criteria tabs inside PanelCriteria, which the base constructor must have
 * created before this body runs. A descendant places its controls on PanelGeneral or
 * PanelAdvanced.
 */
#include "controls/TfmBaseRecQueryTabbedDlg.h"

#include <QFrame>
#include <QTabWidget>
#include <QVBoxLayout>

TfmBaseRecQueryTabbedDlg::TfmBaseRecQueryTabbedDlg(QWidget *Owner, bool Modal) : TfmBaseRecQueryDlg(Owner, Modal)
{
    // The base's GetRegistryKeyName returns the object name, so a descendant that sets its own
    // name gets its own key.
    setObjectName(QStringLiteral("fmBaseRecQueryTabbedDlg"));
    auto *criteria = new QVBoxLayout(PanelCriteria);
    criteria->setContentsMargins(0, 0, 0, 0);
    PageControlCriteria = new QTabWidget(PanelCriteria);
    PageControlCriteria->setObjectName(QStringLiteral("PageControlCriteria"));
    PanelGeneral = new QFrame(PageControlCriteria);
    PanelGeneral->setObjectName(QStringLiteral("PanelGeneral"));
    PanelAdvanced = new QFrame(PageControlCriteria);
    PanelAdvanced->setObjectName(QStringLiteral("PanelAdvanced"));
    PageControlCriteria->addTab(PanelGeneral, QStringLiteral("&General"));
    PageControlCriteria->addTab(PanelAdvanced, QStringLiteral("&Advanced"));
    criteria->addWidget(PageControlCriteria);
}
