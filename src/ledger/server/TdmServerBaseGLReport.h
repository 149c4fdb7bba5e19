#pragma once

#include "framework/server/TdmBaseDSProvider.h"

// The provider base of the statements over the balance procedures: the
// agency's account range over a set of categories and the G/L branch
// condition on the procedure rows.
class TdmServerBaseGLReport : public TdmBaseDSProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerBaseGLReport"); }

    // Adds the G/L branch condition on the procedure rows (alias b) to
    // WhereSQL: a group wins over a list, a list over one branch. Every
    // value is bound.
    void AddGLBranchWhere();

protected:
    // Lowest and highest account of the agency's categories; CatTypes
    // (fixed numbers, never outside input) narrows them when not empty.
    void ReadAccountRange(const QString &CatTypes, qint64 &MinGLNo, qint64 &MaxGLNo);
    // The pseudo-post flag: anything but Y counts posted entries only.
    void NormalizePseudoPost();
    // A date parameter as a date-time value: through the application server
    // it arrives as text, which the statement cannot cast.
    void NormalizeDateParam(const QString &Name);
};
