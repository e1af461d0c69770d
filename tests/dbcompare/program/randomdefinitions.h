#pragma once

#include <QRandomGenerator>
#include <QStringList>

#include <array>

// Random SQL expressions as lists of tokens, and their texts with white space or none
// between each two tokens, for pairs of schema definitions that differ only in that white
// space. The tokens are chosen so that a missing blank may well join two of them into other
// tokens: numbers before names (1. e5, 1 e5, 0x1F g), operators before operators and
// comments (- -, * -, - --), strings and quoted names before words and strings ('a' 'b'),
// names before strings (x '0A'), keywords before names (AND b).
class RandomDefinitions
{
public:
    explicit RandomDefinitions(quint32 seed);

    // A select list over the columns a, b, e5, x and g; some items have an alias.
    QStringList selectList();
    // An expression over those columns, or a constant one without columns.
    QStringList expression(bool columns, int depth = 3);
    // A constant expression, often a - -b, which a missing blank turns into a and a comment.
    QStringList defaultValue();
    // A declared type, with arguments or without.
    QStringList declaredType();
    // Two texts of the tokens with white space or none between each two, chosen for each
    // text on its own (a line comment among the tokens has its line end).
    std::array<QString, 2> renderedTwice(const QStringList &tokens);
    // White space of another layout: one blank, several, a line end.
    QString layout();

private:
    QString pick(const QStringList &choices);
    bool chance(int percent);
    QStringList atom(bool columns);
    QStringList item();
    QString gap();
    void addComment(QStringList &tokens);

    QRandomGenerator m_random;
};
