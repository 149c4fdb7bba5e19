#pragma once

#include "controls/TfmBaseDlg.h"

#include <memory>

class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class TDMAppServerClient;
class TDMLocalInterfaceRecord;

// "View Record Locators": the stored reservation records of one locator (or
// one record) with the text of the chosen one.
class TfmRecLocDlg : public TfmBaseDlg
{
    Q_OBJECT

public:
    // Connection null: the process's.
    explicit TfmRecLocDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TfmRecLocDlg() override;

    QTreeWidget *ListView1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *BtnClose = nullptr;
    QPushButton *BtnPrint = nullptr;
    QPushButton *BtnCopy = nullptr;
    QPushButton *BtnSave = nullptr;

    // Lists the stored reservation records of Loc (Loc empty: record
    // Rec_No); false when there is none.
    bool LocatorSetting(const QString &Loc, qint64 Rec_No);

private:
    std::unique_ptr<TDMLocalInterfaceRecord> m_dm;
    QStringList m_texts;
    QString m_loc;
    qint64 m_recNo = -1;
};

// Shows the dialog modally; false, showing nothing, when no stored
// reservation record matches.
bool ShowRecordLocators(QWidget *Owner, const QString &Loc, qint64 Rec_No, TDMAppServerClient *Connection = nullptr);
