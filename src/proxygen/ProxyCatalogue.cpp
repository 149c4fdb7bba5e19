/*
 * Turns catalogue text into families, classes and object types, then checks them against each
 * other. ParseText goes line by line and hands the lines of an open block to ParseMethod; a
 * malformed line throws ECatalogueError with its place at once. Links between entries are kept as
 * names and looked up later, so an entry may name one that stands further down or in a file read
 * afterwards. Check therefore belongs after the last ParseFile, and it gathers faults instead of
 * throwing. Resolve and FamilyMethods follow the links and stay finite when these loop, so Check
 * can run on a faulty catalogue.
 */
#include "ProxyCatalogue.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace
{
// ASCII letters, digits and underscores, not starting with a digit: "_a1" passes, "1a" and the
// empty string do not. The pattern is built once, on first use.
const QRegularExpression &IdentifierPattern()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re;
}

bool IsIdentifier(const QString &s)
{
    return IdentifierPattern().match(s).hasMatch();
}

// Puts the place in front, as in "file:12: bad count". Being noreturn, it lets callers carry on
// below a failed test as if the test had passed.
[[noreturn]] void Fail(const QString &where, const QString &what)
{
    throw ECatalogueError(where + QStringLiteral(": ") + what);
}

// Splits at blanks, keeping a "quoted" or <bracketed> word whole.
QStringList Words(const QString &line)
{
    QStringList words;
    QString current;
    QChar closing;
    for (const QChar c : line) {
        // Inside a quoted or bracketed word blanks are ordinary characters. The delimiters stay in
        // the word, and without a closing one the word runs to the end of the line.
        if (!closing.isNull()) {
            current += c;
            if (c == closing)
                closing = QChar();
            continue;
        }
        if (c.isSpace()) {
            if (!current.isEmpty())
                words << current;
            current.clear();
            continue;
        }
        // A quote or bracket opens a protected word only at the word's start: "a b" in quotes is
        // one word, while a quote after other characters is plain text.
        if (current.isEmpty() && (c == QLatin1Char('"') || c == QLatin1Char('<')))
            closing = c == QLatin1Char('"') ? QLatin1Char('"') : QLatin1Char('>');
        current += c;
    }
    if (!current.isEmpty())
        words << current;
    return words;
}

// Refuses negative numbers, since -1 in the stated counts means that the attribute was not given.
int ParseCount(const QString &text, const QString &where)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 0)
        Fail(where, QStringLiteral("bad count \"%1\"").arg(text));
    return n;
}

QString Unquote(const QString &text)
{
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    // Angle brackets are left on, so an include of that form keeps its spelling.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        return text.mid(1, text.size() - 2);
    return text;
}
} // namespace

// Takes one type word in exact lower case, or "object" followed by a class name. Whether that
// class has an objecttype entry is left to Check, as the entry may not have been read yet. The
// errors carry no place; ParseMethod adds it.
TCatalogueType TCatalogueType::Parse(const QString &text)
{
    const QStringList w = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    TCatalogueType t;
    if (w.isEmpty())
        throw ECatalogueError(QStringLiteral("missing type word"));
    static const QHash<QString, EWord> words{
        {QStringLiteral("text"), Text},           {QStringLiteral("int16"), Int16},
        {QStringLiteral("int32"), Int32},         {QStringLiteral("int64"), Int64},
        {QStringLiteral("boolean"), Boolean},     {QStringLiteral("double"), Double},
        {QStringLiteral("date-time"), DateTime},  {QStringLiteral("variant"), Variant},
        {QStringLiteral("parameter-list"), ParamList}, {QStringLiteral("dataset"), Dataset},
        {QStringLiteral("object"), Object}};
    auto it = words.constFind(w.first());
    if (it == words.constEnd())
        throw ECatalogueError(QStringLiteral("unknown type word \"%1\"").arg(w.first()));
    t.word = *it;
    if (t.word == Object) {
        if (w.size() != 2 || !IsIdentifier(w.at(1)))
            throw ECatalogueError(QStringLiteral("an object type names its class: \"%1\"").arg(text));
        t.objectClass = w.at(1);
    } else if (w.size() != 1) {
        throw ECatalogueError(QStringLiteral("unexpected words after type: \"%1\"").arg(text));
    }
    return t;
}

