/*
 * Lists stored interface records, either as a printed report or as a text file, depending on
 * whether a file name is entered. PrepareQuery selects by record number, by record locator or by
 * date range, and the data module it fills then feeds both kinds of output. TestEmptyReport and
 * the file export walk the same dataset and move its cursor, so each starts again from the first
 * row.
 */
#include "interface/reports/TfmInterfaceRecList.h"

#include "controls/TDateEdit.h"
#include "framework/client/TDMAppServerClient.h"
#include "interface/client/TDMLocalInterfaceRecord.h"
#include "interface/reports/TrmInterfaceRecordList.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

VESKO_REGISTER_REPORT_DIALOG(TfmInterfaceRecList, 102)

std::function<void(const QString &)> &TfmInterfaceRecList::OpenTextViewer()
{
    // One opener for the whole process, returned by reference so that a caller can replace it; by
    // default the desktop picks the program.
    static std::function<void(const QString &)> open = [](const QString &FileName) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(FileName));
    };
    return open;
}

TfmInterfaceRecList::TfmInterfaceRecList(QWidget *Owner, bool Modal) : TfmBaseReportDlg(Owner, Modal)
{
    setObjectName(QStringLiteral("InterfaceRecList"));
    setWindowTitle(QStringLiteral("Interface Record List"));
    auto *grid = new QGridLayout(pnMain);
    DateEdit1 = new TDateEdit(pnMain);
    DateEdit2 = new TDateEdit(pnMain);
    int row = 0;
    // The row number goes up only when the edit is added, so label and edit share a row; after the
    // loop it is 2, the row of the file name.
    for (auto [edit, caption, name] :
         {std::tuple{DateEdit1, "From", "DateEdit1"}, std::tuple{DateEdit2, "To", "DateEdit2"}}) {
        edit->SetAllowBlank(true);
        edit->setObjectName(QString::fromLatin1(name));
        grid->addWidget(new QLabel(QString::fromLatin1(caption), pnMain), row, 0);
        grid->addWidget(edit, row++, 1);
    }
    Edit1 = new QLineEdit(pnMain);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    BtnSaveAs = new QPushButton(QStringLiteral("Save As"), pnMain);
    BtnSaveAs->setObjectName(QStringLiteral("BtnSaveAs"));
    grid->addWidget(new QLabel(QStringLiteral("File Name"), pnMain), row, 0);
    grid->addWidget(Edit1, row, 1);
    grid->addWidget(BtnSaveAs, row, 2);
    connect(BtnSaveAs, &QPushButton::clicked, this, [this] {
        const QString name = QFileDialog::getSaveFileName(this, QString(), Edit1->text());
        // Cancelling the file dialog returns an empty name, and the one already typed then stays.
        if (!name.isEmpty())
            Edit1->setText(name);
    });
    Created();
}

TfmInterfaceRecList::~TfmInterfaceRecList()
{
    // Cleared first because m_dm is destroyed before the base destructor runs.
    LocalReportDM = nullptr;
}

void TfmInterfaceRecList::FormCreate()
{
    TfmBaseReportDlg::FormCreate();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalInterfaceRecord>(TDMAppServerClient::ProcessConnection());
    LocalReportDM = m_dm.get();
    Reset(true);
}

void TfmInterfaceRecList::Reset(bool LoadDefaults)
{
    TfmBaseReportDlg::Reset(LoadDefaults);
    DateEdit1->SetValue(QDate::currentDate());
    DateEdit2->SetValue(QDate::currentDate());
    Edit1->clear();
}

void TfmInterfaceRecList::PrepareQuery()
{
    TfmBaseReportDlg::PrepareQuery();
    TParams &p = m_dm->GetParams();
    // The first criterion present wins: with a RecNo, neither the locator nor the dates are sent,
    // and with a locator the dates are left out.
    if (RecNo > 0) {
        p.ParamByName(QStringLiteral("RecNo")).SetAsLargeInt(RecNo);
    } else if (!RecLoc.isEmpty()) {
        p.ParamByName(QStringLiteral("RecLoc")).SetAsString(RecLoc);
    } else {
        // The server takes the To day whole.
        if (const QDate from = DateEdit1->Value(); from.isValid())
            p.ParamByName(QStringLiteral("StartDate")).SetAsDateTime(QDateTime(from, QTime(0, 0)));
        // A blank date sets no parameter, leaving that end of the range out of the query.
        if (const QDate to = DateEdit2->Value(); to.isValid())
            p.ParamByName(QStringLiteral("EndDate")).SetAsDateTime(QDateTime(to, QTime(0, 0)));
    }
    p.ParamByName(QStringLiteral("DecryptRecord")).SetAsBoolean(true);
}

bool TfmInterfaceRecList::TestEmptyReport()
{
    // Rows alone do not make a report: if every Text is empty it still counts as empty. A missing
    // or inactive dataset does too.
    TClientDataSet *rows = m_dm->MainQueryDataset();
    if (!rows || !rows->Active())
        return true;
    for (rows->First(); !rows->Eof(); rows->Next())
        if (!rows->FieldByName(QStringLiteral("Text"))->AsString().isEmpty())
            return false;
    return true;
}

void TfmInterfaceRecList::ExecuteReport(bool IsPreview)
{
    // A name of blanks only counts as none and leads to the printed report.
    const QString fileName = Edit1->text().trimmed();
    if (fileName.isEmpty()) {
        auto &report = static_cast<TrmInterfaceRecordList &>(
            CreateReport(TReportClass::Find(QStringLiteral("TrmInterfaceRecordList")), IsPreview));
        report.DMRecords = m_dm.get();
        report.ReportTitle = windowTitle();
        report.FromDate = QDateTime(DateEdit1->Value(), QTime(0, 0));
        report.ToDate = QDateTime(DateEdit2->Value(), QTime(0, 0));
        PrintReport(IsPreview);
        return;
    }
    TClientDataSet *rows = m_dm->MainQueryDataset();
    if (!rows || !rows->Active() || rows->IsEmpty())
        return;
    QFile out(fileName);
    // An existing file of that name is overwritten; failure to open it raises an exception before
    // any row is read.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Unable To Create File: ") + fileName);
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString text = rows->FieldByName(QStringLiteral("Text"))->AsString();
        // A form feed ends each record, so two records give "first\fsecond\f"; a row without text
        // adds nothing, not even the form feed.
        if (!text.isEmpty())
            out.write(text.toLatin1() + '\f');
    }
    // Closing flushes the buffered text, so the viewer opens a complete file.
    out.close();
    if (IsPreview)
        OpenTextViewer()(fileName);
}
