/*
 * Shows the stored reservation records of one locator, or of one record number, with a list above
 * and the text of the selected entry below. LocatorSetting runs the query and fills the list and
 * m_texts in the same pass, so an entry's index in the list is also the index of its text. Copy
 * and Save take what the memo shows, while Print hands the search criterion to
 * TfmInterfaceRecList, which does its own query. ShowRecordLocators calls LocatorSetting before
 * exec, so the dialog opens only when there is something to show.
 */
#include "interface/reports/TfmRecLocDlg.h"

#include "controls/ControlErrors.h"
#include "foundation/text/TimeZoneFuncs.h"
#include "framework/client/TDMAppServerClient.h"
#include "interface/client/TDMLocalInterfaceRecord.h"
#include "interface/reports/TfmInterfaceRecList.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include "interface/ui/NamedButton.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfmRecLocDlg::TfmRecLocDlg(QWidget *Owner, TDMAppServerClient *Connection) : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("RecLocDlg"));
    setWindowTitle(QStringLiteral("View Record Locators"));
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalInterfaceRecord>(Connection ? Connection
                                                                           : TDMAppServerClient::ProcessConnection());
    auto *layout = new QVBoxLayout(this);
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setHeaderLabels({QStringLiteral("RecLoc"), QStringLiteral("Time_Stamp")});
    ListView1->setRootIsDecorated(false);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    layout->addWidget(ListView1, 1);
    layout->addWidget(Memo1, 2);
    auto *row = new QHBoxLayout;
    auto button = [this, row](const char *Caption, const char *Name) { return AddNamedButton(this, row, Caption, Name); };
    BtnPrint = button("Print", "BtnPrint");
    BtnCopy = button("Copy To Clipboard", "BtnCopy");
    BtnSave = button("Save To File", "BtnSave");
    BtnClose = button("Close", "BtnClose");
    layout->addLayout(row);
    connect(ListView1, &QTreeWidget::currentItemChanged, this, [this] {
        // Without a current item, as after clear(), the index is -1 and value() returns an empty
        // text, so the memo is emptied and nothing is read out of range.
        const int i = ListView1->indexOfTopLevelItem(ListView1->currentItem());
        Memo1->setPlainText(m_texts.value(i));
    });
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCopy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(Memo1->toPlainText()); });
    connect(BtnSave, &QPushButton::clicked, this, [this] {
        if (!ListView1->currentItem())
            return;
        const QString name =
            QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("Text Files (*.txt)"));
        if (name.isEmpty())
            return;
        QFile out(name);
        // Truncate replaces the content of an existing file, and the text is written as one
        // Latin-1 byte per character.
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(Memo1->toPlainText().toLatin1());
    });
    connect(BtnPrint, &QPushButton::clicked, this, [this] {
        ControlErrors::Run(this, [this] {
            TfmInterfaceRecList dlg(this, true);
            dlg.RecLoc = m_loc;
            // Only one criterion is passed on: a locator wins, and RecNo then keeps -1, its
            // initial value in that dialog.
            dlg.RecNo = m_loc.isEmpty() ? m_recNo : -1;
            dlg.PrintReportMulti(true);
        });
    });
    Created();
}

TfmRecLocDlg::~TfmRecLocDlg() = default;

bool TfmRecLocDlg::LocatorSetting(const QString &Loc, qint64 Rec_No)
{
    // Both values are kept for the Print button, which needs them long after this query has run.
    m_loc = Loc;
    m_recNo = Rec_No;
    m_dm->PrepareQuery();
    TParams &p = m_dm->GetParams();
    if (!Loc.isEmpty())
        p.ParamByName(QStringLiteral("RecLoc")).SetAsString(Loc);
    else
        p.ParamByName(QStringLiteral("RecNo")).SetAsLargeInt(Rec_No);
    p.ParamByName(QStringLiteral("DecryptRecord")).SetAsBoolean(true);
    m_dm->RunQuery();
    ListView1->clear();
    m_texts.clear();
    TClientDataSet *rows = m_dm->MainQueryDataset();
    // A missing or closed result counts the same as no match, and the list has already been
    // emptied by then.
    if (!rows || !rows->Active())
        return false;
    // Stored reservation records only, not pending ones.
    for (rows->First(); !rows->Eof(); rows->Next()) {
        if (rows->FieldByName(QStringLiteral("IF_Type"))->AsInteger() != 0)
            continue;
        auto *item = new QTreeWidgetItem(
            {rows->FieldByName(QStringLiteral("RecLoc"))->AsString(),
             TimeZoneFuncs::UTCToLocal(rows->FieldByName(QStringLiteral("Time_Stamp"))->AsDateTime())
                 .toString(QStringLiteral("yyyy-MM-dd hh:mm"))});
        ListView1->addTopLevelItem(item);
        // Appended together with its list item. Rows skipped above enter neither list, so the
        // indexes stay equal.
        m_texts << rows->FieldByName(QStringLiteral("Text"))->AsString();
    }
    if (m_texts.isEmpty())
        return false;
    ListView1->setCurrentItem(ListView1->topLevelItem(0));
    // Sets the first text directly, so it does not depend on the selection signal.
    Memo1->setPlainText(m_texts.first());
    return true;
}

bool ShowRecordLocators(QWidget *Owner, const QString &Loc, qint64 Rec_No, TDMAppServerClient *Connection)
{
    TfmRecLocDlg dlg(Owner, Connection);
    if (!dlg.LocatorSetting(Loc, Rec_No))
        return false;
    dlg.exec();
    return true;
}
