#pragma once

#include "controls/TfmBaseDlg.h"

#include <QPair>
#include <QStringList>

class QLabel;
class QPushButton;
class QTableWidget;
class TDMLocalAppMethods;
class TfrmSplash;
struct TSessionVariables;

// Facts about the running installation and the session, for support; Copy
// puts them on the clipboard.
class TfmAboutBoxDlg : public TfmBaseDlg
{
    Q_OBJECT

public:
    TfmAboutBoxDlg(QWidget *Owner, TDMLocalAppMethods &AppMethods, const TSessionVariables &Session);

    // "Name=Value" per row, in the order shown.
    QStringList Rows() const { return m_rows; }
    // The rows as the clipboard gets them: CR LF between.
    QString RowsText() const;

    TfrmSplash *frmSplash1 = nullptr;
    QTableWidget *ValueListEditor1 = nullptr;
    QLabel *LinkVesko = nullptr;
    QLabel *LinkPrivacy = nullptr;
    QPushButton *BtnClose = nullptr;
    QPushButton *BtnCopy = nullptr;

    // The settings holding the two link addresses (user scope).
    static QString LinksKey() { return QStringLiteral("\\SOFTWARE\\VESKO\\About"); }

public slots:
    void BtnCopyClick();

private:
    void GatherRows(TDMLocalAppMethods &AppMethods, const TSessionVariables &Session);
    QStringList m_rows;
};
