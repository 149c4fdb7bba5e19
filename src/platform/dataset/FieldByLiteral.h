#pragma once

class TDataSet;
class TField;

// FieldByName for a name written in the code. Batches and screens set the
// same fields by name row after row: the position found is remembered per
// dataset and name, and counts while the field there still has that name
// (rebuilt fields, other definitions and datasets at a reused address fall
// back to the look-up). Raises as FieldByName when there is no such field.
TField *FieldByLiteral(TDataSet &Ds, const char *Name);
