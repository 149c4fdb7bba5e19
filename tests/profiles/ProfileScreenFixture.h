#pragma once

#include "setup/SetupFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "database/permissions/KDVUserPermissions.h"
#include "foundation/system/GlobalConsts.h"
#include "framework/client/TSessionValues.h"
#include "platform/RegistryStore.h"
#include "profiles/ProfileSearchFixture.h"
#include "profiles/ui/TfmProfileQueryDlg.h"

#include <QItemSelectionModel>

#include "platform/dataset/ClientDataSet.h"

#include <QTemporaryDir>

// The profile screens over the small search agency on each engine: one two-tier session
// per test, made the process's connection, with the user's profile level and
// authorization as the test sets them. Failures the screens show are recorded.
class TProfileScreenFixture
{
public:
    QTemporaryDir Dir;
    TSetupDatabases Dbs;
    std::unique_ptr<TSetupSession> Session;
    QStringList Shown;

    void Create(const QString &Tag)
    {
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, Dir.filePath(QStringLiteral("user.ini")));
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, Dir.filePath(QStringLiteral("machine.ini")));
        TSessionValues::Current().LoginName = QStringLiteral("CLERK");
        GlobalConsts::InitTranslatedConstants();
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { Shown << Message; });
        Dbs.Create(Tag);
        for (TSqlEngine e : TestDatabases::Engines())
            ProfileSearchFixture::Fill([&](const QString &Sql, const QVariantMap &P) { Dbs.Exec(e, Sql, P); });
    }
    void Clear()
    {
        End();
        ControlErrors::SetHandler({});
        Dbs.Clear();
    }
    // A session of agency 1 with the user's profile level and authorization.
    void Begin(TSqlEngine E, int ProfileLevel = 2, int Authorization = 1)
    {
        End();
        Session = std::make_unique<TSetupSession>(Dbs(E), 1);
        Session->Database->KDVUserPermissions().ProfilePermissions = ProfileLevel;
        Session->Database->SetUserAuthorization(Authorization);
        TDMAppServerClient::SetProcessConnection(Session->Connection.get());
        Shown.clear();
    }
    void End()
    {
        TDMAppServerClient::SetProcessConnection(nullptr);
        Session.reset();
    }
    // Selects the result rows of these profiles (every row fetched first); the numbers
    // of the rows selected, in list order.
    static QList<qint64> SelectProfiles(TfmProfileQueryDlg &Dlg, const QList<qint64> &Numbers)
    {
        QList<qint64> selected;
        TClientDataSet *ds = Dlg.MainQuery();
        Dlg.QueryListView->SetItemCount(ds->RecordCount());
        QItemSelectionModel *selection = Dlg.QueryListView->selectionModel();
        selection->clearSelection();
        for (int row = 0; row < Dlg.QueryListView->ItemCount(); ++row) {
            Dlg.QueryListView->SetCurrentRecNo(row + 1);
            if (Numbers.contains(Dlg.GetSelectedRecNo())) {
                selected << Dlg.GetSelectedRecNo();
                selection->select(Dlg.QueryListView->model()->index(row, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
        Dlg.UpdateButtons();
        return selected;
    }
};
