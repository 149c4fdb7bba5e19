#pragma once

#include "reporting/layout/LayoutTypes.h"

#include <QString>
#include <QStringList>

#include <functional>

class TLayoutPicture;
class TListViewFieldsStrings;

// Supplies the value of merge field FieldName of a text item.
using TOnProcessField = std::function<void(const QString &FieldName, QString &FieldValue)>;
// May replace Picture by the image of merge field FieldName of a picture item.
using TOnProcessImageField = std::function<void(const QString &FieldName, TLayoutPicture &Picture)>;
// Supplies the hint of a merged text item.
using TOnCalcFieldHint = std::function<void(const QString &aOriginalText, const QString &aCurrentText, QString &aHint)>;

// What a layout item asks of the section that holds it: the merge-field
// settings and events, and the editing state of a designer. The layout
// designer implements it; an item without a section merges nothing and
// works in inches with no scrolling.
class ILayoutSection
{
public:
    virtual ~ILayoutSection() = default;

    // Merge-field brackets ("«" and "»" in a new section). Merging needs both
    // to be one character long.
    virtual QString FieldCharBegin() const = 0;
    virtual QString FieldCharEnd() const = 0;
    // Names offered by the text property dialog.
    virtual QStringList FieldNames() const = 0;
    // Names offered by the picture property dialog.
    virtual QStringList ImageFieldNames() const = 0;
    // Empty functions mean no handler.
    virtual const TOnProcessField &OnProcessField() const = 0;
    virtual const TOnProcessImageField &OnProcessImageField() const = 0;
    virtual const TOnCalcFieldHint &OnCalcFieldHint() const = 0;
    // The field definitions shared by the section's list views; may be null.
    virtual TListViewFieldsStrings *ListViewFields() const = 0;

    // Editing state. A section that is not a designer answers stInches, 7.25,
    // scroll positions 0 and false.
    virtual TScaleType ScaleType() const = 0;
    virtual double PageWidthInch() const = 0;
    // Items sit at their position within the layout less these.
    virtual int HorzScrollPos() const = 0;
    virtual int VertScrollPos() const = 0;
    // Locks the table name in the grid and list-view property dialogs.
    virtual bool GridNamesReadOnly() const = 0;
};
