/*
 * Keeps a set of check marks in a drop-down list and shows it as a one-line summary in the edit.
 * The marks in m_list are the state itself; m_lookupList runs parallel to the items and supplies
 * the value behind each. A changed mark leads to RefreshDisplay, which rebuilds the summary and
 * announces a change; bulk changes set m_refreshing so that this happens once, at the end. Callers
 * read the marks as a value list, a bit map or an SQL condition. Set the items first, then the
 * offset, then the lookup, since the first two discard the lookup.
 */
#include "controls/TVKComboCheckList.h"

#include "controls/TVKCheckListBox.h"
#include "foundation/sql/SQLProcs.h"
#include "foundation/system/GlobalConsts.h"
#include "platform/dataset/Params.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QMenu>

namespace {

constexpr int MaxHintLength = 1024;
constexpr int MaxInitValues = 1024;
constexpr int MaxMenuItems = 250;

// The entries of a value list, one per item; an entry in quotes may hold commas.
QStringList SplitEntries(const QString& List)
{
    // One quote character serves the whole list: the double quote if it occurs anywhere, else the
    // single one. So '1,2',3 gives the entries 1,2 and 3.
    const QChar Quote = List.contains(QLatin1Char('"')) ? QLatin1Char('"') : QLatin1Char('\'');
    QStringList Entries;
    QString Entry;
    bool InQuotes = false;
    for (qsizetype I = 0; I < List.size(); ++I) {
        const QChar C = List.at(I);
        if (C == Quote) {
            // A doubled quote inside quotes stands for one literal quote; the second is skipped.
            if (InQuotes && I + 1 < List.size() && List.at(I + 1) == Quote) {
                Entry += C;
                ++I;
            } else {
                InQuotes = !InQuotes;
            }
        } else if (C == QLatin1Char(',') && !InQuotes) {
            Entries << Entry.trimmed();
            Entry.clear();
        } else {
            Entry += C;
        }
    }
    Entries << Entry.trimmed();
    return Entries;
}

QString FirstWord(const QString& Caption)
{
    const QString T = Caption.trimmed();
    const qsizetype Blank = T.indexOf(QLatin1Char(' '));
    return (Blank < 0 ? T : T.left(Blank)).trimmed();
}

} // namespace

TVKComboCheckList::TVKComboCheckList(QWidget* Parent)
    : TVKCustomEdit(Parent)
{
    // The list starts without a parent; DropDown gives it one when it first opens.
    m_list = new TVKCheckListBox(this);
    m_list->setFont(font());
    connect(m_list, &QListWidget::itemChanged, this, [this] { RefreshDisplay(); });
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("M"));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        PopupMenuAboutToShow();
        m_menu->popup(m_list->viewport()->mapToGlobal(At));
    });
    setFocusPolicy(Qt::StrongFocus);
    RefreshDisplay();
}

TVKComboCheckList::~TVKComboCheckList()
{
    // The list lives in the window while it is shown; it goes with its edit.
    delete m_list;
}

QStringList TVKComboCheckList::Items() const
{
    QStringList L;
    for (int I = 0; I < m_list->count(); ++I)
        L << m_list->item(I)->text();
    return L;
}

void TVKComboCheckList::SetItems(const QStringList& Items)
{
    m_refreshing = true;
    m_list->clear();
    for (const QString& S : Items) {
        auto* It = new QListWidgetItem(S, m_list);
        // Without ItemIsUserCheckable Qt does not toggle the box itself. TVKCheckListBox toggles
        // on click and on Space, and with the flag a click on the box would count twice.
        It->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        It->setCheckState(Qt::Unchecked);
    }
    m_refreshing = false;
    m_lookupList.clear();
    RefreshDisplay();
}

int TVKComboCheckList::Count() const
{
    return m_list->count();
}

// A list as long as the items is taken by position. Otherwise only values equal to the first word
// of a caption are kept, in the order of List: A, B, X against "A one" and "B two" gives A, B. If
// the number kept still differs from the item count, RefreshDisplay replaces them with running
// numbers.
void TVKComboCheckList::SetLookup(const QStringList& List)
{
    m_lookupList.clear();
    if (List.size() == Count()) {
        m_lookupList = List;
    } else {
        const QStringList Captions = Items();
        for (const QString& V : List)
            for (const QString& Caption : Captions)
                if (FirstWord(Caption) == V)
                    m_lookupList << FirstWord(Caption);
    }
    RefreshDisplay();
}

void TVKComboCheckList::SetLookupValueOffset(int Offset)
{
    m_lookupValueOffset = Offset;
    m_lookupList.clear();
    RefreshDisplay();
}

