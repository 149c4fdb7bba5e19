#pragma once

#include "framework/server/TdmServerBaseQuery.h"

// The page-by-page profile search behind the profile query screen and every
// profile lookup edit: one row per profile with its billing address, primary
// phone, fax and e-mail. Profiles numbered 3 or below never appear.
//
// Every criterion is bound; compare types and lists go through the checked
// string-compare builders. A phone criterion makes the statement a union of
// the profile's own communications and its travelers', so a profile found
// through both is listed once.
class TdmServerProfileQuery : public TdmServerBaseQuery
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerProfileQuery"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;
    void RunQuery() override;
    void RunQueryJSON(bool Inherited, QString &JSON) override;

    // The text the user sees when a profile has two primary travelers or two
    // primary communications of one kind (a sub-select of one row finds two).
    static QString DuplicatePrimaryText();

protected:
    QString SortExpression(const QString &Name) override;

private:
    bool m_union = false;

    bool Has(const QString &Name) { return !IsParamNull(Name); }
    bool HasText(const QString &Name) { return !IsParamNull(Name) && !GetParamAsString(Name).isEmpty(); }
    // A compare of Column with ParamName by the type in ComboName; an empty
    // value adds nothing unless the type is blank or not blank.
    bool Compare(const QString &Column, const QString &ParamName, int CompareType, bool ColumnIsUpper);
    bool ComboCompare(const QString &Column, const QString &ParamName, const QString &ComboName, bool ColumnIsUpper);
    void TravelerWhere(QStringList &Inner);
    void PhoneWhere();
    void EmailWhere();
    // Raises the duplicate-primary text (the engine's codes kept) for the
    // error of a one-row sub-select that found more; returns for any other.
    void MainQueryError(const std::exception &E);
};
