/*
 * Builds random SQL for pairs of schema definitions from one QRandomGenerator seeded in the
 * constructor, so the same seed and the same calls give the same tokens. expression() recurses
 * down to atom() until its depth runs out; item() and selectList() build on it, and defaultValue()
 * joins atoms with two minus signs. renderedTwice() then lays one token list out as two texts,
 * choosing the white space of each on its own, which is where a missing blank may join tokens,
 * except inside a line comment that both texts share.
 */
#include "randomdefinitions.h"

// Every later draw comes from this generator, so a failing seed can be replayed.
RandomDefinitions::RandomDefinitions(quint32 seed)
    : m_random(seed)
{
}

// bounded(n) gives an index from 0 to n - 1, so the list must not be empty.
QString RandomDefinitions::pick(const QStringList &choices)
{
    return choices.at(static_cast<int>(m_random.bounded(static_cast<quint32>(choices.size()))));
}

// bounded(100) gives 0 to 99, so chance(10) holds for 10 of the 100 values, chance(0) never and
// chance(100) always.
bool RandomDefinitions::chance(int percent)
{
    return static_cast<int>(m_random.bounded(100u)) < percent;
}

// Without columns only kinds 0 to 5 are drawn, so a constant expression never holds a name.
QStringList RandomDefinitions::atom(bool columns)
{
    static const QStringList numbers{"1", "2", "10", "0", "1.", ".5", "1.5", "1.e5", "2.5e-3", "1e5", "3E+2", "0x1F", "0X0a"};
    static const QStringList others{"'a b'", "'x'", "'it''s'", "''", "x'0A'", "X'ff'", "NULL"};
    static const QStringList names{"a", "b", "e5", "x", "g", "\"a\"", "[b]", "`x`"};
    const int kind = static_cast<int>(m_random.bounded(columns ? 10u : 6u));
    // Kinds 0 to 3 are numbers: 4 in 10 with columns, 4 in 6 without.
    if (kind < 4)
        return {pick(numbers)};
    if (kind < 6)
        return {pick(others)};
    // Only reachable with columns: a qualified name kept as three tokens, so gaps may fall around
    // the dot.
    if (kind == 9)
        return {"t", ".", pick({"a", "e5", "\"b\""})};
    return {pick(names)};
}

// The line comments carry their own line end, so the tokens after them are not swallowed.
void RandomDefinitions::addComment(QStringList &tokens)
{
    tokens << pick({"/*c*/", "/* c d */", "--c\n", "-- e5\n"});
}

QStringList RandomDefinitions::expression(bool columns, int depth)
{
    QStringList tokens;
    // Depth 0 forces an atom, so the recursion ends after at most depth levels; with depth 3 and
    // kind 5, the result is expression(2), an operator and another expression(2).
    const int kind = depth == 0 ? 0 : static_cast<int>(m_random.bounded(10u));
    if (kind < 4) {
        tokens = atom(columns);
    } else if (kind < 7) {
        static const QStringList binary{"+", "-", "*", "/", "%", "||", "<", "<=", ">", ">=", "=", "==", "!=", "<>",
                                        "<<", ">>", "&", "|", "AND", "OR", "->", "->>"};
        tokens = expression(columns, depth - 1);
        tokens << pick(binary);
        tokens += expression(columns, depth - 1);
    } else if (kind == 7) {
        tokens << pick({"-", "+", "~", "NOT"});
        tokens += expression(columns, depth - 1);
    } else if (kind == 8) {
        tokens << pick({"abs", "coalesce", "("});
        // A bare parenthesis is the opening one already; abs and coalesce need one added.
        if (tokens.constLast() != QLatin1String("("))
            tokens << "(";
        tokens += expression(columns, depth - 1);
        // tokens was empty before the pick, so its first token is the function name; coalesce gets
        // a second argument.
        if (tokens.constFirst() == QLatin1String("coalesce"))
            tokens << "," << expression(columns, depth - 1);
        tokens << ")";
    } else {
        tokens << "CASE" << "WHEN" << expression(columns, depth - 1) << "THEN" << expression(columns, depth - 1)
               << "ELSE" << expression(columns, depth - 1) << "END";
    }
    // A trailing comment on one in ten expressions at every level.
    if (chance(10))
        addComment(tokens);
    return tokens;
}