// Only the size is compared. With offset 1 and three items the default values are 1, 2 and 3.
void TVKComboCheckList::RebuildLookupIfNeeded()
{
    if (m_lookupList.size() == Count())
        return;
    m_lookupList.clear();
    for (int I = 0; I < Count(); ++I)
        m_lookupList << QString::number(I + m_lookupValueOffset);
}

bool TVKComboCheckList::Checked(int Index) const
{
    // item() gives null for an index out of range, which counts as unchecked.
    QListWidgetItem* It = m_list->item(Index);
    return It && It->checkState() == Qt::Checked;
}

void TVKComboCheckList::SetChecked(int Index, bool Checked)
{
    if (QListWidgetItem* It = m_list->item(Index))
        It->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
}

bool TVKComboCheckList::AllChecked() const
{
    if (IsSubset)
        return false;
    for (int I = 0; I < Count(); ++I)
        if (!Checked(I))
            return false;
    return true;
}

void TVKComboCheckList::SetAllChecked(bool Checked)
{
    // Each SetChecked would otherwise refresh the summary through itemChanged and could announce
    // every step in between.
    m_refreshing = true;
    for (int I = 0; I < Count(); ++I)
        SetChecked(I, Checked);
    m_refreshing = false;
    RefreshDisplay();
}

void TVKComboCheckList::InvertAll()
{
    m_refreshing = true;
    for (int I = 0; I < Count(); ++I)
        SetChecked(I, !Checked(I));
    m_refreshing = false;
    RefreshDisplay();
}

bool TVKComboCheckList::SomethingChecked() const
{
    return CheckedCount() > 0;
}

int TVKComboCheckList::CheckedCount() const
{
    int N = 0;
    for (int I = 0; I < Count(); ++I)
        N += Checked(I) ? 1 : 0;
    return N;
}

QString TVKComboCheckList::CheckedValueList() const
{
    QStringList L;
    for (int I = 0; I < Count() && I < m_lookupList.size(); ++I)
        if (Checked(I))
            L << m_lookupList.at(I);
    return L.join(QLatin1Char(','));
}

QString TVKComboCheckList::LiteralValueList() const
{
    QStringList L;
    for (int I = 0; I < Count(); ++I)
        if (Checked(I))
            L << m_list->item(I)->text();
    return L.join(QLatin1Char(','));
}

int TVKComboCheckList::CheckedValueBitMap() const
{
    const int N = CheckedCount();
    if (N > 0 && N == Count())
        return 65535;
    int Map = 0;
    for (int I = 0; I < Count() && I < 16; ++I)
        if (Checked(I))
            Map |= 1 << I;
    return Map;
}

void TVKComboCheckList::SetCheckedValueBitMap(int Map)
{
    if (Map == 65535 || Map == 0) {
        SetAllChecked(Map != 0);
        return;
    }
    m_refreshing = true;
    // Stops once no set bit is left, so a map of 5 checks items 0 and 2, clears item 1 and leaves
    // later items as they were. The bound of 31 keeps the shift within an int.
    for (int I = 0; I < Count() && I < 31 && (Map >> I) != 0; ++I)
        SetChecked(I, (Map >> I) & 1);
    m_refreshing = false;
    RefreshDisplay();
}

// Only adds marks and removes none; an empty string changes nothing. Values are compared
// untrimmed, unknown ones are skipped, and of equal lookup values the first item is marked.
void TVKComboCheckList::SetInitValues(const QString& Values)
{
    if (Values == QLatin1String("*")) {
        SetAllChecked(true);
        return;
    }
    RebuildLookupIfNeeded();
    m_refreshing = true;
    const QStringList List = Values.isEmpty() ? QStringList() : Values.split(QLatin1Char(',')).mid(0, MaxInitValues);
    for (const QString& V : List) {
        const qsizetype I = m_lookupList.indexOf(V);
        if (I >= 0)
            SetChecked(int(I), true);
    }
    m_refreshing = false;
    RefreshDisplay();
}

void TVKComboCheckList::SetShowNone(bool Show)
{
    m_showNone = Show;
    RefreshDisplay();
}

void TVKComboCheckList::SetMaxDropDownWidth(int Width)
{
    // DropDown widens a self-adjusting list to at least this width; 0 leaves the computed width
    // alone.
    m_maxDropDownWidth = Width < m_list->width() ? 0 : Width;
}

