#pragma once

#include "controls/TfmReportProcessingDlg.h"
#include "framework/client/ClientTestModules.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

// A search that the request can hold on the server (the base's "delay", seconds) or make
// fail with a key violation ("dup") before it reads.
class TdmServerQtItemQuery : public TdmServerCfwItemQuery
{
public:
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override
    {
        TdmServerCfwItemQuery::AddParamDefs(Params, NoChildDefs);
        Params.AddBoolean(QStringLiteral("dup"));
    }
    QString PrepareQuery() override
    {
        if (!IsParamNull(QStringLiteral("dup")) && GetParamAsBoolean(QStringLiteral("dup"))) {
            TModuleQuery insert{QStringLiteral("DupQuery"), true};
            insert.SetSQL(QStringLiteral("insert into CFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE) values (1, 1, 'Z')"));
            StartDBTransaction(QStringLiteral("Dup"));
            try {
                ExecuteQuery(insert);
            } catch (...) {
                RollbackDBTransaction(QStringLiteral("Dup"));
                throw;
            }
            CommitDBTransaction(QStringLiteral("Dup"));
        }
        return TdmServerCfwItemQuery::PrepareQuery();
    }
};

class TDMLocalQtItemQuery : public TDMLocalBaseQuery
{
    VESKO_CLIENT_DM("TDMLocalQtItemQuery", "TdmServerQtItemQuery")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;
};

// What a query run on the query thread came to.
struct TQueryThreadRun
{
    QString Raised;         // the failure's message; empty when the query answered
    qint64 ShownAfter = -1; // ms until the progress window showed; -1: it never did
    QString Title;          // the progress window's
    qint64 Elapsed = 0;
};

// Runs DM's query on the query thread, with Cancel pressed as soon as the progress window
// shows when CancelWhenShown.
inline TQueryThreadRun RunOnQueryThread(TDMBaseLocalDatasnap &DM, const QString &Caption, const QString &CancelMsg,
                                        bool CancelWhenShown)
{
    TQueryThreadRun run;
    QElapsedTimer t;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (run.ShownAfter >= 0)
            return;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *d = qobject_cast<TfmReportProcessingDlg *>(w);
            if (!d || !d->isVisible())
                continue;
            run.ShownAfter = t.elapsed();
            run.Title = d->windowTitle();
            if (CancelWhenShown)
                d->Button1->click();
            return;
        }
    });
    watch.start(5);
    t.start();
    try {
        TfmReportProcessingDlg::RunRemoteQueryThread(nullptr, Caption, CancelMsg, nullptr, &DM, false);
    } catch (const Exception &e) {
        run.Raised = e.Message();
    }
    run.Elapsed = t.elapsed();
    return run;
}

// A key violation's text as either engine words it.
inline bool IsKeyViolation(const QString &Message)
{
    return Message.contains(QLatin1String("PRIMARY or UNIQUE KEY"), Qt::CaseInsensitive) ||
           Message.contains(QLatin1String("duplicate key"), Qt::CaseInsensitive);
}
