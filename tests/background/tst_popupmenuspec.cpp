/*
 * Tests how PopupMenuSpec turns a comma-separated menu text into entries: the caption shown, what
 * choosing each entry returns, the checked and disabled flags, and the default entry. Each data
 * row gives a text and its expected values. parsesEntries compares them all and also checks that
 * numbers outside 1 to the entry count return an empty string.
 */
#include "notify/PopupMenuSpec.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Flags of the entries as one word each: "-" plain, "c" checked, "d" disabled, "cd" both.
QStringList flagsOf(const PopupMenuSpec& spec)
{
    QStringList flags;
    for (const PopupMenuEntry& entry : spec.entries()) {
        QString word;
        if (entry.checked)
            word += u'c';
        if (entry.disabled)
            word += u'd';
        // "-" stands for an entry with no flags, so the list keeps one word per entry.
        flags << (word.isEmpty() ? u"-"_s : word);
    }
    return flags;
}
} // namespace

class TestPopupMenuSpec : public QObject {
    Q_OBJECT

private slots:
    void parsesEntries_data();
    void parsesEntries();
};

void TestPopupMenuSpec::parsesEntries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("captions");
    // Uses the key in angle brackets when one is given, and the caption otherwise.
    QTest::addColumn<QStringList>("results"); // what choosing each entry returns
    QTest::addColumn<QStringList>("flags");
    // The default entry counts from 1; 0 means none.
    QTest::addColumn<int>("defaultEntry");

    // Empty items between commas are dropped, so the numbering covers only real entries.
    QTest::addRow("leading and doubled commas")
        << u",Eins,,,Zwei"_s << QStringList{u"Eins"_s, u"Zwei"_s} << QStringList{u"Eins"_s, u"Zwei"_s}
        << QStringList{u"-"_s, u"-"_s} << 0;
    QTest::addRow("trailing comma ends the list")
        << u"Eins,Zwei,"_s << QStringList{u"Eins"_s, u"Zwei"_s} << QStringList{u"Eins"_s, u"Zwei"_s}
        << QStringList{u"-"_s, u"-"_s} << 0;
    // The markers are: a key in angle brackets, * for the default, ^ for checked and # for
    // disabled.
    QTest::addRow("all four markers") << u"<k>*^#&Titel,Zwei"_s << QStringList{u"&Titel"_s, u"Zwei"_s}
                                      << QStringList{u"k"_s, u"Zwei"_s} << QStringList{u"cd"_s, u"-"_s} << 1;
    QTest::addRow("markers in any order") << u"Eins,#^*<key two>Zwei"_s << QStringList{u"Eins"_s, u"Zwei"_s}
                                          << QStringList{u"Eins"_s, u"key two"_s} << QStringList{u"-"_s, u"cd"_s} << 2;
    // Each marker is taken at most once; after all four, the second * stays as caption text.
    QTest::addRow("a fifth marker stays in the caption")
        << u"^#*<k>*Fünf"_s << QStringList{u"*Fünf"_s} << QStringList{u"k"_s} << QStringList{u"cd"_s} << 1;
    QTest::addRow("last default wins") << u"*Eins,*Zwei,Drei"_s << QStringList{u"Eins"_s, u"Zwei"_s, u"Drei"_s}
                                       << QStringList{u"Eins"_s, u"Zwei"_s, u"Drei"_s}
                                       << QStringList{u"-"_s, u"-"_s, u"-"_s} << 2;
    // ¦ becomes a tab before the key hint. An entry without a key returns its caption without the
    // hint and without the & access mark.
    QTest::addRow("key hint after the tab mark")
        << u"&Kopieren¦Strg+C,<x>Aus&schneiden¦Strg+X"_s
        << QStringList{u"&Kopieren\tStrg+C"_s, u"Aus&schneiden\tStrg+X"_s} << QStringList{u"Kopieren"_s, u"x"_s}
        << QStringList{u"-"_s, u"-"_s} << 0;
    // ^ on the separator "-" leaves it unchecked.
    QTest::addRow("a separator is never checked")
        << u"Eins,^-,Zwei"_s << QStringList{u"Eins"_s, u"-"_s, u"Zwei"_s} << QStringList{u"Eins"_s, u"-"_s, u"Zwei"_s}
        << QStringList{u"-"_s, u"-"_s, u"-"_s} << 0;
    QTest::addRow("an open bracket without close is caption")
        << u"<Eins"_s << QStringList{u"<Eins"_s} << QStringList{u"<Eins"_s} << QStringList{u"-"_s} << 0;
    QTest::addRow("the tray menu")
        << u"<open>Quarvel Backup ö&ffnen...,<quit>Quarvel Backup &beenden,-,&Menü abbrechen"_s
        << QStringList{u"Quarvel Backup ö&ffnen..."_s, u"Quarvel Backup &beenden"_s, u"-"_s, u"&Menü abbrechen"_s}
        << QStringList{u"open"_s, u"quit"_s, u"-"_s, u"Menü abbrechen"_s} << QStringList{u"-"_s, u"-"_s, u"-"_s, u"-"_s}
        << 0;
    QTest::addRow("empty text") << QString() << QStringList() << QStringList() << QStringList() << 0;
}

void TestPopupMenuSpec::parsesEntries()
{
    QFETCH(QString, text);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, results);
    QFETCH(QStringList, flags);
    QFETCH(int, defaultEntry);

    const PopupMenuSpec spec(text);
    QStringList shownCaptions;
    QStringList chosen;
    // Entry numbers start at 1, as resultFor expects them.
    for (int number = 1; number <= spec.entries().size(); ++number) {
        shownCaptions << spec.entries().at(number - 1).caption;
        chosen << spec.resultFor(number);
    }
    QCOMPARE(shownCaptions, captions);
    QCOMPARE(chosen, results);
    QCOMPARE(flagsOf(spec), flags);
    QCOMPARE(spec.defaultEntry(), defaultEntry);
    // Nothing chosen, or a number outside the menu, gives nothing.
    QCOMPARE(spec.resultFor(0), QString());
    QCOMPARE(spec.resultFor(int(spec.entries().size()) + 1), QString());
}

QTEST_GUILESS_MAIN(TestPopupMenuSpec)
#include "tst_popupmenuspec.moc"
