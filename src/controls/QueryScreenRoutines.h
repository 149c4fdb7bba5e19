#pragma once
// Opening a query screen for another screen's shell action.

#include <QVariantMap>

#include <functional>

class QAbstractButton;
class QLineEdit;
class QWidget;
class TDateEdit;
class TParam;
class TfmBaseRecQueryDlg;
class TVKProfileEdit;

// After the screen took its own arguments: "TitleSuffix" names what it lists,
// "RunQuery" runs it at once. A modal screen is waited for and deleted; one
// without a page to fill is shown as a window of its own.
void FinishQueryScreenOpening(TfmBaseRecQueryDlg *Dlg, const QVariantMap &Args, bool Modal, bool OnPage);

// The profile a name criterion stands for: 0 when the edit is blank, -1 when
// the typed name matches no profile.
qint64 TypedProfileNo(TVKProfileEdit *Edit);

// A From/To pair of date edits read into the screen's report dates and the
// two parameters; a blank edit sets neither.
void ReadQueryDateRange(TfmBaseRecQueryDlg &Dlg, TDateEdit *From, TDateEdit *To, TParam &FromParam, TParam &ToParam);

// Keeps what is typed into the edit upper case, the cursor where it was.
void KeepUpperCase(QLineEdit *Edit);

// A picker button beside a profile edit: Pick gets the typed name and gives
// the chosen profile, which fills the edit; 0 (cancelled) leaves the edit as
// typed. A failing picker is shown on Owner.
void ConnectProfilePicker(QWidget *Owner, QAbstractButton *Button, TVKProfileEdit *Edit,
                          std::function<qint64(const QString &Name)> Pick);
