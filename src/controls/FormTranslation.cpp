/*
 * Puts translated words into a live widget tree in two passes. The first names the unnamed
 * captions, fetches the form's rows and sets each row's value on the window, widget, column
 * header, radio button or action it names. The second walks the whole tree, replaces the
 * placeholders still present and then settles how "&" in labels is shown. The order matters: rows
 * can reach a caption only once it has a name, and "&" can be judged only in the final words.
 */
#include "controls/FormTranslation.h"

#include "foundation/translation/TranslationManager.h"

#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBox>
#include <QtWidgets/QWidget>

#include <QtCore/QRegularExpression>

#include <functional>

namespace FormTranslation {

namespace {

// Kept in upper case because the row's property type is upper-cased before it is compared with
// them.
const QString Caption = QStringLiteral("CAPTION");
const QString Hint = QStringLiteral("HINT");
const QString Item = QStringLiteral("ITEM");

bool SameName(const QObject* O, const QString& UpperName)
{
    // The caller passes the name already in upper case. An empty name matches nothing, otherwise a
    // row without an object name would hit the first unnamed widget.
    return !UpperName.isEmpty() && O->objectName().toUpper() == UpperName;
}

template <typename T> T* FindNamed(QWidget* Component, const QString& UpperName)
{
    // The search covers all descendants but not Component itself, so a caller that means the
    // window has to test it separately. With duplicate names the first one found wins.
    const auto Children = Component->findChildren<T*>();
    for (T* C : Children)
        if (SameName(C, UpperName))
            return C;
    return nullptr;
}

// A group box of radio buttons stands for a radio group; its items are the buttons in order.
QList<QRadioButton*> RadioItems(QWidget* W)
{
    // Only direct children count, so radio buttons in a nested box don't shift the numbering. Any
    // other widget gives an empty list, which callers treat as having no items.
    if (!qobject_cast<QGroupBox*>(W))
        return {};
    return W->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
}

// The tab that shows W, when W is a page of a tab widget.
bool SetTabText(QWidget* W, const QString& Value)
{
    // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
    // grandparent, not its parent. A page of a plain stacked widget ends with Index -1 and is left
    // to the caller.
    auto* Stack = qobject_cast<QStackedWidget*>(W->parentWidget());
    auto* Tabs = Stack ? qobject_cast<QTabWidget*>(Stack->parentWidget()) : nullptr;
    const int Index = Tabs ? Tabs->indexOf(W) : -1;
    if (Index < 0)
        return false;
    Tabs->setTabText(Index, Value);
    return true;
}

bool SetCaption(QWidget* W, const QString& Value)
{
    // The order of the tests decides which text is the caption. A menu comes first because it is
    // also a window and would otherwise get a window title; a tab page comes before the text
    // property because its caption is on the tab. False means the widget has no caption to set.
    if (auto* M = qobject_cast<QMenu*>(W)) {
        M->setTitle(Value);
        return true;
    }
    if (auto* G = qobject_cast<QGroupBox*>(W)) {
        G->setTitle(Value);
        return true;
    }
    if (SetTabText(W, Value))
        return true;
    // The property lookup covers labels, buttons and edits alike without naming their classes.
    // Checking the index first matters, since setProperty on an undeclared name would just add a
    // dynamic property.
    if (W->metaObject()->indexOfProperty("text") >= 0)
        return W->setProperty("text", Value);
    if (W->isWindow()) {
        W->setWindowTitle(Value);
        return true;
    }
    return false;
}

void Substitute(TTranslationManager& M, const QString& Text, const std::function<void(const QString&)>& Set)
{
    // Texts without "%" are not set again, which spares the lookup and leaves the widget
    // untouched.
    if (Text.contains(QLatin1Char('%')))
        Set(M.StrSubstitute(Text));
}

void SubstituteWidget(QWidget* W, TTranslationManager& M)
{
    // The tests below are separate rather than exclusive, because one widget can carry several
    // kinds of text, such as a button with a tool tip.
    Substitute(M, W->windowTitle(), [W](const QString& S) { W->setWindowTitle(S); });
    Substitute(M, W->toolTip(), [W](const QString& S) { W->setToolTip(S); });
    Substitute(M, W->statusTip(), [W](const QString& S) { W->setStatusTip(S); });
    if (auto* L = qobject_cast<QLabel*>(W))
        Substitute(M, L->text(), [L](const QString& S) { L->setText(S); });
    if (auto* B = qobject_cast<QAbstractButton*>(W))
        Substitute(M, B->text(), [B](const QString& S) { B->setText(S); });
    if (auto* G = qobject_cast<QGroupBox*>(W))
        Substitute(M, G->title(), [G](const QString& S) { G->setTitle(S); });
    if (auto* E = qobject_cast<QLineEdit*>(W))
        Substitute(M, E->placeholderText(), [E](const QString& S) { E->setPlaceholderText(S); });
    if (auto* C = qobject_cast<QComboBox*>(W)) {
        for (int I = 0; I < C->count(); ++I)
            Substitute(M, C->itemText(I), [C, I](const QString& S) { C->setItemText(I, S); });
    }
    if (auto* T = qobject_cast<QTabWidget*>(W)) {
        for (int I = 0; I < T->count(); ++I) {
            Substitute(M, T->tabText(I), [T, I](const QString& S) { T->setTabText(I, S); });
            Substitute(M, T->tabToolTip(I), [T, I](const QString& S) { T->setTabToolTip(I, S); });
        }
    }
    if (auto* X = qobject_cast<QToolBox*>(W)) {
        for (int I = 0; I < X->count(); ++I)
            Substitute(M, X->itemText(I), [X, I](const QString& S) { X->setItemText(I, S); });
    }
    // A list widget is also an item view, so it is tested first: its words are in its items, while
    // for other views only the column headers are handled and the cells stay as data.
    if (auto* List = qobject_cast<QListWidget*>(W)) {
        for (int I = 0; I < List->count(); ++I) {
            QListWidgetItem* It = List->item(I);
            Substitute(M, It->text(), [It](const QString& S) { It->setText(S); });
        }
    } else if (auto* V = qobject_cast<QAbstractItemView*>(W); V && V->model()) {
        QAbstractItemModel* Model = V->model();
        for (int C = 0; C < Model->columnCount(); ++C)
            Substitute(M, Model->headerData(C, Qt::Horizontal).toString(),
                [Model, C](const QString& S) { Model->setHeaderData(C, Qt::Horizontal, S); });
    }
}

// The layout that holds W, searched from Top down.
QLayout* HoldingLayout(QLayout* Top, QWidget* W, int& Index)
{
    if (!Top)
        return nullptr;
    // Index is an output: the position of W within the returned layout, or -1 when the search
    // fails. Only nested layouts are entered, not the layouts of child widgets.
    Index = Top->indexOf(W);
    if (Index >= 0)
        return Top;
    for (int I = 0; I < Top->count(); ++I)
        if (QLayout* Found = HoldingLayout(Top->itemAt(I)->layout(), W, Index))
            return Found;
    return nullptr;
}

QWidget* FirstWidget(QLayoutItem* Item)
{
    if (!Item)
        return nullptr;
    // For an item that is a layout the search goes depth first, so a field wrapped in a row with a
    // button yields the field if it was added first. Spacers and empty cells give null.
    if (Item->widget())
        return Item->widget();
    if (QLayout* L = Item->layout())
        for (int I = 0; I < L->count(); ++I)
            if (QWidget* W = FirstWidget(L->itemAt(I)))
                return W;
    return nullptr;
}

// The control a caption stands for: the one beside it in its layout (the next cell of its
// row, the field of its form row, the next item of its box).
QWidget* FieldBeside(QLabel* L)
{
    int Index = -1;
    QLayout* Holder = L->parentWidget() ? HoldingLayout(L->parentWidget()->layout(), L, Index) : nullptr;
    if (auto* Grid = qobject_cast<QGridLayout*>(Holder)) {
        int Row = 0, Column = 0, RowSpan = 0, ColumnSpan = 0;
        Grid->getItemPosition(Index, &Row, &Column, &RowSpan, &ColumnSpan);
        // The span is added so that a wide caption skips its own cells: one in column 0 spanning 2
        // columns looks at column 2. An empty cell gives null.
        return FirstWidget(Grid->itemAtPosition(Row, Column + ColumnSpan));
    }
    if (auto* Form = qobject_cast<QFormLayout*>(Holder)) {
        int Row = 0;
        QFormLayout::ItemRole Role = QFormLayout::LabelRole;
        Form->getWidgetPosition(L, &Row, &Role);
        // Only a label in the label role has a field beside it; one that is itself the field, or
        // spans the row, gives null.
        return Role == QFormLayout::LabelRole ? FirstWidget(Form->itemAt(Row, QFormLayout::FieldRole)) : nullptr;
    }
    // For the last item of the box, itemAt returns null past the end and FirstWidget passes that
    // on.
    if (qobject_cast<QBoxLayout*>(Holder))
        return FirstWidget(Holder->itemAt(Index + 1));
    return nullptr;
}

// A caption's "&" marks the underlined letter of the control beside it; a label shows it so
// only with that control as its buddy. Without one the marks are taken out, so no "&"
// shows as text.
void ShowMnemonic(QLabel* L)
{
    // Matches an escaped "&&" or a mark before a letter. A lone "&" between spaces, as in "Terms &
    // Notes", is plain text and needs no change.
    static const QRegularExpression Marked(QStringLiteral("&&|&[^\\s&]"));
    // Rich text is left alone because "&" starts an entity there, and an existing buddy already
    // makes the label show its mark.
    if (L->buddy() || L->textFormat() == Qt::RichText || (L->textFormat() == Qt::AutoText && Qt::mightBeRichText(L->text()))
        || !Marked.match(L->text()).hasMatch())
        return;
    QWidget* Field = FieldBeside(L);
    // The buddy receives the focus when the shortcut is pressed, so a neighbour that takes no
    // focus, or is just another label, does not qualify.
    if (Field && Field->focusPolicy() != Qt::NoFocus && !qobject_cast<QLabel*>(Field)) {
        L->setBuddy(Field);
        return;
    }
    QString Text = L->text();
    // The escaped pairs are parked as a control character first, so that removing the single marks
    // cannot break them: "Save && E&xit" becomes "Save & Exit".
    Text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    Text.remove(QRegularExpression(QStringLiteral("&(?=\\S)")));
    Text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    L->setText(Text);
}

} // namespace

void NameCaptions(QWidget* Form)
{
    const auto Labels = Form->findChildren<QLabel*>();
    for (QLabel* L : Labels) {
        // A name set earlier is kept, so calling this again changes nothing for captions already
        // named.
        if (!L->objectName().isEmpty())
            continue;
        // A caption beside a field named "EditCity" becomes "LabelEditCity". Without a named field
        // it stays unnamed and no row can reach it.
        const QWidget* Field = L->buddy() ? L->buddy() : FieldBeside(L);
        if (Field && !Field->objectName().isEmpty() && !qobject_cast<const QLabel*>(Field))
            L->setObjectName(QStringLiteral("Label") + Field->objectName());
    }
}

QString TranslationName(const QString& FormName)
{
    const qsizetype N = FormName.size();
    // Only one digit after the underscore is cut: "OrderForm_2" gives "OrderForm", but
    // "OrderForm_12" is kept whole because the character before its last is not an underscore.
    if (N >= 2 && FormName.at(N - 2) == QLatin1Char('_') && FormName.at(N - 1) >= QLatin1Char('0')
        && FormName.at(N - 1) <= QLatin1Char('9'))
        return FormName.left(N - 2);
    return FormName;
}

bool TranslateObject(
    QWidget* Component, const QString& TranslationName, const TTranslationDFMDetailRow& Row, const QString& Value)
{
    const QString Property = Row.PropertyType.toUpper();
    const QString Object = Row.ObjectName.toUpper();
    // Beyond captions and hints only item rows are handled, and these need a column number, which
    // counts radio buttons from 1: 2 sets the second button. A number past the last button, or an
    // unknown control, reports false.
    if (Property != Caption && Property != Hint) {
        if (Row.ColumnNo <= 0 || Property != Item)
            return false;
        QWidget* Control = FindNamed<QWidget>(Component, Object);
        const auto Items = Control ? RadioItems(Control) : QList<QRadioButton*>();
        if (Row.ColumnNo > Items.size())
            return false;
        Items.at(Row.ColumnNo - 1)->setText(Value);
        return true;
    }
    // The window is tested before its descendants. It also answers to the translation name, so a
    // further instance whose object name carries a suffix still gets its rows.
    if (Component->isWindow() && (SameName(Component, Object) || Object == TranslationName.toUpper())) {
        if (Property == Caption)
            Component->setWindowTitle(Value);
        else
            Component->setToolTip(Value);
        return true;
    }
    if (QWidget* Control = FindNamed<QWidget>(Component, Object)) {
        auto* View = qobject_cast<QAbstractItemView*>(Control);
        // Header sections count from 0 and table columns from 1, hence the subtraction. A list
        // widget has no column captions and falls through to the plain caption and hint handling.
        if (View && !qobject_cast<QListWidget*>(Control) && Row.ColumnNo > 0) {
            // A column caption, whatever the property of the row.
            return View->model() && View->model()->setHeaderData(Row.ColumnNo - 1, Qt::Horizontal, Value);
        }
        if (Property == Caption)
            return SetCaption(Control, Value);
        Control->setToolTip(Value);
        return true;
    }
    // Actions are not widgets, so the search above cannot find them; they come last, and a widget
    // of the same name takes precedence.
    if (QAction* A = FindNamed<QAction>(Component, Object)) {
        if (Property == Caption)
            A->setText(Value);
        else
            A->setToolTip(Value);
        return true;
    }
    return false;
}

void LoadTranslations(QWidget* Form, TTranslationManager& Manager, const QString& OverrideFormName)
{
    const QString Name = !OverrideFormName.isEmpty() ? OverrideFormName : TranslationName(Form->objectName());
    // Done before the early return, so captions get their names even when the form has no rows.
    NameCaptions(Form);
    std::vector<TTranslationDFMDetailRow> Rows;
    if (Name.isEmpty() || !Manager.GetFormTranslations(Name, Rows))
        return;
    // Before a country is chosen every country's rows come back; the last applied would win
    // at random, so, as with named strings, the US words (country 1) stand for no country.
    const bool NoCountry = Manager.CurrentCountryNo() == 0;
    for (const auto& Row : Rows) {
        if (NoCountry && Row.CountryNo > 1)
            continue;
        const QString Value = Row.Value.contains(QLatin1Char('%')) ? Manager.StrSubstitute(Row.Value) : Row.Value;
        // The result is ignored on purpose: a row that fits nothing does not stop the others, and
        // of two rows for the same target the later one stays.
        TranslateObject(Form, Name, Row, Value);
    }
}

void SubstitutePlaceholders(QWidget* Root, TTranslationManager& Manager)
{
    // findChildren leaves out the root, so it is handled on its own.
    SubstituteWidget(Root, Manager);
    const auto Widgets = Root->findChildren<QWidget*>();
    for (QWidget* W : Widgets) {
        SubstituteWidget(W, Manager);
        // Runs after the label's substitution because the inserted words may bring their own "&".
        if (auto* L = qobject_cast<QLabel*>(W))
            ShowMnemonic(L);
    }
    const auto Actions = Root->findChildren<QAction*>();
    for (QAction* A : Actions) {
        // The text goes first: an action without a tool tip of its own reports one derived from
        // its text, and the reverse order would store that derived tip as a fixed one.
        Substitute(Manager, A->text(), [A](const QString& S) { A->setText(S); });
        Substitute(Manager, A->toolTip(), [A](const QString& S) { A->setToolTip(S); });
    }
}

void TranslateForm(QWidget* Form, const QString& OverrideFormName)
{
    TTranslationManager& M = Translate::TranslationManager();
    LoadTranslations(Form, M, OverrideFormName);
    SubstitutePlaceholders(Form, M);
}

} // namespace FormTranslation