QString TCatalogueType::Spelling() const
{
    // Indexed by EWord, so the order here must be that of the enum. The spellings are the words
    // Parse accepts, which lets a type be written out and read back.
    static const char *names[] = {"text", "int16", "int32", "int64", "boolean", "double", "date-time",
                                  "variant", "parameter-list", "dataset", "object"};
    QString s = QString::fromLatin1(names[word]);
    if (word == Object)
        s += QLatin1Char(' ') + objectClass;
    return s;
}

// Zero-based positions in declaration order. For (A: text; var B: int32; var C: text) the result
// is 1, 2.
QList<int> TCatalogueMethod::InOutPositions() const
{
    QList<int> positions;
    for (int i = 0; i < params.size(); ++i)
        if (params.at(i).inOut)
            positions << i;
    return positions;
}

// Reads one line of the form Name(A: type; var B: type): result flags, where parameters, result
// and flags may each be absent. The line is cut at the first parenthesis pair: the name stands
// before it, the parameters inside, the result and flags behind.
TCatalogueMethod TProxyCatalogue::ParseMethod(const QString &line, const QString &where) const
{
    TCatalogueMethod m;
    m.where = where;
    const int open = line.indexOf(QLatin1Char('('));
    const int close = line.indexOf(QLatin1Char(')'), open + 1);
    // Position 0 is refused along with a missing parenthesis, because no name would stand before
    // it.
    if (open <= 0 || close < 0)
        Fail(where, QStringLiteral("a method is written Name(parameters)"));
    m.name = line.left(open).trimmed();
    if (!IsIdentifier(m.name))
        Fail(where, QStringLiteral("bad method name \"%1\"").arg(m.name));
    const QString paramText = line.mid(open + 1, close - open - 1).trimmed();
    if (!paramText.isEmpty()) {
        // Empty parts are kept, so a stray or trailing semicolon yields a parameter without a
        // colon and fails below instead of passing unnoticed.
        for (QString p : paramText.split(QLatin1Char(';'))) {
            p = p.trimmed();
            TCatalogueParam param;
            if (p.startsWith(QLatin1String("var "))) {
                param.inOut = true;
                p = p.mid(4).trimmed();
            }
            const int colon = p.indexOf(QLatin1Char(':'));
            if (colon <= 0)
                Fail(where, QStringLiteral("a parameter is written Name: type, not \"%1\"").arg(p));
            param.name = p.left(colon).trimmed();
            if (!IsIdentifier(param.name))
                Fail(where, QStringLiteral("bad parameter name \"%1\"").arg(param.name));
            // Parse knows nothing of files, so its message is thrown again with the file and line
            // in front.
            try {
                param.type = TCatalogueType::Parse(p.mid(colon + 1));
            } catch (const ECatalogueError &e) {
                Fail(where, QString::fromStdString(e.what()));
            }
            m.params << param;
        }
    }
    // The colon may touch the type or stand apart. "(): int32 prelogin" gives ":", "int32",
    // "prelogin", and "():int32" gives ":int32"; both end with int32 as the result and leave the
    // flags in rest.
    QStringList rest = line.mid(close + 1).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!rest.isEmpty() && rest.first().startsWith(QLatin1Char(':'))) {
        QString first = rest.takeFirst().mid(1);
        if (first.isEmpty()) {
            if (rest.isEmpty())
                Fail(where, QStringLiteral("missing result type"));
            first = rest.takeFirst();
        }
        QString typeText = first;
        // An object type takes two words, so the class name must be taken off here or it would be
        // read as a method flag.
        if (first == QLatin1String("object")) {
            if (rest.isEmpty())
                Fail(where, QStringLiteral("an object result names its class"));
            typeText += QLatin1Char(' ') + rest.takeFirst();
        }
        try {
            m.result = TCatalogueType::Parse(typeText);
        } catch (const ECatalogueError &e) {
            Fail(where, QString::fromStdString(e.what()));
        }
        m.hasResult = true;
    }
    // Flags may come in any order. That prelogin and internal exclude each other is tested in
    // Check, not here.
    for (const QString &flag : rest) {
        if (flag == QLatin1String("prelogin"))
            m.preLogin = true;
        else if (flag == QLatin1String("internal"))
            m.internal = true;
        else
            Fail(where, QStringLiteral("unknown method flag \"%1\"").arg(flag));
    }
    return m;
}

void TProxyCatalogue::ParseFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ECatalogueError(QStringLiteral("%1: cannot be read").arg(path));
    ParseText(QString::fromUtf8(f.readAll()), path);
}

