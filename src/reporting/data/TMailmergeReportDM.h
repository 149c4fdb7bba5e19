#pragma once

#include "foundation/files/TextFile.h"
#include "foundation/money/TMoneyFormat.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/ClientDataSet.h"
#include "reporting/data/MailmergeText.h"
#include "reporting/reports/ReportFormat.h"

#include <QStringList>

// The mail-merge export of a report data module: the report's records as a
// delimited text file with a header line, for word processors. Base is the
// client module base the report data module derives from; KnowsFloat says
// whether a FLOAT item of the field list formats as a decimal.
template <class Base, bool KnowsFloat>
class TMailmergeReportDM : public Base
{
public:
    using Base::Base;

    // The agency's delimiter read at login, the same one the list exports use
    // (TAB when none is set); a comma makes quoted fields.
    static inline QString &MailmergeDelimiter = TGlobalDefaults::Instance().DelimChar;
    // The user's decimal separator.
    TFormatSettings FormatSettings = TFormatSettings::Current();

    // ForcedType ftUnknown: the field's own type, else ftString, ftCurrency or ftFloat.
    virtual void GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text, TFieldType ForcedType)
    {
        const TField *f = Dataset.FieldByName(FieldName);
        if (f->IsNull()) {
            Text.clear();
            return;
        }
        const TFieldType type = ForcedType != ftUnknown ? ForcedType : f->DataType();
        if (type == ftCurrency) {
            TMoneyFormat money;
            money.DecimalSeparator = FormatSettings.DecimalSeparator;
            money.ThousandSeparator = QChar();
            Text = money.Format(f->DataType() == ftCurrency ? f->AsCurrency() : f->AsLargeInt());
        } else if (type == ftFloat) {
            double value = 0;
            try {
                value = f->AsFloat();
            } catch (const Exception &) {
                value = 0;
            }
            Text = ReportFormat::FormatFloat(QStringLiteral("0.00"), value).replace(u'.', FormatSettings.DecimalSeparator);
        } else if (type == ftDate || type == ftDateTime || type == ftTimeStamp) {
            // The user's short date; a time only when there is one.
            Text = ReportFormat::FormatDateTime(QString(), f->AsDateTime());
        } else {
            Text = MailmergeText::FirstLine(f->AsString());
        }
    }

    virtual void GetMailmergeHeader(TDataSet &Dataset, QString &Header)
    {
        Header.clear();
        bool first = true;
        for (const Column &c : Columns(Dataset)) {
            MailmergeText::AppendField(c.Heading, Header, MailmergeDelimiter, first);
            first = false;
        }
        Header = Header.toUpper();
    }

    // The current record's line, or Values each trimmed; then the next record.
    virtual void GetMailmergeRecord(TDataSet &Dataset, const QStringList *Values, QString &Line)
    {
        Line.clear();
        bool first = true;
        if (Values) {
            for (const QString &v : *Values) {
                MailmergeText::AppendField(v.trimmed(), Line, MailmergeDelimiter, first);
                first = false;
            }
        } else {
            for (const Column &c : Columns(Dataset)) {
                QString text;
                GetFieldText(Dataset, c.Name, text, c.ForcedType);
                MailmergeText::AppendField(text, Line, MailmergeDelimiter, first);
                first = false;
            }
        }
        Dataset.Next();
    }

    // Empty: every visible field that is not a nested table.
    virtual void GetMailmergeFields(QString &Fields) { Fields.clear(); }
    virtual TDataSet *GetMailmergeDataset() { return this->GetMainQueryDataset(); }

    // Whether the export is done once Dataset is at its end. A detail of the
    // main query goes on with the next main record's details.
    virtual bool IsMailmergeEOF(TDataSet *Dataset, TDataSet *DetailDataset)
    {
        TDataSet *ds = Dataset ? Dataset : GetMailmergeDataset();
        if (!ds->Eof())
            return false;
        if (DetailDataset) {
            DetailDataset->Next();
            return DetailDataset->Eof();
        }
        TDataSet *main = this->GetMainQueryDataset();
        if (ds == main)
            return true;
        main->Next();
        return main->Eof();
    }

    // The header, then one line per record; no line for a record that is not
    // there (an empty result, a main record without details). The lines made
    // so far are written also when a step fails.
    virtual void GenerateMailmerge(const QString &FileName, TDataSet *Dataset = nullptr)
    {
        TDataSet *ds = Dataset ? Dataset : GetMailmergeDataset();
        std::unique_ptr<TTextFile> file = TTextFile::Create(FileName);
        try {
            QString line;
            GetMailmergeHeader(*ds, line);
            file->WriteStr(line);
            TDataSet *main = this->GetMainQueryDataset();
            if (main && ds != main)
                main->First();
            ds->First();
            for (;;) {
                if (!ds->Eof()) {
                    GetMailmergeRecord(*ds, nullptr, line);
                    file->WriteStr(line);
                } else if (IsMailmergeEOF(ds, nullptr)) {
                    break;
                }
            }
        } catch (...) {
            file->Close();
            throw;
        }
        file->Close();
    }

private:
    struct Column
    {
        QString Name, Heading;
        TFieldType ForcedType = ftUnknown;
    };

    QList<Column> Columns(TDataSet &Dataset)
    {
        QString fields;
        GetMailmergeFields(fields);
        QList<Column> columns;
        if (fields.trimmed().isEmpty()) {
            for (int i = 0; i < Dataset.FieldCount(); ++i) {
                const TField *f = Dataset.Fields(i);
                if (f->Visible && f->DataType() != ftDataSet)
                    columns << Column{f->FieldName(), f->DisplayLabel(), ftUnknown};
            }
            return columns;
        }
        for (const MailmergeText::TItem &item : MailmergeText::ParseFieldList(fields, KnowsFloat))
            columns << Column{item.Name, item.Heading.isEmpty() ? item.Name : item.Heading, item.ForcedType};
        return columns;
    }
};
