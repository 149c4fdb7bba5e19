/*
 * Edits header and footer layouts in the loaded dataset and sends them to the server together.
 * LoadHeaderFooters must come first, as it sets the application type that new layouts are given.
 * Most operations go through FindHeaderFooter, which moves the dataset cursor and also sets the
 * current layout that SaveHeaderFooter writes to. The save point taken by NewHeaderFooter stays
 * valid until the next load or save.
 */
#include "setup/client/TDMLocalHeaderFooter.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalHeaderFooter, "")

namespace
{
using TStreams = TDMLocalHeaderFooter::TLayoutStreams;

// Each blob column with its stream.
const std::pair<const char *, QByteArray TStreams::*> kBlobs[] = {{"Header", &TStreams::Header},
                                                                   {"Footer", &TStreams::Footer},
                                                                   {"ReportHeader", &TStreams::ReportHeader},
                                                                   {"ReportFooter", &TStreams::ReportFooter}};

int IntOf(TDataSet &Ds, const char *Field)
{
    TField *f = Ds.FieldByName(QString::fromLatin1(Field));
    return f->IsNull() ? 0 : f->AsInteger();
}
} // namespace

void TDMLocalHeaderFooter::RunQuery()
{
    TDMLocalBaseUpdateDataset::RunQuery();
    // IsDefault is the descending field: "Y" sorts after "N", so descending order puts the default
    // first within its kind.
    CreateIndex(*MainQueryDataset(), QStringLiteral("DefaultHeaderFooterIndex"), QStringLiteral("SetupInd;IsDefault"),
                QStringLiteral("IsDefault"));
}

void TDMLocalHeaderFooter::LoadHeaderFooters(int AppType)
{
    m_appType = AppType;
    PrepareQuery();
    ParamByName(QStringLiteral("AppType")).SetAsInteger(AppType);
    RunQuery();
    m_savePoint = -1;
}

void TDMLocalHeaderFooter::SaveHeaderFooters()
{
    ApplyUpdates(QStringLiteral("Header/Footer"));
    m_savePoint = -1;
}

int TDMLocalHeaderFooter::NewHeaderFooter()
{
    TClientDataSet &ds = *MainQueryDataset();
    // Taken before the Append, so that reverting removes the new row as well as the later edits.
    m_savePoint = ds.SavePoint();
    ds.Append();
    m_headerFooterNo = RecNoIndex();
    ds.FieldByName(QStringLiteral("HeaderFooterNo"))->SetAsLargeInt(m_headerFooterNo);
    for (const char *margin : {"LeftMargin", "TopMargin", "RightMargin", "BottomMargin"})
        ds.FieldByName(QString::fromLatin1(margin))->SetAsFloat(0);
    ds.FieldByName(QStringLiteral("FirstPageOnly"))->SetAsString(QStringLiteral("N"));
    ds.FieldByName(QStringLiteral("IsDefault"))->SetAsString(QStringLiteral("N"));
    ds.FieldByName(QStringLiteral("SetupInd"))->SetAsInteger(0);
    ds.FieldByName(QStringLiteral("AppType_LinkNo"))->SetAsInteger(m_appType);
    ds.Post();
    return m_headerFooterNo;
}

void TDMLocalHeaderFooter::RevertChanges()
{
    if (m_savePoint != -1)
        MainQueryDataset()->SetSavePoint(m_savePoint);
}

TDataSet &TDMLocalHeaderFooter::FindHeaderFooter(int RecNo, int HeaderType)
{
    TClientDataSet &ds = *MainQueryDataset();
    // Cleared first, so a failed search leaves no current layout.
    m_headerFooterNo = -1;
    int target = RecNo;
    // Search by kind: FindHeaderFooter(0, 2) filters on SetupInd=2 and takes the number of the
    // first row, say 7, as the target. Provisional keys are negative, so a new layout is found by
    // number only when HeaderType is below 0.
    if (HeaderType >= 0 && RecNo <= 0) {
        ds.SetFilter(QStringLiteral("SetupInd=%1").arg(HeaderType));
        ds.SetFiltered(true);
        ds.First();
        target = ds.Eof() ? 0 : IntOf(ds, "HeaderFooterNo");
        // The filter is removed before the scan, so the caller gets the whole dataset, positioned
        // on the target.
        ds.SetFiltered(false);
        ds.SetFilter(QString());
    }
    // Rows with a null number are passed over; IntOf would read them as 0 and match the target 0
    // that stands for an empty kind.
    for (ds.First(); !ds.Eof(); ds.Next())
        if (!ds.FieldByName(QStringLiteral("HeaderFooterNo"))->IsNull() && IntOf(ds, "HeaderFooterNo") == target) {
            m_headerFooterNo = target;
            return ds;
        }
    throw Exception(QStringLiteral("Header/Footer Not Found"));
}

