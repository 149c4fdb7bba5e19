#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

#include <QByteArray>

class TDataSet;

// The header and footer layouts of one application type, edited in the
// client dataset and saved together by SaveHeaderFooters. The dataset is
// kept in the order kind, then default first ("DefaultHeaderFooterIndex").
// The layout last found or made is the current one; a new layout can be
// taken back, with every change made after it, by RevertChanges.
//
// The four layout streams (page header, page footer, report header, report
// footer) travel as byte arrays, unchanged.
class TDMLocalHeaderFooter : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalHeaderFooter", "TdmServerHeaderFooter")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;

    struct TLayoutStreams
    {
        QByteArray Header, Footer, ReportHeader, ReportFooter;
    };

    void RunQuery() override;
    void LoadHeaderFooters(int AppType);
    void SaveHeaderFooters();
    // A new layout of kind 0 with a provisional key (-2, -3, ...), which it
    // returns; it becomes the current layout.
    int NewHeaderFooter();
    // Undoes every change since the last NewHeaderFooter; nothing after a
    // load or save.
    void RevertChanges();
    // RecNo > 0 or HeaderType < 0: the layout RecNo; otherwise the first
    // (default) layout of kind HeaderType. Raises "Header/Footer Not Found".
    // The main dataset, positioned on the layout.
    TDataSet &FindHeaderFooter(int RecNo, int HeaderType);
    TDataSet &FindDefaultHeaderFooter(int HeaderType);
    void LoadHeaderFooter(int RecNo, TLayoutStreams &Streams, QString &Desc, int &SetupInd);
    // Writes into the current layout; a default layout moved to another
    // kind stops being the default.
    void SaveHeaderFooter(const TLayoutStreams &Streams, const QString &Desc, int SetupInd);
    // Loads RecNo into Streams and makes a new current layout to save them into.
    void CopyHeaderFooter(int RecNo, TLayoutStreams &Streams, QString &Desc, int &SetupInd);
    void DeleteHeaderFooter(int RecNo);
    // Makes RecNo the one default of kind SetupInd.
    void SetDefault(int RecNo, int SetupInd);

    int CurrentHeaderFooterNo() const { return m_headerFooterNo; }

private:
    int m_headerFooterNo = -1;
    int m_appType = 0;
    int m_savePoint = -1;
};