// Adds to what earlier calls read, so several files make up one catalogue. When a line throws, the
// entries read before it stay in the lists.
void TProxyCatalogue::ParseText(const QString &text, const QString &fileName)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Points at the method list of the family or class being read, null between blocks. It points
    // into the last list element, which stays put because no entry is appended while a block is
    // open.
    QList<TCatalogueMethod> *block = nullptr;
    for (int i = 0; i < lines.size(); ++i) {
        const QString where = QStringLiteral("%1:%2").arg(fileName).arg(i + 1);
        // Trimming also removes the carriage return of files with Windows line ends, which would
        // otherwise spoil the comparison with "end".
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (block) {
            if (line == QLatin1String("end"))
                block = nullptr;
            else
                block->append(ParseMethod(line, where));
            continue;
        }
        // The line is not blank at this point, so there is at least one word and first() is valid.
        const QStringList w = Words(line);
        const QString &kind = w.first();
        if (kind == QLatin1String("objecttype")) {
            if (w.size() != 4 || !IsIdentifier(w.at(1)) || !IsIdentifier(w.at(2)))
                Fail(where, QStringLiteral("objecttype <Class> <C++ class> <header>"));
            m_objectTypes.append({w.at(1), w.at(2), w.at(3)});
        } else if (kind == QLatin1String("family")) {
            TCatalogueFamily f;
            f.where = where;
            if (w.size() < 2 || !IsIdentifier(w.at(1)))
                Fail(where, QStringLiteral("family <Name> ..."));
            f.name = w.at(1);
            // An alias has no counts and no block. Skipping the rest keeps block null, so the next
            // line is read as a new entry and no "end" is expected.
            if (w.size() == 4 && w.at(2) == QLatin1String("same")) {
                f.sameAs = w.at(3);
                m_families.append(f);
                continue;
            }
            // Attributes come in pairs of name and value, in any order. A name left without a
            // value is not visited by the loop; the odd word count after it catches that.
            for (int k = 2; k + 1 < w.size(); k += 2) {
                if (w.at(k) == QLatin1String("base"))
                    f.base = w.at(k + 1);
                else if (w.at(k) == QLatin1String("own"))
                    f.statedOwn = ParseCount(w.at(k + 1), where);
                else if (w.at(k) == QLatin1String("commands"))
                    f.statedCommands = ParseCount(w.at(k + 1), where);
                else if (w.at(k) == QLatin1String("calls") && w.at(k + 1) == QLatin1String("provider"))
                    f.calls = w.at(k + 1);
                else
                    Fail(where, QStringLiteral("unknown family attribute \"%1\"").arg(w.at(k)));
            }
            // "family A base B own 2 commands 5" has eight words. A count still at -1 was not
            // given, and both are required even when the family lists no methods.
            if (w.size() % 2 != 0 || f.statedOwn < 0 || f.statedCommands < 0)
                Fail(where, QStringLiteral("family <Name> [base <Family>] own <n> commands <n>"));
            m_families.append(f);
            // Taken only after the append, since the list holds a copy of the local entry and the
            // methods must go into that copy.
            block = &m_families.last().methods;
        } else if (kind == QLatin1String("class")) {
            TCatalogueClass c;
            c.where = where;
            if (w.size() < 2 || !IsIdentifier(w.at(1)))
                Fail(where, QStringLiteral("class <ServerClass> ..."));
            c.name = w.at(1);
            for (int k = 2; k + 1 < w.size(); k += 2) {
                if (w.at(k) == QLatin1String("family"))
                    c.family = w.at(k + 1);
                else if (w.at(k) == QLatin1String("own"))
                    c.statedOwn = ParseCount(w.at(k + 1), where);
                else if (w.at(k) == QLatin1String("commands"))
                    c.statedCommands = ParseCount(w.at(k + 1), where);
                else if (w.at(k) == QLatin1String("server"))
                    c.serverHeader = Unquote(w.at(k + 1));
                else
                    Fail(where, QStringLiteral("unknown class attribute \"%1\"").arg(w.at(k)));
            }
            // The family, both counts and the server header are all required here; whether the
            // family exists is left to Check.
            if (w.size() % 2 != 0 || c.family.isEmpty() || c.statedOwn < 0 || c.statedCommands < 0
                || c.serverHeader.isEmpty())
                Fail(where, QStringLiteral("class <ServerClass> family <Family> own <n> commands <n> server <header>"));
            m_classes.append(c);
            block = &m_classes.last().methods;
        } else {
            Fail(where, QStringLiteral("unknown entry \"%1\"").arg(kind));
        }
    }
    if (block)
        throw ECatalogueError(QStringLiteral("%1: a block is not closed with \"end\"").arg(fileName));
}

