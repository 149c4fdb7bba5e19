/*
 * Supplies the settings a layout item asks its section for, without a real section behind them.
 * Each ILayoutSection override hands back the public member that pairs with it, so a test sets the
 * members and then passes the section's address to the item's constructor. Nothing is cached or
 * checked here: a member changed later shows in the next call.
 */
#pragma once

#include "reporting/layout/ILayoutSection.h"
#include "reporting/layout/TListViewFieldsStrings.h"

#include <QWidget>

// A small section for item tests: every setting a plain public member.
class TestLayoutSection : public QWidget, public ILayoutSection
{
public:
    QString fieldCharBegin = QStringLiteral("\u00AB");
    QString fieldCharEnd = QStringLiteral("\u00BB");
    QStringList fieldNames;
    QStringList imageFieldNames;
    TOnProcessField onProcessField;
    TOnProcessImageField onProcessImageField;
    TOnCalcFieldHint onCalcFieldHint;
    // Borrowed: the section neither copies nor deletes it, so the test's object must outlive its
    // use here. It stays null until a test sets it.
    TListViewFieldsStrings *listViewFields = nullptr;
    TScaleType scaleType = TScaleType::stInches;
    double pageWidthInch = 7.25;
    int horzScrollPos = 0;
    int vertScrollPos = 0;
    bool gridNamesReadOnly = false;

    QString FieldCharBegin() const override { return fieldCharBegin; }
    QString FieldCharEnd() const override { return fieldCharEnd; }
    QStringList FieldNames() const override { return fieldNames; }
    QStringList ImageFieldNames() const override { return imageFieldNames; }
    // References to the members themselves, so they hold only while the section lives.
    const TOnProcessField &OnProcessField() const override { return onProcessField; }
    const TOnProcessImageField &OnProcessImageField() const override { return onProcessImageField; }
    const TOnCalcFieldHint &OnCalcFieldHint() const override { return onCalcFieldHint; }
    TListViewFieldsStrings *ListViewFields() const override { return listViewFields; }
    TScaleType ScaleType() const override { return scaleType; }
    double PageWidthInch() const override { return pageWidthInch; }
    int HorzScrollPos() const override { return horzScrollPos; }
    int VertScrollPos() const override { return vertScrollPos; }
    bool GridNamesReadOnly() const override { return gridNamesReadOnly; }
};
