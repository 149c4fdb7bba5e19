#pragma once

#include <QString>

#include <functional>

// A question a client module puts to the user. The client tier holds no
// widgets: the program's window layer answers with a message box, a test
// or an unattended run with a fixed answer. Without an answerer every
// question is answered No (or Cancel), so nothing is changed unasked.
class TClientPrompt
{
public:
    enum TKind { pkWarningYesNo, pkConfirmYesNo, pkInformationYesNo, pkWarningOkCancel };
    // True for Yes (or OK).
    using TAnswerer = std::function<bool(TKind Kind, const QString &Text)>;

    TAnswerer Answerer;

    bool Ask(TKind Kind, const QString &Text) const { return Answerer ? Answerer(Kind, Text) : false; }
};
