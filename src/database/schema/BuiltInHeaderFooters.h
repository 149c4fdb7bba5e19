#pragma once

#include <QByteArray>

// The page headers and footers a new agency prints with before anyone opens the layout
// designer: the agency's title lines, the report's titles and dates, the page number, and
// for invoices and statements the client's name and address with the document's heading.
// Each is a layout stream in the text format the designer reads, so a user can load one,
// change it and save it over.
namespace BuiltInHeaderFooters
{
struct TLayouts
{
    QByteArray Header;
    QByteArray Footer;
    QByteArray ReportHeader;
    QByteArray ReportFooter;
};

TLayouts Report();
TLayouts Invoice();
TLayouts Statement();
} // namespace BuiltInHeaderFooters
