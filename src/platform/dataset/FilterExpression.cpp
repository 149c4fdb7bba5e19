/*
 * Parses a filter text once into a tree of nodes, then evaluates that tree against single rows of
 * a row store. Parser splits the whole text into tokens and builds the tree by recursive descent,
 * resolving field names to column indexes and types on the way, so syntax errors and unknown
 * fields surface in the constructor. Evaluator walks the tree for one row, reading cells through
 * FieldOperand and bringing unlike operands to one kind through Align. Logic is two-valued: a null
 * counts as false wherever a truth value is needed. After parsing the tree stays fixed, except for
 * the pattern cache of Like nodes.
 */
#include "platform/dataset/FilterExpression.h"

#include "platform/dataset/FieldValue.h"
#include "platform/dataset/RowStore.h"

#include <QRegularExpression>
#include <cmath>
#include <vector>

// The kind decides which other members carry meaning. Operands sit in kids in text order: two for
// Or, And, Cmp, Arith and Like, one for Not, IsNull, Neg and Func, and for In the tested value
// followed by the list. Evaluator indexes kids without checking, so Parser must keep to these
// counts.
struct TFilterExpression::Node {
    enum Kind { Const, Field, Or, And, Not, Cmp, In, IsNull, Arith, Neg, Func, Like };
    Kind kind = Const;
    QString op;                 // comparison, arithmetic or function name
    QVariant value;             // Const
    // Index in the TFieldDefs used for parsing, later passed to TRowStore::Cell; the store given
    // to Matches must have its columns in the same order.
    int field = -1;
    // Kept beside the index because the stored value alone does not tell its meaning: a currency
    // cell is a plain integer count of cents.
    TFieldType type = ftUnknown;
    bool negate = false;        // Is Not Null, Not In, Not Like
    std::vector<std::unique_ptr<Node>> kids;
    // Like: the pattern last compiled, kept while the pattern text stays.
    mutable bool likeCompiled = false;
    // Evaluation writes this cache through a const Node, so Matches calls on one expression must
    // not overlap in different threads.
    mutable QString likeText;
    mutable QRegularExpression likeRe;
};

namespace {

using Node = TFilterExpression::Node;

struct Token {
    enum Kind { End, Ident, Number, String, Symbol } kind = End;
    QString text;
    // Offset in the filter text, counted from 0; a negative value marks a name written in brackets
    // or double quotes.
    int pos = 0;
};

// Binding from loosest to tightest is Or, And, Not, comparison, + and -, * and /, sign, operand.
// Each level calls the next one for its operands and leaves a token it does not know to its
// caller, so "A=1 Or B=2 And C=3" groups as A=1 Or (B=2 And C=3).
class Parser
{
public:
    // Text and definitions are held by reference, so both must outlive the parser. Lex has to run
    // before anything peeks, as m_tokens is empty until then.
    Parser(const QString &text, const TFieldDefs &defs) : m_text(text), m_defs(defs) { Lex(); }

    std::unique_ptr<Node> Parse()
    {
        auto n = ParseOr();
        // Without this check "A=1 B=2" would be accepted as A=1 and the rest silently dropped.
        if (Peek().kind != Token::End)
            Fail(QStringLiteral("unexpected '%1'").arg(Peek().text));
        return n;
    }

private:
    const QString &m_text;
    const TFieldDefs &m_defs;
    std::vector<Token> m_tokens;
    size_t m_at = 0;

    [[noreturn]] void Fail(const QString &what) const
    {
        throw EDatabaseError(QStringLiteral("Filter expression '%1': %2 at position %3")
                                 .arg(m_text, what).arg(Peek().pos + 1));
    }