// Returns the first entry of that name, or null. The pointer leads into the list, so reading
// further families can invalidate it.
const TCatalogueFamily *TProxyCatalogue::Family(const QString &name) const
{
    for (const auto &f : m_families)
        if (f.name == name)
            return &f;
    return nullptr;
}

// Follows "same" links to the family that holds the methods. Null means an unknown name, or
// aliases that lead back to each other.
const TCatalogueFamily *TProxyCatalogue::Resolve(const QString &name) const
{
    const TCatalogueFamily *f = Family(name);
    for (int hops = 0; f && !f->sameAs.isEmpty(); ++hops) {
        // A chain without a loop cannot have more links than there are families. With A same B and
        // B same A the limit is 2, and the fourth pass gives up.
        if (hops > m_families.size())
            return nullptr;
        f = Family(f->sameAs);
    }
    return f;
}

const TCatalogueObjectType *TProxyCatalogue::ObjectType(const QString &name) const
{
    for (const auto &t : m_objectTypes)
        if (t.name == name)
            return &t;
    return nullptr;
}

// Collects the family's own methods first, then those of each base up to the root. An unknown name
// or base ends the chain, leaving what was gathered so far. The hop limit ends a looping chain,
// though its methods then appear repeatedly.
QList<TCatalogueMethod> TProxyCatalogue::FamilyMethods(const QString &family) const
{
    QList<TCatalogueMethod> all;
    const TCatalogueFamily *f = Resolve(family);
    for (int hops = 0; f && hops <= m_families.size(); ++hops) {
        all += f->methods;
        f = f->base.isEmpty() ? nullptr : Resolve(f->base);
    }
    return all;
}

// The attribute is inherited: it is enough that one family on the way to the root states it.
// Aliases are resolved at each step, so the family they stand for is the one asked.
bool TProxyCatalogue::AnswersProviderCalls(const TCatalogueClass &cls) const
{
    const TCatalogueFamily *f = Resolve(cls.family);
    for (int hops = 0; f && hops <= m_families.size(); ++hops) {
        if (f->calls == QLatin1String("provider"))
            return true;
        f = f->base.isEmpty() ? nullptr : Resolve(f->base);
    }
    return false;
}

// The class's own methods lead the list. With 2 of its own, a family of 3 and a base of 4, the
// result has 9 entries, which is what CommandCount returns.
QList<TCatalogueMethod> TProxyCatalogue::AllMethods(const TCatalogueClass &cls) const
{
    return cls.methods + FamilyMethods(cls.family);
}

namespace
{
// Tests one method by itself and appends to faults, so a method with several errors reports them
// all. Parameter names are compared without case, so "Id" and "ID" clash.
void CheckMethodTypes(const TCatalogueMethod &m, const TProxyCatalogue &cat, QStringList &faults)
{
    QSet<QString> names;
    for (const auto &p : m.params) {
        if (names.contains(p.name.toUpper()))
            faults << QStringLiteral("%1: %2 has two parameters named %3").arg(m.where, m.name, p.name);
        names.insert(p.name.toUpper());
        const auto w = p.type.word;
        if (w == TCatalogueType::Double)
            faults << QStringLiteral("%1: %2.%3: double travels only as a result").arg(m.where, m.name, p.name);
        // These types are accepted as plain parameters; only the write-back to the caller is ruled
        // out.
        if (p.inOut && (w == TCatalogueType::Int16 || w == TCatalogueType::ParamList || w == TCatalogueType::Dataset))
            faults << QStringLiteral("%1: %2.%3: %4 cannot be in-out")
                          .arg(m.where, m.name, p.name, p.type.Spelling());
        if (w == TCatalogueType::Object && !cat.ObjectType(p.type.objectClass))
            faults << QStringLiteral("%1: %2.%3: no objecttype for %4")
                          .arg(m.where, m.name, p.name, p.type.objectClass);
    }
    if (m.preLogin && m.internal)
        faults << QStringLiteral("%1: %2 is internal and cannot be called before login either").arg(m.where, m.name);
    if (m.hasResult) {
        const auto w = m.result.word;
        // The reverse of the parameter rule: double is allowed as a result, while these three are
        // allowed only as parameters.
        if (w == TCatalogueType::Int16 || w == TCatalogueType::Variant || w == TCatalogueType::Object)
            faults << QStringLiteral("%1: %2: a result is never %3").arg(m.where, m.name, m.result.Spelling());
    }
}
} // namespace