// An item of a select list, often one whose tokens a missing blank would join.
QStringList RandomDefinitions::item()
{
    QStringList tokens;
    // Cases 0 and 1 together take 2 of the 8 values, the default 3 of them (5 to 7).
    switch (m_random.bounded(8u)) {
    case 0:
    case 1: // a number and its alias: 1. e5, 1 e5, 0x1F g
        tokens << pick({"1.", "1", "2.5", "0x1F", ".5", "10"}) << pick({"e5", "E3", "e", "g", "x"});
        break;
    case 2: // a name and a string: x '0A', g 'a'
        tokens << pick({"x", "X", "g"}) << pick({"'0A'", "'ff'", "'label'"});
        break;
    case 3: // two strings: 'a' 'b', 'a''b'
        tokens << pick({"'a'", "'it''s'", "''"}) << pick({"'b'", "''", "'c d'"});
        break;
    case 4: // minus and minus: a - -1, a --1
        // The two minus tokens become "--" where no blank falls between them, which starts a line
        // comment.
        tokens << atom(true) << "-" << "-" << atom(true);
        break;
    default:
        tokens = expression(true);
        // A bare alias on 30% of these items; of the rest, 10% get AS, about 7% in all.
        if (chance(30))
            tokens << pick({"e5", "g", "x", "'label'", "\"q\"", "[r]"});
        else if (chance(10))
            tokens << "AS" << pick({"e5", "b2", "'label'"});
        break;
    }
    return tokens;
}

QStringList RandomDefinitions::selectList()
{
    QStringList tokens;
    // One to three items, a comma before each but the first.
    const int items = 1 + static_cast<int>(m_random.bounded(3u));
    for (int item = 0; item < items; ++item) {
        if (item > 0)
            tokens << ",";
        tokens += this->item();
    }
    return tokens;
}

QStringList RandomDefinitions::defaultValue()
{
    // Three in five are plain constant expressions; the others take the form a - -b.
    if (!chance(40))
        return expression(false);
    QStringList tokens = atom(false);
    tokens << "-" << "-";
    return tokens + atom(false);
}

QStringList RandomDefinitions::declaredType()
{
    // The DECIMAL arguments keep the minus as a token of its own, so a gap may fall between it and
    // the 3.
    static const QList<QStringList> types{{"INTEGER"}, {"TEXT"}, {"NUMERIC", "(", "10", ",", "2", ")"},
                                          {"VARCHAR", "(", "10", ")"}, {"DECIMAL", "(", "8", ",", "-", "3", ")"}};
    return types.at(static_cast<int>(m_random.bounded(static_cast<quint32>(types.size()))));
}

QString RandomDefinitions::layout()
{
    return pick({" ", "  ", "\n  ", "\t"});
}

// Empty 45% of the time; otherwise a single blank four times in five (44% in all), else one of the
// layouts (11%).
QString RandomDefinitions::gap()
{
    if (chance(45))
        return {};
    return chance(80) ? QStringLiteral(" ") : layout();
}

// Each side with gaps of its own, except inside a line comment that both sides have: SQLite
// does not read comments, so their words are kept alike. A minus right before a token that
// starts with one makes such a comment, which runs to the next line end.
std::array<QString, 2> RandomDefinitions::renderedTwice(const QStringList &tokens)
{
    std::array<QString, 2> texts;
    bool inComment[2] = {false, false};
    for (int i = 0; i < tokens.size(); ++i) {
        const QString &token = tokens.at(i);
        QString gaps[2];
        for (int side = 0; side < 2; ++side) {
            // No gap before the first token, and none after a text that ends in a line end, which
            // already separates.
            if (i > 0 && !texts[side].endsWith(QLatin1Char('\n')))
                gaps[side] = gap();
        }
        // Both texts are inside a comment here, so the second copies the first's gap and the
        // comment words stay the same.
        if (inComment[0] && inComment[1])
            gaps[1] = gaps[0];
        for (int side = 0; side < 2; ++side) {
            // A line end in the gap closes a line comment on that side.
            if (gaps[side].contains(QLatin1Char('\n')))
                inComment[side] = false;
            // With the tokens "-" and "-1" and no gap on one side, that side reads "--1", a
            // comment, while a side with a blank reads "- -1".
            if (i > 0 && gaps[side].isEmpty() && tokens.at(i - 1) == QLatin1String("-") && token.startsWith(QLatin1Char('-')))
                inComment[side] = true;
            // A comment token ending in a line end, such as "--c\n", closes whatever comment it
            // joined.
            if (token.contains(QLatin1Char('\n')))
                inComment[side] = false;
            texts[side] += gaps[side] + token;
        }
    }
    return texts;
}