    void Lex()
    {
        const QString &s = m_text;
        int i = 0;
        const int n = int(s.size());
        while (i < n) {
            const QChar c = s[i];
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            t.pos = i;
            if (c.isLetter() || c == QLatin1Char('_')) {
                int j = i;
                // A dot belongs to the name, so "T.Code" is one token and is looked up whole.
                while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_') || s[j] == QLatin1Char('.')))
                    ++j;
                t.kind = Token::Ident;
                t.text = s.mid(i, j - i);
                i = j;
            } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
                const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
                const int j = int(s.indexOf(close, i + 1));
                if (j < 0)
                    throw EDatabaseError(QStringLiteral("Filter expression '%1': unterminated field name at position %2")
                                             .arg(s).arg(i + 1));
                t.kind = Token::Ident;
                t.text = s.mid(i + 1, j - i - 1);
                // Subtracting one keeps even a name at offset 0 negative, since -1 - 0 is -1.
                t.pos = -1 - i;  // quoted names are never keywords
                i = j + 1;
            } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
                int j = i;
                // Takes digits and dots in any mix; "1.2.3" becomes one token, which ParsePrimary
                // refuses as a bad number.
                while (j < n && (s[j].isDigit() || s[j] == QLatin1Char('.')))
                    ++j;
                if (j < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
                    ++j;
                    // A sign joins the number only right after the exponent letter: "1e-3" is one
                    // token, while "1-3" is three.
                    if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
                        ++j;
                    while (j < n && s[j].isDigit())
                        ++j;
                }
                t.kind = Token::Number;
                t.text = s.mid(i, j - i);
                i = j;
            } else if (c == QLatin1Char('\'')) {
                QString v;
                int j = i + 1;
                for (;;) {
                    if (j >= n)
                        throw EDatabaseError(QStringLiteral("Filter expression '%1': unterminated string at position %2")
                                                 .arg(s).arg(i + 1));
                    if (s[j] == QLatin1Char('\'')) {
                        // A doubled quote stands for one quote and does not end the text:
                        // 'O''Brien' yields O'Brien.
                        if (j + 1 < n && s[j + 1] == QLatin1Char('\'')) {
                            v += QLatin1Char('\'');
                            j += 2;
                            continue;
                        }
                        break;
                    }
                    v += s[j++];
                }
                t.kind = Token::String;
                t.text = v;
                i = j + 1;
            } else {
                static const char *const two[] = {"<>", "<=", ">=", "!="};
                t.kind = Token::Symbol;
                t.text = c;
                // A two-character operator replaces the single character: for "<=5" the text
                // becomes "<=" and i moves on by 2. The check below looks at the first character
                // alone, which is why "!" is in its list; a lone "!" passes here and is refused by
                // the parser.
                for (const char *op : two)
                    if (s.mid(i, 2) == QLatin1String(op))
                        t.text = QLatin1String(op);
                if (!QStringLiteral("=<>()+-*/,!").contains(c))
                    throw EDatabaseError(QStringLiteral("Filter expression '%1': unexpected character '%2' at position %3")
                                             .arg(s, QString(c)).arg(i + 1));
                i += int(t.text.size());
            }
            m_tokens.push_back(t);
        }
        // The closing End token means m_tokens is never empty, so Peek needs no bounds check. The
        // Accept functions match Ident or Symbol tokens and so cannot step past it.
        Token end;
        end.pos = n;
        m_tokens.push_back(end);
    }

    const Token &Peek() const { return m_tokens[m_at]; }
    // Stays on the End token instead of moving beyond it.
    Token Take() { return m_tokens[m_at < m_tokens.size() - 1 ? m_at++ : m_at]; }
    bool IsKeyword(const Token &t, const char *word) const
    {
        // Lex emits keywords as ordinary Ident tokens, and their place in the grammar decides. The
        // pos test keeps a quoted name such as [In] a field name.
        return t.kind == Token::Ident && t.pos >= 0 && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool AcceptKeyword(const char *word)
    {
        if (IsKeyword(Peek(), word)) {
            ++m_at;
            return true;
        }
        return false;
    }
    bool AcceptSymbol(const char *sym)
    {
        if (Peek().kind == Token::Symbol && Peek().text == QLatin1String(sym)) {
            ++m_at;
            return true;
        }
        return false;
    }
    void Expect(const char *sym)
    {
        if (!AcceptSymbol(sym))
            Fail(Peek().kind == Token::End ? QStringLiteral("'%1' expected at the end").arg(QLatin1String(sym))
                                           : QStringLiteral("'%1' expected, found '%2'").arg(QLatin1String(sym), Peek().text));
    }

    static std::unique_ptr<Node> Make(Node::Kind kind, QString op = QString())
    {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->op = std::move(op);
        return n;
    }

    std::unique_ptr<Node> ParseOr()
    {
        auto left = ParseAnd();
        while (AcceptKeyword("or")) {
            auto n = Make(Node::Or);
            n->kids.push_back(std::move(left));
            n->kids.push_back(ParseAnd());
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<Node> ParseAnd()
    {
        auto left = ParseNot();
        while (AcceptKeyword("and")) {
            auto n = Make(Node::And);
            n->kids.push_back(std::move(left));
            n->kids.push_back(ParseNot());
            left = std::move(n);
        }
        return left;
    }

    // Not takes a whole comparison but stops before And: "Not A=1 And B=2" means (Not A=1) And
    // B=2.
    std::unique_ptr<Node> ParseNot()
    {
        if (AcceptKeyword("not")) {
            auto n = Make(Node::Not);
            n->kids.push_back(ParseNot());
            return n;
        }
        return ParseComparison();
    }

    // Handles at most one comparison per level, so "A=B=C" stops at the second "=" and Parse
    // raises. With no operator the plain operand is returned, which lets a lone field serve as a
    // condition.
    std::unique_ptr<Node> ParseComparison()
    {
        auto left = ParseAdd();
        const Token &t = Peek();
        if (t.kind == Token::Symbol
            && (t.text == QLatin1String("=") || t.text == QLatin1String("<>") || t.text == QLatin1String("!=")
                || t.text == QLatin1String("<") || t.text == QLatin1String(">") || t.text == QLatin1String("<=")
                || t.text == QLatin1String(">="))) {
            QString op = Take().text;
            // Evaluator knows only "<>", so the other spelling must be replaced here.
            if (op == QLatin1String("!="))
                op = QStringLiteral("<>");
            auto n = Make(Node::Cmp, op);
            n->kids.push_back(std::move(left));
            n->kids.push_back(ParseAdd());
            return n;
        }
        if (AcceptKeyword("is")) {
            auto n = Make(Node::IsNull);
            n->negate = AcceptKeyword("not");
            if (!AcceptKeyword("null"))
                Fail(QStringLiteral("NULL expected after IS"));
            n->kids.push_back(std::move(left));
            return n;
        }
        bool negate = false;
        // Looks one token ahead before consuming "not"; if neither In nor Like follows, the word
        // stays in place and is reported as unexpected.
        if (IsKeyword(Peek(), "not") && m_at + 1 < m_tokens.size()
            && (IsKeyword(m_tokens[m_at + 1], "in") || IsKeyword(m_tokens[m_at + 1], "like"))) {
            ++m_at;
            negate = true;
        }
        if (AcceptKeyword("in")) {
            auto n = Make(Node::In);
            n->negate = negate;
            n->kids.push_back(std::move(left));
            Expect("(");
            // An empty list is allowed: In () is false for every value, and Not In () is true for
            // every non-null one.
            if (!AcceptSymbol(")")) {
                do
                    n->kids.push_back(ParseAdd());
                while (AcceptSymbol(","));
                Expect(")");
            }
            return n;
        }
        if (AcceptKeyword("like")) {
            auto n = Make(Node::Like);
            n->negate = negate;
            n->kids.push_back(std::move(left));
            n->kids.push_back(ParseAdd());
            return n;
        }
        return left;
    }

    std::unique_ptr<Node> ParseAdd()
    {
        auto left = ParseMul();
        // Looping and folding into left makes the operators left-associative: 10-4-3 becomes
        // (10-4)-3, which is 3. ParseMul works the same way.
        while (Peek().kind == Token::Symbol && (Peek().text == QLatin1String("+") || Peek().text == QLatin1String("-"))) {
            auto n = Make(Node::Arith, Take().text);
            n->kids.push_back(std::move(left));
            n->kids.push_back(ParseMul());
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<Node> ParseMul()
    {
        auto left = ParseUnary();
        while (Peek().kind == Token::Symbol && (Peek().text == QLatin1String("*") || Peek().text == QLatin1String("/"))) {
            auto n = Make(Node::Arith, Take().text);
            n->kids.push_back(std::move(left));
            n->kids.push_back(ParseUnary());
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<Node> ParseUnary()
    {
        if (AcceptSymbol("-")) {
            auto n = Make(Node::Neg);
            n->kids.push_back(ParseUnary());
            return n;
        }
        if (AcceptSymbol("+"))
            return ParseUnary();
        return ParsePrimary();
    }

    std::unique_ptr<Node> ParsePrimary()
    {
        const Token t = Peek();
        switch (t.kind) {
        case Token::End:
            Fail(QStringLiteral("operand expected at the end"));
        case Token::Number: {
            ++m_at;
            auto n = Make(Node::Const);
            bool ok = false;
            // Whole numbers are tried first so they stay exact 64-bit integers. "12" becomes an
            // integer; "12.5", or digits too large for 64 bits, falls through to a double.
            const qint64 i = t.text.toLongLong(&ok);
            if (ok)
                n->value = i;
            else {
                const double d = t.text.toDouble(&ok);
                if (!ok)
                    Fail(QStringLiteral("bad number '%1'").arg(t.text));
                n->value = d;
            }
            return n;
        }
        case Token::String: {
            ++m_at;
            auto n = Make(Node::Const);
            n->value = t.text;
            return n;
        }
        case Token::Symbol:
            if (AcceptSymbol("(")) {
                auto n = ParseOr();
                Expect(")");
                return n;
            }
            Fail(QStringLiteral("operand expected, found '%1'").arg(t.text));
        case Token::Ident:
            break;
        }
        ++m_at;
        // Only unquoted words can be literals or function names, so [Null] or "True" goes straight
        // to the field lookup. An unquoted null gives a Const whose value stays invalid.
        if (t.pos >= 0) {
            if (t.text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
                return Make(Node::Const);
            if (t.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                || t.text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                auto n = Make(Node::Const);
                n->value = t.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
                return n;
            }
            // The parenthesis is what makes a word a function; Upper without one is looked up as a
            // field.
            if (Peek().kind == Token::Symbol && Peek().text == QLatin1String("(")) {
                const QString fn = t.text.toUpper();
                if (fn != QLatin1String("UPPER") && fn != QLatin1String("LOWER") && fn != QLatin1String("TRIM"))
                    Fail(QStringLiteral("unknown function '%1'").arg(t.text));
                ++m_at;
                auto n = Make(Node::Func, fn);
                n->kids.push_back(ParseOr());
                Expect(")");
                return n;
            }
        }
        const int index = m_defs.IndexOf(t.text);
        if (index < 0)
            throw EDatabaseError(QStringLiteral("Filter expression '%1': Field '%2' not found").arg(m_text, t.text));
        auto n = Make(Node::Field);
        n->field = index;
        n->type = m_defs.Items(index).DataType;
        return n;
    }
};

enum class VKind { Null, Bool, Int, Float, Text, Time };

// Int and LongLong share one kind, so the width of an integer does not matter when comparing.
// Types not listed count as Text and are handled through toString.
VKind KindOf(const QVariant &v)
{
    if (VarIsNullOrUnassigned(v))
        return VKind::Null;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return VKind::Bool;
    case QMetaType::Int:
    case QMetaType::LongLong:
        return VKind::Int;
    case QMetaType::Double:
        return VKind::Float;
    case QMetaType::QDateTime:
        return VKind::Time;
    default:
        return VKind::Text;
    }
}

QVariant FieldOperand(const Node &n, const TRowStore &store, int row)
{
    const QVariant v = store.Cell(row, n.field);
    if (VarIsNullOrUnassigned(v))
        return {};
    switch (n.type) {
    case ftCurrency:
        // Cents become an amount so that filter texts can be written in currency units: 1234 cents
        // is 12.34, and CommAmt=12.34 matches it.
        return double(v.toLongLong()) / 100.0;
    case ftDate:
    case ftDateTime:
    case ftTimeStamp:
    case ftTime:
        // The held wall clock, as the filter's texts are read.
        return FieldValue::HeldDateTime(v);
    case ftBlob:
        return QString::fromUtf8(v.toByteArray());
    case ftSmallint:
    case ftInteger:
        return qint64(v.toInt());
    default:
        return v;
    }
}

// Brings two operands to one kind; false when they cannot be compared.
bool Align(QVariant &a, QVariant &b)
{
    // Compare and Arith deal with nulls before calling this. Equal kinds pass untouched, so two
    // texts are compared as text even when both look like numbers.
    VKind ka = KindOf(a), kb = KindOf(b);
    if (ka == kb)
        return true;
    // Tries a whole number before a double, like the parser does, and leaves the value unchanged
    // when the text is no number.
    auto toNumber = [](QVariant &v) {
        bool ok = false;
        const QString s = v.toString().trimmed();
        const qint64 i = s.toLongLong(&ok);
        if (ok) {
            v = i;
            return true;
        }
        const double d = s.toDouble(&ok);
        if (ok)
            v = d;
        return ok;
    };
    // The second call settles a remaining mix of integer and double: '5' against 5.5 first becomes
    // 5, then both sides become doubles. It cannot recurse further, since neither side is text any
    // more.
    if (ka == VKind::Text && (kb == VKind::Int || kb == VKind::Float))
        return toNumber(a) && Align(a, b);
    if (kb == VKind::Text && (ka == VKind::Int || ka == VKind::Float))
        return toNumber(b) && Align(a, b);
    if ((ka == VKind::Int && kb == VKind::Float) || (ka == VKind::Float && kb == VKind::Int)) {
        a = a.toDouble();
        b = b.toDouble();
        return true;
    }
    // ParseDateTime reads a text without zone as UTC, which is also how held wall clocks are
    // represented, so both sides compare without a zone shift.
    auto toTime = [](QVariant &v) {
        bool ok = false;
        const QDateTime dt = FieldValue::ParseDateTime(v.toString(), &ok);
        if (ok)
            v = dt;
        return ok;
    };
    if (ka == VKind::Time && kb == VKind::Text)
        return toTime(b);
    if (kb == VKind::Time && ka == VKind::Text)
        return toTime(a);
    // Coerce raises for a value it cannot read as boolean; that is turned into "not comparable" so
    // one odd value does not abort the filtering.
    auto toBool = [](QVariant &v) {
        try {
            v = FieldValue::Coerce(ftBoolean, v);
            return v.isValid();
        } catch (const EDatabaseError &) {
            return false;
        }
    };
    if (ka == VKind::Bool)
        return toBool(b);
    if (kb == VKind::Bool)
        return toBool(a);
    // Reached, for example, by a date against a number.
    return false;
}

class Evaluator
{
public:
    Evaluator(const TRowStore &store, int row, TFilterOptions options) : m_store(store), m_row(row), m_options(options) {}

    // Null travels upwards as an invalid QVariant through operands, arithmetic and functions; the
    // logical and comparing nodes always yield a bool.
    QVariant Eval(const Node &n) const
    {
        switch (n.kind) {
        case Node::Const:
            return n.value;
        case Node::Field:
            return FieldOperand(n, m_store, m_row);
        case Node::Or:
            return Truth(*n.kids[0]) || Truth(*n.kids[1]);
        case Node::And:
            return Truth(*n.kids[0]) && Truth(*n.kids[1]);
        case Node::Not:
            // Because a null operand is simply false, Not turns it into true: with X null, Not
            // (X=1) holds.
            return !Truth(*n.kids[0]);
        case Node::IsNull:
            return VarIsNullOrUnassigned(Eval(*n.kids[0])) != n.negate;
        case Node::Cmp:
            return Compare(n.op, Eval(*n.kids[0]), Eval(*n.kids[1]));
        case Node::In: {
            const QVariant left = Eval(*n.kids[0]);
            bool found = false;
            // Goes through Compare, so a list entry such as 'AB*' also matches by prefix. A null
            // entry equals nothing: 2 Not In (1, Null) is true.
            for (size_t i = 1; i < n.kids.size() && !found; ++i)
                found = Compare(QStringLiteral("="), left, Eval(*n.kids[i]));
            // A null tested value gives false for both In and Not In, so negate must not be
            // applied to it.
            return VarIsNullOrUnassigned(left) ? false : found != n.negate;
        }
        case Node::Like: {
            const QVariant left = Eval(*n.kids[0]);
            if (VarIsNullOrUnassigned(left))
                return false;
            const QString text = Eval(*n.kids[1]).toString();
            // A constant pattern is compiled once and reused for all rows; a pattern taken from a
            // field is recompiled whenever its text changes. The flag is needed because likeText
            // starts empty and would otherwise pass for an already compiled empty pattern. The
            // options never change for one expression, so the text is a sufficient key.
            if (!n.likeCompiled || text != n.likeText) {
                // % is any run of characters and _ exactly one, line breaks included.
                QString pattern;
                for (QChar c : text)
                    pattern += c == QLatin1Char('%')   ? QStringLiteral(".*")
                             : c == QLatin1Char('_') ? QStringLiteral(".")
                                                     : QRegularExpression::escape(QString(c));
                QRegularExpression::PatternOptions options = QRegularExpression::DotMatchesEverythingOption;
                if (m_options & foCaseInsensitive)
                    options |= QRegularExpression::CaseInsensitiveOption;
                // Anchoring makes the pattern cover the whole value: 'A%' matches "ABC" but not
                // "BAC".
                n.likeRe = QRegularExpression(QRegularExpression::anchoredPattern(pattern), options);
                n.likeText = text;
                n.likeCompiled = true;
            }
            return n.likeRe.match(left.toString()).hasMatch() != n.negate;
        }
        case Node::Neg: {
            const QVariant v = Eval(*n.kids[0]);
            // No conversion is tried here, so the negative of a text such as '5' is null, not -5.
            if (KindOf(v) == VKind::Int)
                return -v.toLongLong();
            if (KindOf(v) == VKind::Float)
                return -v.toDouble();
            return {};
        }
        case Node::Func: {
            const QVariant v = Eval(*n.kids[0]);
            if (VarIsNullOrUnassigned(v))
                return {};
            const QString s = v.toString();
            return n.op == QLatin1String("UPPER") ? s.toUpper() : n.op == QLatin1String("LOWER") ? s.toLower() : s.trimmed();
        }
        case Node::Arith:
            return Arith(n.op, Eval(*n.kids[0]), Eval(*n.kids[1]));
        }
        return {};
    }

private:
    const TRowStore &m_store;
    const int m_row;
    TFilterOptions m_options;

    // The same rule as at the end of Matches: null is false, a bool is used as it is, and anything
    // else is read by FieldValue::ToBool.
    bool Truth(const Node &n) const
    {
        const QVariant v = Eval(n);
        if (VarIsNullOrUnassigned(v))
            return false;
        return v.metaType().id() == QMetaType::Bool ? v.toBool() : FieldValue::ToBool(ftBoolean, v);
    }

    // Yields null when either side is null or the kinds do not fit the operator. The order of the
    // cases matters, as dates and text joining must be caught before Align tries to make numbers.
    static QVariant Arith(const QString &op, QVariant a, QVariant b)
    {
        if (VarIsNullOrUnassigned(a) || VarIsNullOrUnassigned(b))
            return {};
        const QChar o = op[0];
        if (KindOf(a) == VKind::Time && (KindOf(b) == VKind::Int || KindOf(b) == VKind::Float)) {
            // Date arithmetic counts in days.
            const qint64 ms = qint64(std::llround(b.toDouble() * 86400000.0));
            if (o == QLatin1Char('+'))
                return a.toDateTime().addMSecs(ms);
            if (o == QLatin1Char('-'))
                return a.toDateTime().addMSecs(-ms);
            return {};
        }
        // The difference is in days, positive when the left side is later: 18:00 minus 06:00 on
        // one day is 0.5.
        if (KindOf(a) == VKind::Time && KindOf(b) == VKind::Time && o == QLatin1Char('-'))
            return double(b.toDateTime().msecsTo(a.toDateTime())) / 86400000.0;
        // Only two texts are joined: '2'+'3' is "23", while '2'+3 goes through Align and gives 5.
        if (KindOf(a) == VKind::Text && KindOf(b) == VKind::Text && o == QLatin1Char('+'))
            return a.toString() + b.toString();
        if (!Align(a, b) || (KindOf(a) != VKind::Int && KindOf(a) != VKind::Float))
            return {};
        // Division is left out so that it works in doubles: 1/2 is 0.5, not 0.
        if (KindOf(a) == VKind::Int && o != QLatin1Char('/')) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return o == QLatin1Char('+') ? x + y : o == QLatin1Char('-') ? x - y : x * y;
        }
        const double x = a.toDouble(), y = b.toDouble();
        // Dividing by zero gives null, so a comparison built on it follows the null rules instead
        // of meeting an infinity.
        if (o == QLatin1Char('/'))
            return y == 0 ? QVariant() : QVariant(x / y);
        return o == QLatin1Char('+') ? x + y : o == QLatin1Char('-') ? x - y : x * y;
    }

    bool Compare(const QString &op, QVariant a, QVariant b) const
    {
        const bool notEqual = op == QLatin1String("<>");
        // With one null side only "<>" is true; with two null sides every operator, "=" and "<>"
        // included, is false.
        if (VarIsNullOrUnassigned(a) || VarIsNullOrUnassigned(b))
            return notEqual && VarIsNullOrUnassigned(a) != VarIsNullOrUnassigned(b);
        const bool ci = m_options & foCaseInsensitive;
        // Prefix matching looks at the right side alone, whether it comes from a literal or a
        // field: 'Smith'='Sm*' is true and 'Smith'<>'Sm*' is false. The ordering operators treat
        // the star as an ordinary character.
        if (KindOf(a) == VKind::Text && KindOf(b) == VKind::Text && !(m_options & foNoPartialCompare)
            && (op == QLatin1String("=") || notEqual)) {
            QString pattern = b.toString();
            if (pattern.endsWith(QLatin1Char('*'))) {
                pattern.chop(1);
                const bool prefix = a.toString().startsWith(pattern, ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
                return prefix != notEqual;
            }
        }
        // Values that cannot be brought to one kind count as different, so "<>" holds and all
        // other operators fail.
        if (!Align(a, b))
            return notEqual;
        int r = 0;
        switch (KindOf(a)) {
        case VKind::Text:
            r = a.toString().compare(b.toString(), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
            break;
        case VKind::Int:
            r = a.toLongLong() < b.toLongLong() ? -1 : a.toLongLong() > b.toLongLong() ? 1 : 0;
            break;
        case VKind::Float:
            r = a.toDouble() < b.toDouble() ? -1 : a.toDouble() > b.toDouble() ? 1 : 0;
            break;
        case VKind::Bool:
            r = int(a.toBool()) - int(b.toBool());
            break;
        case VKind::Time:
            r = a.toDateTime() < b.toDateTime() ? -1 : a.toDateTime() > b.toDateTime() ? 1 : 0;
            break;
        case VKind::Null:
            break;
        }
        if (op == QLatin1String("="))
            return r == 0;
        if (notEqual)
            return r != 0;
        if (op == QLatin1String("<"))
            return r < 0;
        if (op == QLatin1String(">"))
            return r > 0;
        if (op == QLatin1String("<="))
            return r <= 0;
        // Only ">=" is left, since the parser creates Cmp nodes for no other operators than those
        // tested above.
        return r >= 0;
    }
};

} // namespace

// The nodes keep indexes, types and copied values rather than references, so neither text nor defs
// is needed after construction. A blank text raises too, because an operand is missing.
TFilterExpression::TFilterExpression(const QString &text, const TFieldDefs &defs, TFilterOptions options)
    : m_options(options)
{
    Parser parser(text, defs);
    m_root = parser.Parse();
}

// Defined here because deleting m_root needs the complete Node, which the header only declares.
TFilterExpression::~TFilterExpression() = default;

// m_root is always set, as the constructor either stores a tree or throws. The Evaluator holds
// just references and options, so making one per row costs little.
bool TFilterExpression::Matches(const TRowStore &store, int row) const
{
    const QVariant v = Evaluator(store, row, m_options).Eval(*m_root);
    if (VarIsNullOrUnassigned(v))
        return false;
    return v.metaType().id() == QMetaType::Bool ? v.toBool() : FieldValue::ToBool(ftBoolean, v);
}
