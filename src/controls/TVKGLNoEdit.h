#pragma once
// A lookup edit for a G/L account: digits (or digits, a blank and more) search account
// numbers starting with them, any other text searches names starting with it. The chosen
// account's number is GLNo and its name GLName.

#include "controls/TVKComboEdit.h"

enum TGLTypeFlag { glDetail = 0x01, glSummary = 0x02 };
using TGLTypes = int;
enum TGLDisplay { glno_and_name, glno_only };

class TVKGLNoEdit : public TVKComboEdit
{
    Q_OBJECT

public:
    explicit TVKGLNoEdit(QWidget* Parent = nullptr);
    ~TVKGLNoEdit() override;

    TGLTypes GLTypes = glDetail;
    TGLDisplay GLDisplay = glno_and_name;
    bool GLActiveOnly = true;
    qint32 GLMin = 0;
    qint32 GLMax = 99999999;
    QString GLName() const { return m_glName; }
    bool SortByName = false;

    qint64 GLNo() { return GetNumber(); }
    // 0 empties the edit; a number outside GLMin..GLMax or not in the accounts raises.
    void SetGLNo(qint64 No);
    // "number<TAB>name", taken without a lookup.
    void SetGLNoAndName(const QString& Text);

    // The module that answers G/L lookups, given to every G/L edit now and later.
    static TDMLocalBaseQuery* DefaultDSProvider();
    static void SetDefaultDSProvider(TDMLocalBaseQuery* Provider);
    // The agency's account number range a new edit takes (0 to 99999999 until set); an
    // agency without G/L categories (a maximum of 0) limits nothing.
    static void SetDefaultRange(qint32 Min, qint32 Max);

    void PrepareQuery(qint64 RecNo) override;
    bool RunQuery() override;
    void GetListItemText(QString& Text) override;
    void SelectCurrentRecord(const QString& Text) override;
    void ResolveText() override;
    void SetControlValue(const QString& TxtValue, qint64 NumValue) override;

protected:
    void TextEdited() override;

private:
    QString m_glName;
};
