#pragma once

#include "controls/TCDSListView.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QLineEdit>
#include <QtTest>

// Driving a setup list dialog as a user would: picking a row by its number,
// typing over an edit's text.
namespace SetupListDriving
{
// Selects the listed row whose Field holds No; false when none does.
template <class D> bool Select(D &Dlg, const QString &Field, qint64 No)
{
    TClientDataSet &ds = Dlg.AddUpdateQuery();
    for (int r = 1; r <= ds.RecordCount(); ++r) {
        ds.SetRecNo(r);
        if (ds.FieldByName(Field)->AsLargeInt() == No) {
            Dlg.AddModifyListView->SelectRow(r - 1);
            return true;
        }
    }
    return false;
}

inline void Type(QLineEdit *Edit, const QString &Text)
{
    Edit->selectAll();
    Edit->del();
    QTest::keyClicks(Edit, Text);
}
} // namespace SetupListDriving
