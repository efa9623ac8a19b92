/*
 * Tests Like, a wildcard matcher compiled from a pattern. In it "*" takes any run of characters
 * including "/", "?" takes one code point, "#" takes one digit, and bracket lists take ranges and
 * "!" negation; a match must cover the whole text. Table rows check single cases, and
 * invalidPatterns requires compile to return no value for broken bracket lists. Two further tests
 * make sure that many stars over a long text still finish, and that random patterns agree with an
 * equivalent anchored QRegularExpression.
 */
#include "util/Like.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

class TestLike : public QObject {
    Q_OBJECT
private slots:
    void matches_data();
    void matches();
    void invalidPatterns_data();
    void invalidPatterns();
    void longTextStaysFast();
    void agreesWithRegularExpression();
};

void TestLike::matches_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<bool>("expected");

    // Literals and the whole-text rule
    QTest::addRow("exact") << u"abc"_s << u"abc"_s << false << true;
    // A pattern must cover the whole text; a matching prefix is not enough.
    QTest::addRow("prefix only") << u"abc"_s << u"abcd"_s << false << false;
    QTest::addRow("empty pattern, empty text") << u""_s << u""_s << false << true;
    QTest::addRow("empty pattern, text") << u""_s << u"a"_s << false << false;
    QTest::addRow("case counts") << u"ABC"_s << u"abc"_s << false << false;
    QTest::addRow("case ignored") << u"*.TMP"_s << u"/daten/x.tmp"_s << true << true;
    // Case-insensitive matching folds non-ASCII letters too, here Ä against ä.
    QTest::addRow("case ignored, umlaut") << u"/ÄRGER/*"_s << u"/ärger/x"_s << true << true;
    // "*"
    QTest::addRow("star alone, empty") << u"*"_s << u""_s << false << true;
    QTest::addRow("star takes none") << u"/a/*"_s << u"/a/"_s << false << true;
    QTest::addRow("star crosses folders") << u"*/temp/*"_s << u"/home/u/temp/sub/f.txt"_s << false << true;
    QTest::addRow("star, tail missing") << u"*.tmp"_s << u"/x/tmp.txt"_s << false << false;
    QTest::addRow("several stars") << u"a*b*c*d"_s << u"axxbyyczzd"_s << false << true;
    QTest::addRow("several stars, order") << u"a*c*b*d"_s << u"axxbyyczzd"_s << false << false;
    // "ab" and "ba" cannot share the middle b: "aba" has three characters, and the two literals
    // need four.
    QTest::addRow("stars do not overlap") << u"ab*ba"_s << u"aba"_s << false << false;
    // The first a of "aaab" does not start "ab", so the match must try later positions for the
    // middle literal.
    QTest::addRow("middle needs a later place") << u"*ab*"_s << u"aaab"_s << false << true;
    QTest::addRow("double star") << u"a**b"_s << u"ab"_s << false << true;
    // "?" and "#"
    QTest::addRow("question mark") << u"?:/x"_s << u"c:/x"_s << false << true;
    QTest::addRow("question mark needs one") << u"a?"_s << u"a"_s << false << false;
    // The emoji is two UTF-16 units in a QString, yet "?" takes it as one character.
    QTest::addRow("question mark, one code point") << u"a?b"_s << u"a\U0001F600b"_s << false << true;
    QTest::addRow("hash is a digit") << u"/nr#5/*"_s << u"/nr15/"_s << false << true;
    // Outside brackets "#" never matches a literal "#".
    QTest::addRow("hash is not itself") << u"/nr#5/*"_s << u"/nr#5/"_s << false << false;
    // Bracket lists
    QTest::addRow("range") << u"[a-c]x"_s << u"bx"_s << false << true;
    QTest::addRow("range, outside") << u"[a-c]x"_s << u"dx"_s << false << false;
    QTest::addRow("negated") << u"[!a-c]x"_s << u"dx"_s << false << true;
    QTest::addRow("negated, inside") << u"[!a-c]x"_s << u"ax"_s << false << false;
    QTest::addRow("several ranges") << u"[a-cx0-9]"_s << u"7"_s << false << true;
    QTest::addRow("range, case ignored") << u"[A-C]"_s << u"B"_s << true << true;
    // A dash at the start or end of a bracket list is a literal dash, not a range.
    QTest::addRow("dash first") << u"[-a]"_s << u"-"_s << false << true;
    QTest::addRow("dash last") << u"[a-]"_s << u"-"_s << false << true;
    // Inside brackets *, ?, # and [ stand for themselves, which is the way to match those
    // characters.
    QTest::addRow("specials in brackets") << u"[*][?][#][[]"_s << u"*?#["_s << false << true;
    QTest::addRow("bracketed star is no wildcard") << u"[*]"_s << u"x"_s << false << false;
    // A lone "]" outside brackets is an ordinary character.
    QTest::addRow("closing bracket outside") << u"a]"_s << u"a]"_s << false << true;
    // "[]" takes no character, so "a[]b" matches "ab".
    QTest::addRow("empty brackets take nothing") << u"a[]b"_s << u"ab"_s << false << true;
    QTest::addRow("exclamation outside") << u"a!"_s << u"a!"_s << false << true;
}

