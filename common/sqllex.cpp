/*
 * Splits SQL text into tokens that cover it end to end with no gaps, so join(lex(s)) returns s and
 * a rewrite only has to change token texts and rejoin them. Each literal, quoted identifier,
 * comment or parameter becomes one token, and one that is never closed runs to the end of the
 * text. severalStatements uses these tokens to look for a semicolon outside them that is followed
 * by more SQL. For text that starts with CREATE, it first skips BEGIN/CASE … END blocks and $$
 * bodies.
 */
#include "common/sqllex.h"

namespace tess::sql {

namespace {
// Any non-ASCII character counts as a word character, so Chinese names lex as one Word. '$' may
// continue a word but cannot start one.
bool isWordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c.unicode() >= 0x80; }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() >= 0x80 || c == QLatin1Char('$'); }
} // namespace

QList<Token> lex(const QString& s)
{
    QList<Token> out;
    const int n = s.size();
    int i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        const int start = i;
        Token::Type type;
        if (c.isSpace()) {
            while (i < n && s.at(i).isSpace())
                ++i;
            type = Token::Space;
        } else if (c == QLatin1Char('\'')) {
            // A doubled quote is an escaped quote inside the literal, so 'it''s' is one String
            // token of 7 characters.
            ++i;
            while (i < n) {
                if (s.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < n && s.at(i + 1) == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            type = Token::String;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('[') || c == QLatin1Char('`')) {
            // '[' closes with ']', and '"' and '`' close with themselves. No doubling escape is
            // recognised here.
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            ++i;
            while (i < n && s.at(i) != close)
                ++i;
            if (i < n)
                ++i;
            type = Token::QuotedIdent;
        } else if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
            // The newline is not consumed; it starts the following Space token.
            while (i < n && s.at(i) != QLatin1Char('\n'))
                ++i;
            type = Token::Comment;
        } else if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
            const int end = s.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            type = Token::Comment;
        } else if (c == QLatin1Char(':') && i + 1 < n && isWordStart(s.at(i + 1))
                   && !(i > 0 && s.at(i - 1) == QLatin1Char(':'))) {
            // The colon test skips PostgreSQL casts. In x::int the first ':' is followed by ':'
            // rather than a word start, and the second one follows a ':', so both stay Punct.
            ++i;
            while (i < n && isWordChar(s.at(i)))
                ++i;
            type = Token::Param;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())) {
            // Digits and dots are taken greedily, so 1.2.3 is one Number.
            while (i < n && (s.at(i).isDigit() || s.at(i) == QLatin1Char('.')))
                ++i;
            // An exponent is taken only when a digit follows. In "2e" the 'e' is left alone, and
            // the check below then makes "2e" a Word, while "1e5" is a Number.
            if (i < n && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
                int j = i + 1;
                if (j < n && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-')))
                    ++j;
                if (j < n && s.at(j).isDigit()) {
                    i = j;
                    while (i < n && s.at(i).isDigit())
                        ++i;
                }
            }
            // A name such as 1月 is a word, not a number.
            if (i < n && isWordStart(s.at(i))) {
                while (i < n && isWordChar(s.at(i)))
                    ++i;
                type = Token::Word;
            } else {
                type = Token::Number;
            }
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(s.at(i)))
                ++i;
            type = Token::Word;
        } else {
            ++i;
            type = Token::Punct;
        }
        out.append({type, s.mid(start, i - start)});
    }
    return out;
}

QString join(const QList<Token>& tokens)
{
    QString s;
    for (const Token& t : tokens)
        s += t.text;
    return s;
}

int nextSignificant(const QList<Token>& t, int i)
{
    for (; i < t.size(); ++i)
        if (t.at(i).type != Token::Space && t.at(i).type != Token::Comment)
            return i;
    return -1;
}

bool severalStatements(const QString& sql)
{
    // Text with no ';' at all can hold only one statement, so the text is not lexed.
    if (!sql.contains(QLatin1Char(';')))
        return false;
    const QList<Token> t = lex(sql);
    // Semicolons inside a trigger's BEGIN ... END (and CASE ... END there)
    // or a dollar-quoted function body belong to the one statement.
    // Only a CREATE (a trigger, a function) has such bodies.
    const int first = nextSignificant(t, 0);
    const bool create = first >= 0 && t.at(first).is("create");
    int blocks = 0;
    bool dollar = false;
    for (int i = 0; i < t.size(); ++i) {
        const Token& k = t.at(i);
        // "$$" lexes as two Punct '$' tokens. Each such pair opens or closes a dollar-quoted body,
        // and everything inside is skipped.
        if (create && k.isPunct('$') && i + 1 < t.size() && t.at(i + 1).isPunct('$')) {
            dollar = !dollar;
            ++i;
        } else if (dollar) {
            continue;
        } else if (create && (k.is("begin") || k.is("case"))) {
            ++blocks;
        } else if (k.is("end") && blocks > 0) {
            --blocks;
        } else if (blocks == 0 && k.isPunct(';')) {
            // A trailing ';', ";;", or a ';' followed only by space or comments is not a second
            // statement. For "select 1; ;" both semicolons find nothing after them, and the result
            // is false.
            const int next = nextSignificant(t, i + 1);
            if (next >= 0 && !t.at(next).isPunct(';'))
                return true;
        }
    }
    return false;
}

QString foldCase(const QString& ident)
{
    // Only A–Z are lowered, by adding 32 to the code; accented and Chinese letters are left
    // unchanged.
    QString r = ident;
    for (QChar& c : r)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return r;
}

} // namespace tess::sql