TDataSet &TDMLocalHeaderFooter::FindDefaultHeaderFooter(int HeaderType)
{
    const int first = IntOf(FindHeaderFooter(0, HeaderType), "HeaderFooterNo");
    // The second search passes -1 as the kind, so that a provisional number such as -2 is also
    // taken as a number.
    return FindHeaderFooter(first, -1);
}

void TDMLocalHeaderFooter::LoadHeaderFooter(int RecNo, TLayoutStreams &Streams, QString &Desc, int &SetupInd)
{
    TDataSet &ds = FindHeaderFooter(RecNo, -1);
    SetupInd = IntOf(ds, "SetupInd");
    Desc = ds.FieldByName(QStringLiteral("Description"))->AsString();
    for (const auto &[field, stream] : kBlobs)
        Streams.*stream = ds.FieldByName(QString::fromLatin1(field))->AsBytes();
}

void TDMLocalHeaderFooter::SaveHeaderFooter(const TLayoutStreams &Streams, const QString &Desc, int SetupInd)
{
    // With no current layout the number is -1, which provisional keys leave free, and the search
    // raises.
    TDataSet &ds = FindHeaderFooter(m_headerFooterNo, -1);
    ds.Edit();
    // Must be compared before SetupInd is overwritten below, or the change of kind would go
    // unnoticed.
    if (SetupInd != IntOf(ds, "SetupInd"))
        ds.FieldByName(QStringLiteral("IsDefault"))->SetAsString(QStringLiteral("N"));
    ds.FieldByName(QStringLiteral("SetupInd"))->SetAsInteger(SetupInd);
    ds.FieldByName(QStringLiteral("Description"))->SetAsString(Desc);
    for (const auto &[field, stream] : kBlobs)
        ds.FieldByName(QString::fromLatin1(field))->SetAsBytes(Streams.*stream);
    ds.Post();
}

void TDMLocalHeaderFooter::CopyHeaderFooter(int RecNo, TLayoutStreams &Streams, QString &Desc, int &SetupInd)
{
    // The order matters: loading makes the source the current layout, and the new row then takes
    // its place. The other way round, the next SaveHeaderFooter would overwrite the source.
    LoadHeaderFooter(RecNo, Streams, Desc, SetupInd);
    NewHeaderFooter();
}

void TDMLocalHeaderFooter::DeleteHeaderFooter(int RecNo)
{
    FindHeaderFooter(RecNo, -1).Delete();
}

void TDMLocalHeaderFooter::SetDefault(int RecNo, int SetupInd)
{
    TClientDataSet &ds = *MainQueryDataset();
    const QString index = ds.IndexName();
    // The index sorts on IsDefault, so changing that field during the walk could move the row and
    // make the loop skip or repeat rows. The former index is put back on both ways out.
    ds.SetIndexName(QString());
    try {
        for (ds.First(); !ds.Eof(); ds.Next()) {
            if (IntOf(ds, "SetupInd") != SetupInd)
                continue;
            TField *isDefault = ds.FieldByName(QStringLiteral("IsDefault"));
            const bool isTarget = IntOf(ds, "HeaderFooterNo") == RecNo;
            // Only rows that need it are edited. With 5 as "Y" and 6 and 7 as "N", choosing 6 sets
            // 5 to "N" and 6 to "Y" and leaves 7 alone.
            if (isTarget || isDefault->AsString() == QLatin1String("Y")) {
                ds.Edit();
                isDefault->SetAsString(isTarget ? QStringLiteral("Y") : QStringLiteral("N"));
                ds.Post();
            }
        }
    } catch (...) {
        ds.SetIndexName(index);
        throw;
    }
    ds.SetIndexName(index);
}
