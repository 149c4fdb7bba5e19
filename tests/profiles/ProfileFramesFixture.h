#pragma once

#include "LocalProfileFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalProfile.h"

#include <QtTest>

// Shared by the communications and cards frame tests: a loaded profile module and the
// list row of a key.
namespace ProfileFramesFixture
{
inline std::unique_ptr<TDMLocalProfile> LoadedProfile(TSetupSession &S, qint64 ProfileNo = 10)
{
    S.Database->KDVUserPermissions().ProfilePermissions = 2;
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalProfile>(S.Connection.get());
    dm->LoadProfile(ProfileNo, false);
    return dm;
}

// The list row (0-based) showing the row whose Key field holds Value; -1 when none.
inline int RowOf(TCDSListView &List, const char *Key, const QVariant &Value)
{
    TClientDataSet &ds = *List.Dataset();
    for (int i = 0; i < ds.RecordCount(); ++i) {
        ds.SetRecNo(i + 1);
        if (ds.FieldByName(QString::fromLatin1(Key))->AsString() == Value.toString())
            return i;
    }
    return -1;
}

// One row per engine and value of a flag column, named "<engine> <Off>" and "<engine> <On>".
inline void EngineFlagRows(const char *Column, const char *Off, const char *On)
{
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<bool>(Column);
    for (TSqlEngine e : TestDatabases::Engines()) {
        const QString name = TestDatabases::EngineName(e) + u' ';
        QTest::newRow(qPrintable(name + QLatin1String(Off))) << e << false;
        QTest::newRow(qPrintable(name + QLatin1String(On))) << e << true;
    }
}

inline void SelectRow(TCDSListView &List, const char *Key, const QVariant &Value)
{
    const int row = RowOf(List, Key, Value);
    QVERIFY2(row >= 0, qPrintable(QStringLiteral("no row %1=%2").arg(QLatin1String(Key), Value.toString())));
    List.clearSelection();
    List.SelectRow(row);
}

// The named columns of the rows, sorted, "a/b" per row joined by " | ".
inline QString SortedRows(TClientDataSet &Ds, const QList<const char *> &Names)
{
    QStringList rows;
    for (Ds.First(); !Ds.Eof(); Ds.Next()) {
        QStringList cols;
        for (const char *n : Names)
            cols << LocalProfileFixture::Text(Ds, n);
        rows << cols.join(u'/');
    }
    rows.sort();
    return rows.join(QStringLiteral(" | "));
}
} // namespace ProfileFramesFixture
