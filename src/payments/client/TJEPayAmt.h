#pragma once
// Journal-entry accounts and amounts a reconciliation presets for the payment
// it starts: five G/L numbers and, per entry line, one amount for each.

#include <QtGlobal>

#include <array>

struct TJEPayAmtRec
{
    qint64 Amount1 = 0, Amount2 = 0, Amount3 = 0, Amount4 = 0, Amount5 = 0;
};

struct TJEPayAmt
{
    qint32 GLNo1 = 0, GLNo2 = 0, GLNo3 = 0, GLNo4 = 0, GLNo5 = 0;
    std::array<TJEPayAmtRec, 1000> JEPayAmtArray{};
};
using TJEPayAmtPtr = TJEPayAmt *;
