#pragma once

#include "reporting/engines/TPagedDocumentWriter.h"

// Plain text: fixed rows of 10 points and columns of a 10-point Courier
// character, pages run on without breaks, no lines or boxes.
class TTextDocumentWriter : public TPagedDocumentWriter
{
public:
    static constexpr double kRowHeight = 10.0 / 72.0;
    static constexpr double kColumnWidth = 6.0 / 72.0;

    double TextHeight() const override { return kRowHeight; }
    // A character a column, whatever the font: columns are laid out in characters.
    double TextWidth(const QString &text) const override { return double(text.size()) * kColumnWidth; }
    // A plain text file keeps its columns to the character, as fixed-width readers take them.
    bool MarksCutText() const override { return false; }

protected:
    void WriteFile(const std::vector<TPage> &pages) override;
};