void TestLike::matches()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, caseInsensitive);
    QFETCH(bool, expected);
    // Each row's pattern must compile; a failed compile fails the row before any matching.
    const std::optional<Like> like = Like::compile(pattern, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    QVERIFY(like);
    QCOMPARE(like->matches(text), expected);
}

void TestLike::invalidPatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addRow("unclosed") << u"/a/[bc"_s;
    QTest::addRow("unclosed negation") << u"[!"_s;
    QTest::addRow("unclosed after dash") << u"[a-"_s;
    // A range whose end is below its start is refused rather than read as empty.
    QTest::addRow("reversed range") << u"[z-a]"_s;
}

void TestLike::invalidPatterns()
{
    QFETCH(QString, pattern);
    // compile is called without a case argument, so the default sensitivity is used.
    QVERIFY(!Like::compile(pattern));
}

void TestLike::longTextStaysFast()
{
    // Many stars over a long text that almost matches: a backtracking match would not finish.
    const QString text = QString(20000, u'a');
    const std::optional<Like> like = Like::compile(u"*a*a*a*a*a*a*a*a*a*a*a*a*b"_s);
    QVERIFY(like);
    QVERIFY(!like->matches(text));
    // Appending b makes the same pattern match, so the miss above is a real answer and not a
    // refusal of long texts.
    QVERIFY(like->matches(QString(text + u'b')));
}

void TestLike::agreesWithRegularExpression()
{
    // Random patterns and texts over a small alphabet, checked against the same pattern as a regular expression.
    const QStringList pieces{u"a"_s, u"b"_s, u"1"_s, u"*"_s, u"?"_s, u"#"_s, u"[a-b]"_s, u"[!a]"_s};
    // Entries at the same index mean the same thing: "*" is ".*", "?" is ".", "#" is "[0-9]" and
    // "[!a]" is "[^a]".
    const QStringList expressions{u"a"_s, u"b"_s, u"1"_s, u".*"_s, u"."_s, u"[0-9]"_s, u"[a-b]"_s, u"[^a]"_s};
    // Texts use only a, b and 1, so random patterns match often enough to test both answers.
    const QString letters = u"ab1"_s;
    // A fixed seed makes every run check the same 3000 cases, so a failure repeats.
    QRandomGenerator random(4711);
    for (int round = 0; round < 3000; ++round) {
        QString pattern;
        QString expression;
        // Zero to six pieces; zero gives an empty pattern and expression, which both match only
        // empty text.
        for (int n = int(random.bounded(7)); n > 0; --n) {
            const int i = int(random.bounded(pieces.size()));
            pattern += pieces[i];
            expression += expressions[i];
        }
        QString text;
        // Texts of zero to eight characters.
        for (int n = int(random.bounded(9)); n > 0; --n)
            text += letters[random.bounded(letters.size())];
        const std::optional<Like> like = Like::compile(pattern);
        QVERIFY(like);
        // anchoredPattern makes the expression cover the whole text, as Like does.
        const QRegularExpression reference(QRegularExpression::anchoredPattern(expression),
                                           QRegularExpression::DotMatchesEverythingOption);
        // A failure shows pattern and text, e.g. "a*[!a] / ab".
        QVERIFY2(like->matches(text) == reference.match(text).hasMatch(), qPrintable(pattern + u" / "_s + text));
    }
}

QTEST_GUILESS_MAIN(TestLike)
#include "tst_like.moc"