void TVKComboCheckList::RefreshDisplay()
{
    if (m_refreshing)
        return;
    RebuildLookupIfNeeded();
    QStringList Captions;
    // An empty list never counts as all checked here, so it shows as none.
    bool All = !IsSubset && Count() > 0;
    for (int I = 0; I < Count(); ++I) {
        if (Checked(I))
            Captions << m_list->item(I)->text();
        else
            All = false;
    }
    QString S = Captions.join(QLatin1Char('/'));
    const bool None = S.isEmpty();
    if (All)
        S = GlobalConsts::StrAll;
    else if (None)
        S = GlobalConsts::StrNone;
    setText(None && !All && !m_showNone ? QString() : QLatin1Char('[') + S + QLatin1Char(']'));
    // Two of three items, A and B, show as [A/B] with the hint "A, B"; a single A has the hint
    // [A].
    QString Hint = S.contains(QLatin1Char('/')) ? QString(S).replace(QLatin1Char('/'), QStringLiteral(", "))
                                                : QLatin1Char('[') + S + QLatin1Char(']');
    if (Hint.size() > MaxHintLength)
        Hint = Hint.left(MaxHintLength) + QStringLiteral(" ...");
    // The tool tip doubles as the record of the last state: an unchanged hint means no signal, so
    // a refresh that alters nothing stays silent.
    if (Hint != toolTip()) {
        setToolTip(Hint);
        setStatusTip(Hint);
        m_valueChanged = true;
        emit OnValueChanged(this);
    }
}

void TVKComboCheckList::GetControlValue(QString& TxtValue, qint64& NumValue)
{
    NumValue = 0;
    TxtValue = AllChecked() ? QStringLiteral("*") : CheckedValueList();
}

void TVKComboCheckList::SetControlValue(const QString& TxtValue, qint64 /*NumValue*/)
{
    if (TxtValue == QLatin1String("*")) {
        SetAllChecked(true);
        return;
    }
    // SetInitValues only adds marks, so the old ones go first. They go silently, or listeners
    // would see a passing state with nothing checked.
    m_refreshing = true;
    for (int I = 0; I < Count(); ++I)
        SetChecked(I, false);
    m_refreshing = false;
    SetInitValues(TxtValue);
}

// Without entries, a positive Offset gives a number (offset 10, index 2 gives 12), else the lookup
// value is used. With entries, one item may stand for several values: the entry 1,2 gives both. An
// item beyond the entries gives one empty value.
QStringList TVKComboCheckList::ItemValues(int Index, const QStringList& Entries, int Offset) const
{
    if (Entries.isEmpty()) {
        if (Offset > 0)
            return {QString::number(Offset + Index)};
        return {Index < m_lookupList.size() ? m_lookupList.at(Index) : QString()};
    }
    const QString Entry = Index < Entries.size() ? Entries.at(Index) : QString();
    QStringList Values;
    for (const QString& V : Entry.split(QLatin1Char(',')))
        Values << V.trimmed();
    return Values;
}

// An empty result means no condition is needed, or nothing is checked.
TCheckListValues TVKComboCheckList::InValues(const QString& ValueList, int Offset, bool AllowNot) const
{
    const_cast<TVKComboCheckList*>(this)->RebuildLookupIfNeeded();
    const int N = CheckedCount();
    // A negated condition lets through values that belong to no item, so neither shortcut,
    // dropping the condition or negating it, is taken while one of these flags is set.
    const bool Restricting = IsSubset || InactiveHidden;
    if (N == 0 || (AllowNot && N == Count() && !Restricting))
        return {};
    const QStringList Entries = ValueList.isEmpty() ? QStringList() : SplitEntries(ValueList);
    TCheckListValues R;
    int LastUnchecked = -1;
    for (int I = 0; I < Count(); ++I) {
        if (Checked(I))
            R.Values << ItemValues(I, Entries, Offset);
        else
            LastUnchecked = I;
    }
    // With one item unchecked, naming that one is shorter: of five items with values 0 to 4 and
    // only the fourth unchecked, the result is 3, negated. LastUnchecked is then that single item.
    if (AllowNot && !Restricting && Count() > 2 && N == Count() - 1) {
        R.Negate = true;
        R.Values = ItemValues(LastUnchecked, Entries, Offset);
    }
    return R;
}

// Returns an empty string when there is nothing to restrict, so the caller must not join it
// blindly with And. Only the values are quoted; FieldName goes in as it stands.
QString TVKComboCheckList::BuildInCondition(
    const QString& FieldName, const QString& ValueList, int Offset, bool AllowNot) const
{
    const TCheckListValues V = InValues(ValueList, Offset, AllowNot);
    if (V.IsEmpty())
        return {};
    QStringList Quoted;
    for (const QString& S : V.Values)
        Quoted << SQLProcs::QuotedSQLStr(S);
    if (V.Negate && Quoted.size() == 1)
        return FieldName + QStringLiteral("<>") + Quoted.first();
    return FieldName + (V.Negate ? QStringLiteral(" Not In (") : QStringLiteral(" In (")) + Quoted.join(QLatin1Char(','))
        + QLatin1Char(')');
}