// Families are checked before classes, because the classes build on them. A broken link skips the
// remaining tests of that entry, which would otherwise add faults that merely follow from it.
QStringList TProxyCatalogue::Check() const
{
    QStringList faults;
    QSet<QString> familyNames;
    for (const auto &f : m_families) {
        if (familyNames.contains(f.name))
            faults << QStringLiteral("%1: family %2 appears twice").arg(f.where, f.name);
        familyNames.insert(f.name);
    }
    for (const auto &f : m_families) {
        // An alias needs only a target that resolves. Its counts are still -1 and its methods
        // belong to the target, so the tests below do not apply to it.
        if (!f.sameAs.isEmpty()) {
            if (!Resolve(f.name))
                faults << QStringLiteral("%1: family %2 is the same as unknown %3").arg(f.where, f.name, f.sameAs);
            continue;
        }
        if (!f.base.isEmpty() && !Resolve(f.base)) {
            faults << QStringLiteral("%1: family %2 has unknown base %3").arg(f.where, f.name, f.base);
            continue;
        }
        // A base chain that loops would never end.
        QSet<QString> seen;
        // With A based on B and B on A, the walk records A, then B, and stops on meeting A again.
        // An unknown base further up ends the walk without a fault here; it is reported at the
        // family that names it.
        const TCatalogueFamily *p = &f;
        bool loops = false;
        while (p && !p->base.isEmpty()) {
            if (seen.contains(p->name)) {
                loops = true;
                break;
            }
            seen.insert(p->name);
            p = Resolve(p->base);
        }
        if (loops) {
            faults << QStringLiteral("%1: family %2 is its own base").arg(f.where, f.name);
            continue;
        }
        // The stated figures are a cross-check on the listing: a method lost or added by mistake
        // shows up as a difference. Own counts the block's lines, commands also the inherited
        // ones: 3 of its own on a base carrying 4 must state 7.
        if (f.methods.size() != f.statedOwn)
            faults << QStringLiteral("%1: family %2 states %3 own methods but lists %4")
                          .arg(f.where, f.name).arg(f.statedOwn).arg(f.methods.size());
        const auto all = FamilyMethods(f.name);
        if (all.size() != f.statedCommands)
            faults << QStringLiteral("%1: family %2 states %3 commands but carries %4")
                          .arg(f.where, f.name).arg(f.statedCommands).arg(all.size());
        QSet<QString> names;
        for (const auto &m : all) {
            if (names.contains(m.name.toUpper()))
                faults << QStringLiteral("%1: family %2 carries %3 twice").arg(f.where, f.name, m.name);
            names.insert(m.name.toUpper());
        }
        // Own methods only: the inherited ones are tested at the family that lists them, so each
        // fault is reported once and not again for every derived family.
        for (const auto &m : f.methods)
            CheckMethodTypes(m, *this, faults);
    }

    QSet<QString> classNames;
    for (const auto &c : m_classes) {
        if (classNames.contains(c.name))
            faults << QStringLiteral("%1: class %2 appears twice").arg(c.where, c.name);
        classNames.insert(c.name);
        // Without a family the command count would be short and produce a second, misleading
        // fault, so the class is left at this one.
        if (!Resolve(c.family)) {
            faults << QStringLiteral("%1: class %2 has unknown family %3").arg(c.where, c.name, c.family);
            continue;
        }
        if (c.methods.size() != c.statedOwn)
            faults << QStringLiteral("%1: class %2 states %3 own methods but lists %4")
                          .arg(c.where, c.name).arg(c.statedOwn).arg(c.methods.size());
        const int commands = CommandCount(c);
        if (commands != c.statedCommands)
            faults << QStringLiteral("%1: class %2 states %3 commands but carries %4")
                          .arg(c.where, c.name).arg(c.statedCommands).arg(commands);
        // The by-name lookup ignores case, so names must differ beyond case.
        QHash<QString, QString> names;
        // Own methods come first, so when a class repeats an inherited name, the fault carries the
        // line of the family's method and quotes both spellings.
        for (const auto &m : AllMethods(c)) {
            const QString key = m.name.toUpper();
            if (names.contains(key))
                faults << QStringLiteral("%1: class %2 carries %3 and %4").arg(m.where, c.name, names.value(key), m.name);
            names.insert(key, m.name);
        }
        for (const auto &m : c.methods)
            CheckMethodTypes(m, *this, faults);
    }
    return faults;
}
