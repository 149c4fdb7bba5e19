#pragma once

#include <QString>

// The declared type of a result column, as far as both engines can tell it.
enum class TSqlColumnType {
    Other,      // a type the layer reads as text
    Boolean,
    SmallInt,
    Integer,
    BigInt,
    Numeric,    // exact, with Scale digits after the point (NUMERIC/DECIMAL)
    Float,
    Double,
    Char,       // fixed length, Size characters
    VarChar,    // Size characters; Size 0 when the column has no limit
    Text,       // text blob / unbounded text
    Blob,       // binary
    Date,
    Time,
    DateTime,
};

struct TSqlColumn
{
    QString Name;
    TSqlColumnType Type = TSqlColumnType::Other;
    // Characters for Char and VarChar; 0 otherwise.
    int Size = 0;
    // Digits after the point for Numeric; -1 when the engine does not say
    // (a PostgreSQL NUMERIC without limits, e.g. a SUM); 0 otherwise.
    int Scale = 0;
    // False when the engine takes the column for NOT NULL. A hint only: on
    // PostgreSQL a NOT NULL table column read through an outer join still
    // says false. Expressions count as nullable.
    bool Nullable = true;

    bool IsText() const { return Type == TSqlColumnType::Char || Type == TSqlColumnType::VarChar || Type == TSqlColumnType::Text; }
};