void TVKComboCheckList::SetParamValue(TParam& P, TParam* CompareType)
{
    // P and CompareType stay untouched here, so they must already hold what the query takes as no
    // restriction.
    if (AllChecked() || !SomethingChecked())
        return;
    // Negation is allowed only when CompareType can tell the query about it.
    const TCheckListValues V = InValues(QString(), 0, CompareType != nullptr);
    if (V.IsEmpty())
        return;
    P.SetAsString(V.Values.join(QLatin1Char(',')));
    if (CompareType)
        CompareType->SetAsInteger(V.Negate ? SQLProcs::scNotIn : SQLProcs::scIn);
}

bool TVKComboCheckList::IsDroppedDown() const
{
    return m_list->isVisible() || m_list->hasFocus();
}

void TVKComboCheckList::ButtonClick()
{
    DropDown();
}

void TVKComboCheckList::DropDown()
{
    if (IsDroppedDown()) {
        CloseUp();
        return;
    }
    // Width.
    int Width = width();
    if (m_autoAdjustDropDownWidth) {
        const QFontMetrics FM(font());
        int Widest = 0;
        for (int I = 0; I < Count(); ++I)
            Widest = std::max(Widest, FM.horizontalAdvance(m_list->item(I)->text()));
        // Room for the check box of each row besides the caption.
        Width = std::max(Widest + 8 + FM.height() + 8, m_list->width());
        if (m_maxDropDownWidth > Width)
            Width = m_maxDropDownWidth;
    }
    // Height: whole rows, one more than shown.
    const int Row = std::max(m_list->sizeHintForRow(0), QFontMetrics(font()).height());
    int Rows = Count();
    if (m_maxHeight >= 0 && m_maxHeight < Rows)
        Rows = m_maxHeight;
    // With 3 rows shown, a row height of 20 and a frame of 1 this gives 4 * 20 - 1 + 2 = 81.
    const int Height = (Rows + 1) * Row - 1 + 2 * m_list->frameWidth();

    // The list lives in the nearest scrolling window around the edit, else the edit's window.
    QWidget* Host = window();
    for (QWidget* W = parentWidget(); W && !W->isWindow(); W = W->parentWidget()) {
        if (auto* Area = qobject_cast<QAbstractScrollArea*>(W)) {
            Host = Area->viewport();
            break;
        }
    }
    if (m_list->parentWidget() != Host)
        m_list->setParent(Host);
    QPoint At = mapTo(Host, QPoint(0, height()));
    // Flips above the edit only if the list does not fit below and does fit above. In a host 300
    // high, an edit at 250 and 20 high with a list of 81 would end at 351, so the list goes to
    // 169.
    if (At.y() + Height > Host->height() && mapTo(Host, QPoint(0, 0)).y() - Height >= 0)
        At.setY(mapTo(Host, QPoint(0, 0)).y() - Height);
    m_list->setGeometry(At.x(), At.y(), Width, Height);
    if (m_list->currentRow() < 0 && Count() > 0)
        m_list->setCurrentRow(0);
    // setParent hides the list, so it is shown after that, and it must be visible before it can
    // take the focus.
    m_list->show();
    m_list->raise();
    m_list->setFocus(Qt::PopupFocusReason);
}

void TVKComboCheckList::CloseUp()
{
    // Read before hide, because hiding a focused list runs its focusOutEvent, which already calls
    // DoCloseUp; only a list without focus needs the call below.
    const bool HadFocus = m_list->hasFocus();
    m_list->hide();
    if (!HadFocus)
        DoCloseUp();
    setFocus(Qt::OtherFocusReason);
}

void TVKComboCheckList::DoCloseUp()
{
    RefreshDisplay();
}

void TVKComboCheckList::keyPressEvent(QKeyEvent* E)
{
    switch (E->key()) {
    case Qt::Key_Space:
        DropDown();
        E->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Backspace:
        E->accept();
        return;
    default:
        break;
    }
    // Typing never changes the summary.
    if (!E->text().isEmpty() && E->text().at(0).isPrint()) {
        E->accept();
        return;
    }
    // Delete carries no printable text, so the test above does not catch it.
    if (E->key() == Qt::Key_Delete) {
        E->accept();
        return;
    }
    TVKCustomEdit::keyPressEvent(E);
}

// Built anew at each opening so that the ticks match the list and the captured indexes fit the
// present items. Above 250 items only the two commands for the whole list are offered.
void TVKComboCheckList::PopupMenuAboutToShow()
{
    m_menu->clear();
    m_menu->addAction(tr("Select All"), this, [this] { SetAllChecked(true); });
    m_menu->addAction(tr("Invert All"), this, [this] { InvertAll(); });
    if (Count() > MaxMenuItems)
        return;
    m_menu->addSeparator();
    for (int I = 0; I < Count(); ++I) {
        QAction* A = m_menu->addAction(m_list->item(I)->text());
        A->setCheckable(true);
        A->setChecked(Checked(I));
        connect(A, &QAction::triggered, this, [this, I] { SetChecked(I, !Checked(I)); });
    }
}
