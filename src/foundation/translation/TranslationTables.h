#pragma once
// The rows of the translation table: one header with language, message and form
// tables. Kept sorted in the orders the lookups depend on.

#include <QtCore/QByteArray>
#include <QtCore/QDate>
#include <QtCore/QString>
#include <memory>
#include <vector>

class TClientDataSet;

struct TTranslationLanguageRow {
    int CountryNo = 0;
    QString LanguageCode;
    QString CountryCode;
    QString LanguageName;
    QString CountryName;
};

struct TTranslationMsgRow {
    QString UnitName;
    QString StringName;
    QString LanguageCode;
    QString CountryCode;
    int CountryNo = 0;
    QString Value;
};

struct TTranslationDFMDetailRow {
    QString ObjectName;
    QString PropertyType; // "CAPTION", "HINT" or "ITEM"
    int ColumnNo = 0; // 0: the object itself, else the 1-based item or column
    QString LanguageCode;
    QString CountryCode;
    int CountryNo = 0;
    QString Value;
};

struct TTranslationDFMRow {
    QString UnitName;
    QString FormName;
    std::vector<TTranslationDFMDetailRow>
        Details; // ObjectName;PropertyType;ColumnNo;LanguageCode;CountryNo;CountryCode
};

struct TTranslationTable {
    QString AppName;
    QString Version;
    QDate Date;
    std::vector<TTranslationLanguageRow> Languages; // CountryNo;LanguageCode;CountryCode
    std::vector<TTranslationMsgRow> Msgs; // StringName;LanguageCode;CountryNo;CountryCode;UnitName
    std::vector<TTranslationDFMRow> Forms; // FormName;UnitName

    // Each insert keeps its table in index order (equal keys keep insertion order).
    void InsertLanguage(TTranslationLanguageRow Row);
    void InsertMsg(TTranslationMsgRow Row);
    TTranslationDFMRow& InsertForm(TTranslationDFMRow Row);
    static void InsertDetail(TTranslationDFMRow& Form, TTranslationDFMDetailRow Row);
    void SortAll();
};

namespace TranslationTableFile {
// The table as a dataset JSON document, through the dataset engine (nested tables "Language", "Msg", "DFM"
// with "DFMDetail"). Read raises Exception when the text is no such document.
TTranslationTable Read(const QByteArray& Json);
QByteArray Write(const TTranslationTable& Table);
// Form rows as an open client dataset with the fields of the form detail table.
std::unique_ptr<TClientDataSet> DetailRowsDataSet(const std::vector<TTranslationDFMDetailRow>& Rows);
} // namespace TranslationTableFile
