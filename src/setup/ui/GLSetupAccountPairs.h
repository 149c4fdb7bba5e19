#pragma once
// An account edit of the G/L setup frames against its pair of row fields:
// GLNo<n> (null: none) and GLName<n>.

class TClientDataSet;
class TVKGLNoEdit;
class QString;

namespace GLSetupAccountPairs {

// A detail, active account, blank allowed, any number; shows number and name.
void Configure(TVKGLNoEdit &Edit);
// The pair's account into the edit without a lookup; a null number clears it.
void Load(TClientDataSet &Row, int Pair, TVKGLNoEdit &Edit);
// The edit's account into the pair; a blank edit stores null number and name.
void Store(TVKGLNoEdit &Edit, TClientDataSet &Row, int Pair);
// "<number> <name>" of the pair for the list; empty for none.
QString Text(TClientDataSet &Row, int Pair);

} // namespace GLSetupAccountPairs
