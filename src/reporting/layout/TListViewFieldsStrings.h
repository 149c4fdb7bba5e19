#pragma once

#include <QObject>
#include <QStringList>

// One line of the list-view field definitions:
// TableName;FieldName;DisplayName;FieldWidth;Selected ("Y" or "N").
struct TListViewFieldLine
{
    QString TableName;
    QString FieldName;
    QString DisplayName;
    int FieldWidth = 0; // pixels; empty or not a number reads as 0
    bool Selected = false; // only exactly "Y"

    static TListViewFieldLine Parse(const QString &line);
    QString ToLine() const;
};

// The tables and fields that list-view items of a layout can print, with the
// choice and print order of each table's fields and their widths. The lines of
// one table stay together; a table's selected fields come first, in print order.
class TListViewFieldsStrings : public QObject
{
    Q_OBJECT
public:
    explicit TListViewFieldsStrings(QObject *owner = nullptr);

    const QStringList &Lines() const { return m_lines; }
    void SetLines(const QStringList &lines) { m_lines = lines; }
    QString SelectedTableName() const { return m_selectedTableName; }
    void SetSelectedTableName(const QString &name) { m_selectedTableName = name; }
    // Takes the lines and the selected table name of source.
    void Assign(const TListViewFieldsStrings &source);

    // A negative width is stored as 0.
    void Add(const QString &tableName, const QString &fieldName, const QString &displayName, int fieldWidth, bool selected);
    void Insert(int index, const QString &tableName, const QString &fieldName, const QString &displayName, int fieldWidth,
        bool selected);

    // Every getter empties its output first and keeps the order of Lines;
    // table names compare exactly.
    void GetTableNames(QStringList &l) const;
    void GetAllFieldNamesForTableName(const QString &tableName, QStringList &l) const;
    void GetSelectedFieldNamesForTableName(const QString &tableName, QStringList &l) const;
    void GetNonSelectedFieldNamesForTableName(const QString &tableName, QStringList &l) const;
    void GetSelectedAllForTableName(const QString &tableName, QStringList &l) const;
    void GetSelectedFieldNamesAndWidthsForTableName(const QString &tableName, QStringList &l, QStringList &w) const;
    void GetSelectedDisplayNamesAndWidthsForTableName(
        const QString &tableName, QStringList &pDisplayNames, QStringList &pWidths) const;
    void GetNonSelectedDisplayNamesAndWidthsForTableName(
        const QString &tableName, QStringList &pDisplayNames, QStringList &pWidths) const;

    // Makes exactly the fields of pSelectedFieldsWidths ("name=width") the
    // selected ones of the table, in that order and with those widths; the
    // table's other fields follow unselected in their former order. Names
    // without a line of the table are skipped. Raises EConvertError for a width
    // that is not a whole number.
    void UpdateAsSelected(const QString &pSelectedTableName, const QStringList &pSelectedFieldsWidths);

private:
    enum class TPick { All, Selected, NonSelected };
    void CollectNames(const QString &tableName, TPick pick, bool display, QStringList &names, QStringList *widths) const;

    QStringList m_lines;
    QString m_selectedTableName;
};
