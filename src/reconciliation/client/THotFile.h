#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QStringList>

class THotRecList;

// A BSP HOT file of versions up to 22: fixed columns by version, one
// document per qualifier-24 line with its amount (30), commission (39),
// refunded document (45) and payment (84) lines.
class THotFile
{
public:
    // The dialog's dates (invalid: not entered). FromDate and ToDate start as
    // these and take the file's billing period when no start date is given.
    THotFile(const QDate &StartDate, const QDate &EndDate);

    // Adds the documents of the file's text to List, sorted. Raises "Invalid
    // HOT File -- BFH record not found", "Invalid HOT File Version (<n>)" and
    // "'<text>' is not a valid date" for a document or billing date.
    void Read(QByteArrayView Bytes, THotRecList &List);

    // Ten digits and a last character that stands for a digit ("A" to "I"
    // and "J" to "R" for 1 to 9, "{" and "}" for 0); the sign it carries is
    // not applied.
    static qint64 SignedAmount(QByteArrayView Text);

    QDate FromDate, ToDate;
    // The agent codes met, sorted, each once.
    QStringList IATANoList;

private:
    struct TDocument;
    void Complete(const TDocument &Doc, THotRecList &List);
    QDate m_start, m_end;
};
