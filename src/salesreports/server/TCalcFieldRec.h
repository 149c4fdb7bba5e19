#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The running state of one calculated column of a report level while the
// rows of one group are folded into it.
class TCalcFieldRec
{
public:
    TCalcFieldRec(int FieldNo, const QString &FieldName, int Calculation)
        : FieldNo(FieldNo), FieldName(FieldName), Calculation(Calculation)
    {
    }

    void Clear()
    {
        Count = 0;
        Value = QVariant();
        NumValueList.clear();
        StrValueList.clear();
        DateValueList.clear();
    }

    int FieldNo;
    QString FieldName;
    int Calculation;
    // Rows seen in the current group.
    int Count = 0;
    // Sum, minimum or maximum so far; null before the first row.
    QVariant Value;
    // Values kept for Median and Count.
    QList<double> NumValueList;
    QStringList StrValueList;
    QList<QDateTime> DateValueList;
};
