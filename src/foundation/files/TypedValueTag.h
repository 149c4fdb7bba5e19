#pragma once

#include <QtGlobal>

// The one-byte tag in front of every value of a typed value stream (layout
// streams, password archive files). The numbers are stored; never change them.
enum class TTypedValueTag : quint8 {
    Int8 = 2,
    Int16 = 3,
    Int32 = 4,
    Extended = 5,
    AnsiString = 6,
    False = 8,
    True = 9,
    LongAnsiString = 12,
    DateTime = 17,
    WideString = 18,
    Int64 = 19,
    Utf8String = 20,
};
