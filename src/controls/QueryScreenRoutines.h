#pragma once
// Opening a query screen for another screen's shell action.

#include <QVariantMap>

class TfmBaseRecQueryDlg;

// After the screen took its own arguments: "TitleSuffix" names what it lists,
// "RunQuery" runs it at once. A modal screen is waited for and deleted; one
// without a page to fill is shown as a window of its own.
void FinishQueryScreenOpening(TfmBaseRecQueryDlg *Dlg, const QVariantMap &Args, bool Modal, bool OnPage);
