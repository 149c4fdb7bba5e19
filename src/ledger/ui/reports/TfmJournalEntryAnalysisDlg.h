#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <QVector>

#include <memory>

class QComboBox;
class QLineEdit;
class TDateEdit;
class TDMLocalJournalEntryAnalysis;

// "Journal Entry Analysis Report": entries by activity dates, type, posted
// state or number, or exactly the entries a caller lists in JEList, as a
// report or a mail-merge file.
class TfmJournalEntryAnalysisDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmJournalEntryAnalysisDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmJournalEntryAnalysisDlg() override;

    TDateEdit *EditFromDate = nullptr, *EditToDate = nullptr;
    QComboBox *ComboType = nullptr, *ComboStatus = nullptr, *ComboFormat = nullptr;
    QLineEdit *EditJENo = nullptr;
    // When a caller fills it, the report covers exactly these entries.
    QVector<qint64> JEList;

    TDMLocalJournalEntryAnalysis &AnalysisDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }

    // The report's title for the current criteria.
    QString Title() const;

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalJournalEntryAnalysis> m_dm;
};
