#pragma once

class TDataSet;
class TField;

// FieldByName for a name written in the code. Batches and screens set the
// same fields by name row after row: the position found is remembered per
// field definitions and name, and counts for every dataset built on those
// definitions (fields built on other definitions are looked up anew).
// Raises as FieldByName when there is no such field.
TField *FieldByLiteral(TDataSet &Ds, const char *Name);
// The same as FindField: null when there is no such field.
TField *FindFieldByLiteral(TDataSet &Ds, const char *Name);
