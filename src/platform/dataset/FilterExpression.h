#pragma once

#include "platform/dataset/FieldDefs.h"

#include <QString>
#include <QVariant>
#include <memory>

class TRowStore;

// A compiled filter text such as "RecStatus='R' Or CommAmt<>0",
// "TravelCategory_LinkNo in (2,3)", "DateAgentPaid Is Not Null and
// Payment_LinkNo Is Null" or "ActDateTime-(ALARMMINOFFSET/(60*24))>'2026-Dec-12 10:30:00'".
// Forms: = <> < > <= >= Like, In (...), Is [Not] Null, And, Or, Not,
// parentheses, + - * /, Upper/Lower/Trim, 'quoted' texts with '' for a quote.
// A comparison with a null side is false, except <> which is true; In, Like
// and their Not forms are false for a null value.
// A text literal ending in * matches as a prefix unless foNoPartialCompare.
class TFilterExpression
{
public:
    // Raises EDatabaseError naming the fault for a text that does not parse
    // or names an unknown field.
    TFilterExpression(const QString &text, const TFieldDefs &defs, TFilterOptions options = {});
    ~TFilterExpression();

    bool Matches(const TRowStore &store, int row) const;

    struct Node;

private:
    std::unique_ptr<Node> m_root;
    TFilterOptions m_options;
};
