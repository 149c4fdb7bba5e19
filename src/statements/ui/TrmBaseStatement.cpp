/*
 * Supplies the merge fields of a statement's header and footer from the main dataset's current
 * row, and composes and prints the closing remarks. ProcessField lets the base class answer first,
 * then overwrites the value for the names it knows. Dataset values pass through MasterText, which
 * turns a missing dataset, a missing field or a null into empty text. The remarks take a separate
 * path: PrintStatementRemarks picks the text and prints it line by line.
 */
#include "statements/ui/TrmBaseStatement.h"

#include "foundation/translation/TranslateWord.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

namespace
{
const QString kParagraph = QStringLiteral("\r\n\r\n");

using Translate::Word;

// An empty value yields an empty string, so no caption is printed on its own; otherwise caption
// "Fax" and value "555" give "Fax:  555".
QString Labelled(const char *Name, const char *Default, const QString &Value)
{
    return Value.isEmpty() ? QString() : Word(Name, Default) + QStringLiteral(":  ") + Value;
}
} // namespace

QString TrmBaseStatement::MasterText(const QString &Name) const
{
    if (!ReportDMDataset)
        return {};
    TField *f = ReportDMDataset->FindField(Name);
    return f && !f->IsNull() ? f->AsString() : QString();
}

void TrmBaseStatement::ProcessField(const QString &FieldName, QString &FieldValue)
{
    // Runs first so that the assignments below win; a name matched by neither chain keeps what the
    // base class gave it.
    TrmBaseKDVReport::ProcessField(FieldName, FieldValue);
    auto is = [&FieldName](const char *Name) { return FieldName == QLatin1String(Name); };
    auto text = [this](const char *Name) { return MasterText(QString::fromLatin1(Name)); };

    // In group format the profile names skip this chain, because one row cannot speak for several
    // profiles.
    if (!GroupFormat) {
        if (is("Profile No"))
            FieldValue = text("ProfileNo");
        else if (is("Profile ID"))
            FieldValue = text("InterfaceID");
        else if (is("Profile Contact")) {
            QString contact;
            // Each part brings its own trailing space only when filled, so an empty first name
            // between "Ms" and "Lee" still gives "Ms Lee".
            for (const char *part : {"CourtesyTitle", "FirstName"}) {
                const QString v = text(part);
                if (!v.isEmpty())
                    contact += v + u' ';
            }
            FieldValue = contact + text("LastName");
        } else if (is("Profile Name"))
            FieldValue = text("Name");
        else if (is("Profile Address 1"))
            FieldValue = text("Address1");
        else if (is("Profile Address 2"))
            FieldValue = text("Address2");
        else if (is("Profile Suite/Apt"))
            FieldValue = text("AptSuite");
        else if (is("Profile City")) {
            const QString city = text("City");
            FieldValue = TSessionValues::Current().CountryVersionNo == 4 ? city.toUpper() : city;
        } else if (is("Profile State"))
            FieldValue = text("State");
        else if (is("Profile Zip"))
            FieldValue = text("Zip");
        else if (is("Profile Country"))
            FieldValue = text("Country");
        else if (is("Profile Phone"))
            FieldValue = Labelled("StrPhone", "Phone", text("Phone"));
        else if (is("Profile Fax"))
            FieldValue = Labelled("StrFax", "Fax", text("Fax"));
        else if (is("Profile Email"))
            FieldValue = Labelled("StrEmail", "E-Mail", text("Email"));
        else if (is("Profile VAT/ABN No"))
            FieldValue = text("ProfileMisc1");
    }
    // Starts a new chain instead of continuing the one above, so branch fields and the statement
    // type are served in group format too.
    if (is("Branch Name"))
        FieldValue = text("BranchName");
    else if (is("Branch Address"))
        FieldValue = text("BranchAddr");
    else if (is("Branch City/St/Zip"))
        FieldValue = text("BranchCityStZip");
    else if (is("Branch VAT/ABN No"))
        FieldValue = text("BranchMisc1");
    else if (is("Statement Type"))
        FieldValue = StmtProfileType;
}

QString TrmBaseStatement::FormatStatementRemarks() const
{
    QString text = BaseStmtMsg;
    if (ProfileRemarks) {
        const QString own = MasterText(QStringLiteral("StmtRemarks"));
        if (!own.isEmpty()) {
            if (!text.isEmpty())
                text += kParagraph;
            text += own;
        }
    }
    // The break is added only when something precedes the base remarks: message "A", profile
    // remarks "B" and base remarks "C" become three paragraphs, while "C" alone starts without
    // blank lines.
    if (!text.isEmpty())
        return text + kParagraph + BaseStmtRemarks;
    return BaseStmtRemarks;
}

void TrmBaseStatement::PrintStatementRemarks()
{
    QString text = StmtRemarks.isEmpty() ? FormatStatementRemarks() : StmtRemarks;
    const double width = PageWidth() - 1.0;
    while (!text.isEmpty()) {
        NewLine(1);
        // An empty text is the loop's only exit, so it relies on WrapText taking the returned line
        // off the front of text.
        const QString line = WrapText(text, width);
        PrintText(line, TTableColumnJustification::tcjCenter, 0.5, width);
    }
}
