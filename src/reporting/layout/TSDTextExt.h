#pragma once

#include "reporting/layout/TSDText.h"

// A text item that may be linked to a table of the profile it is printed for;
// a linked item counts as clickable. Layout streams bring every text item back
// as this kind.
class TSDTextExt : public TSDText
{
    Q_OBJECT
public:
    explicit TSDTextExt(ILayoutSection *section = nullptr, QWidget *parent = nullptr);

    TChildControl Kind() const override { return TChildControl::ctTextExt; }

    QString LinkToTable() const { return m_linkToTable; }
    void SetLinkToTable(const QString &value) { m_linkToTable = value; }
    bool IsClickable() const override;

protected:
    void WriteLinesBeforePosition(QStringList &lines) override;
    void WriteLinesBeforeIndexNo(QStringList &lines) override;
    void WriteFormExtraLines(QStringList &lines) override;
    bool ReadProperty(const QString &name, const QString &value, TItemPropertyReader &reader) override;
    void FillDialog(TfmTextDesigner &dialog) override;
    void ReadDialog(TfmTextDesigner &dialog) override;

private:
    QString m_linkToTable;
};
