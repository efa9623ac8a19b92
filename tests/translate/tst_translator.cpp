/*
 * Checks Translator against a German origin.txt that is paired line by line with language files.
 * The checks cover lookups, text markers, argument substitution, file encodings, the choice of a
 * default language from a locale, the language menu and the language setting kept in the Registry.
 * Each test writes its files into a fresh TestEnv before constructing the Translator with the
 * folder path, then calls setLanguage before translate. An empty language name means German, for
 * which nothing is looked up. The translate_data table holds the core lookup rules, one row each.
 */
#include "TestEnv.h"
#include "store/Registry.h"
#include "store/Translator.h"

#include <QLocale>
#include <QStringEncoder>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// A small language pair; xx.txt is one line short, so the last German line has no translation.
const QByteArray originText = "Deutsch\n"
                              "&Datei\n"
                              "DATEI\n"
                              "Ziel\n"
                              "Fehler.\n"
                              "%1 von %2 in Arbeit\n"
                              "Leer\n"
                              "Zeile eins[newline]Zeile zwei\n"
                              "Spalte[tab]Wert\n"
                              "%Productname% startet\n"
                              "Quarvel Backup\n"
                              "\xC3\x96\x66\x66nen\n" // Öffnen
                              "Deutsch\n"
                              "Nur Deutsch\n";
const QByteArray xxText = "Testsprache\n"
                          "&File\n"
                          "Second key of the same text\n"
                          "Target\n"
                          "Error.\n"
                          "%2 of %1 in progress\n"
                          "\n"
                          "Line one[NEWLINE]Line two\n"
                          "Column[Tab]Value\n"
                          "%Productname% starts\n"
                          "Quarvel Backup XX\n"
                          "Open\n"
                          "German (xx)\n";

// The encoder writes no byte-order mark by default, so the little-endian BOM FF FE is put in front
// by hand to mark the file as UTF-16.
QByteArray utf16WithBom(const QString& text)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    return QByteArray("\xFF\xFE") + QByteArray(encoder.encode(text));
}
} // namespace

class TestTranslator : public QObject {
    Q_OBJECT

private slots:
    void translate_data();
    void translate();
    void readsUtf16AndWindows1252Files_data();
    void readsUtf16AndWindows1252Files();
    void changingTheLanguageReloadsTheDictionary();
    void defaultLanguage_data();
    void defaultLanguage();
    void languageMenuListsTheFilesWithTheCurrentChecked();
    void languageSettingIsStoredAndRead();

private:
    // Writes origin.txt and xx.txt into lang/ and returns that folder path with its trailing
    // slash, the form the Translator constructor is given throughout this file.
    QString writeLanguagePair(TestEnv& env)
    {
        env.writeFile(u"lang/origin.txt"_s, originText);
        env.writeFile(u"lang/xx.txt"_s, xxText);
        return env.path(u"lang/"_s);
    }
};

void TestTranslator::translate_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");

    const QString xx = u"xx.txt"_s;
    // German: no lookup, no trimming, only markers and arguments.
    QTest::addRow("german keeps blanks") << QString() << u"  Ziel  "_s << QStringList() << u"  Ziel  "_s;
    QTest::addRow("german arguments") << QString() << u"%1 von %2 in Arbeit..."_s << QStringList{u"3"_s, u"7"_s}
                                      << u"3 von 7 in Arbeit..."_s;
    QTest::addRow("german access key") << QString() << u"&Datei"_s << QStringList() << u"&Datei"_s;
    // Markers match in any case: [NewLine] becomes CR LF, [TAB] a tab, and %Productname% the
    // product title.
    QTest::addRow("german markers") << QString() << u"a[NewLine]b[TAB]c %Productname%"_s << QStringList()
                                    << u"a\r\nb\tc Quarvel Backup"_s;
    QTest::addRow("origin.txt is german") << u"origin.txt"_s << u" Ziel "_s << QStringList() << u" Ziel "_s;
    // A language file that does not exist leaves the translator German, yet unlike an empty
    // language the text is still trimmed.
    QTest::addRow("missing language file: german, trimmed")
        << u"fehlt.txt"_s << u"  Ziel  "_s << QStringList() << u"Ziel"_s;

    // Lookup rules.
    QTest::addRow("dots stripped and appended") << xx << u"\u00D6ffnen..."_s << QStringList() << u"Open..."_s;
    QTest::addRow("colon stripped and appended") << xx << u"Ziel:"_s << QStringList() << u"Target:"_s;
    // Fehler has no key of its own but matches the key Fehler., and takes Error. with its full
    // stop.
    QTest::addRow("full stop of the master") << xx << u"Fehler"_s << QStringList() << u"Error."_s;
    // Fehler: is looked up as Fehler, matches Fehler., and the Error. found is returned as it is,
    // with no colon added.
    QTest::addRow("full stop found is used unchanged") << xx << u"Fehler:"_s << QStringList() << u"Error."_s;
    QTest::addRow("translation keeps its access key") << xx << u"&Datei"_s << QStringList() << u"&File"_s;
    QTest::addRow("access key dropped without one") << xx << u"Datei"_s << QStringList() << u"File"_s;
    // Keys match without their & and in any case, and the translation keeps its access key only
    // when the source text had one. Both &Datei and DATEI match dAtEi; the earlier line wins, so
    // the result is File and not the second key's text.
    QTest::addRow("case-insensitive, first key wins") << xx << u"dAtEi"_s << QStringList() << u"File"_s;
    QTest::addRow("trimmed with a language") << xx << u"  Ziel  "_s << QStringList() << u"Target"_s;
    QTest::addRow("untranslated text trimmed") << xx << u"  Unbekannt  "_s << QStringList() << u"Unbekannt"_s;
    // An empty translation line counts as none, so the German text is shown.
    QTest::addRow("empty translation shows german") << xx << u"Leer"_s << QStringList() << u"Leer"_s;
    QTest::addRow("short language file") << xx << u"Nur Deutsch"_s << QStringList() << u"Nur Deutsch"_s;
    // CR LF in the text is turned into the [newline] marker for the lookup, and the marker in the
    // translation is turned back into CR LF.
    QTest::addRow("CR LF looked up as [newline]")
        << xx << u"Zeile eins\r\nZeile zwei"_s << QStringList() << u"Line one\r\nLine two"_s;
    QTest::addRow("tab marker any case") << xx << u"Spalte[tab]Wert"_s << QStringList() << u"Column\tValue"_s;
    // The marker is replaced after translation, and the product title itself goes through the
    // dictionary, where its line maps to the XX title.
    QTest::addRow("translated product title")
        << xx << u"%Productname% startet"_s << QStringList() << u"Quarvel Backup XX starts"_s;

    // Arguments.
    QTest::addRow("translated arguments reordered")
        << xx << u"%1 von %2 in Arbeit..."_s << QStringList{u"3"_s, u"7"_s} << u"7 of 3 in progress..."_s;
    QTest::addRow("missing argument stays")
        << xx << u"%1 von %2 in Arbeit"_s << QStringList{u"3"_s} << u"%2 of 3 in progress"_s;
    QTest::addRow("marker 3 with two arguments") << QString() << u"%3 %2"_s << QStringList{u"a"_s, u"b"_s} << u"%3 b"_s;
    QTest::addRow("zero, long numbers, lone percent")
        << QString() << u"%0 %12 % %x 100%"_s << QStringList{u"a"_s} << u"%0 %12 % %x 100%"_s;
    QTest::addRow("argument text scanned") << QString() << u"%1"_s << QStringList{u"a%2"_s, u"b"_s} << u"ab"_s;
    // The text put in for a marker is scanned once more, but what that second pass inserts is not.
    // With x%1, %1! becomes x%1!, the inner %1 becomes x%1 again, and the result is xx%1!. With
    // a%2 and b%1, %1 becomes a%2 and then ab%1.
    QTest::addRow("argument naming itself stops") << QString() << u"%1!"_s << QStringList{u"x%1"_s} << u"xx%1!"_s;
    QTest::addRow("arguments naming each other stop")
        << QString() << u"%1 %2"_s << QStringList{u"a%2"_s, u"b%1"_s} << u"ab%1 ba%2"_s;
    QTest::addRow("argument that is its marker") << QString() << u"%1"_s << QStringList{u"%1"_s} << u"%1"_s;
    // An empty argument still replaces its marker, with nothing.
    QTest::addRow("empty argument") << QString() << u"%1%2"_s << QStringList{QString(), u"b"_s} << u"b"_s;
    QTest::addRow("ampersand of an argument shown, german")
        << QString() << u"Kopiere %1"_s << QStringList{u"Tom & Jerry"_s} << u"Kopiere Tom & Jerry"_s;
    // An & inside an argument is shown as it is, not taken as an access key, both in German and
    // after translation.
    QTest::addRow("ampersand of an argument shown, translated")
        << xx << u"%1 von %2 in Arbeit"_s << QStringList{u"A&B"_s, u"C"_s} << u"C of A&B in progress"_s;
}

void TestTranslator::translate()
{
    QFETCH(QString, language);
    QFETCH(QString, text);
    QFETCH(QStringList, args);
    QFETCH(QString, expected);

    TestEnv env;
    Translator translator(writeLanguagePair(env));
    translator.setLanguage(language);
    QCOMPARE(translator.translate(text, args), expected);
}

void TestTranslator::readsUtf16AndWindows1252Files_data()
{
    QTest::addColumn<QByteArray>("origin");
    QTest::addColumn<QByteArray>("language");

    // Uses CR LF line ends; the first line is the display name the menu shows for fr.txt.
    const QString french = u"Fran\u00E7ais\r\nOuvrir \u00E0\r\n"_s;
    QTest::addRow("utf-16 language, windows-1252 origin")
        << QByteArray("Deutsch\r\n\xD6\x66\x66nen\r\n") << utf16WithBom(french);
    QTest::addRow("utf-8, CR LF, no final break")
        << QByteArray("Deutsch\r\n\xC3\x96\x66\x66nen") << french.toUtf8().chopped(2);
    QTest::addRow("utf-16 without final break")
        << QByteArray("Deutsch\n\xC3\x96\x66\x66nen\n") << utf16WithBom(u"Fran\u00E7ais\nOuvrir \u00E0"_s);
}

void TestTranslator::readsUtf16AndWindows1252Files()
{
    QFETCH(QByteArray, origin);
    QFETCH(QByteArray, language);

    TestEnv env;
    env.writeFile(u"lang/origin.txt"_s, origin);
    env.writeFile(u"lang/fr.txt"_s, language);
    Translator translator(env.path(u"lang/"_s));
    translator.setLanguage(u"fr.txt"_s);
    QCOMPARE(translator.translate(u"\u00D6ffnen"_s), u"Ouvrir \u00E0"_s);
    const QList<LanguageEntry> entries = translator.languageMenuEntries();
    // The menu lists just fr.txt and origin.txt, with fr.txt first.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].fileName, u"fr.txt"_s);
    QCOMPARE(entries[0].displayName, u"Fran\u00E7ais"_s);
}

void TestTranslator::changingTheLanguageReloadsTheDictionary()
{
    TestEnv env;
    Translator translator(writeLanguagePair(env));
    translator.setLanguage(u"xx.txt"_s);
    QCOMPARE(translator.translate(u"Ziel"_s), u"Target"_s);

    // The origin file name matches in any case and selects German, shown by an empty language().
    translator.setLanguage(u"ORIGIN.TXT"_s);
    QCOMPARE(translator.language(), QString());
    QCOMPARE(translator.translate(u"Ziel"_s), u"Ziel"_s);

    env.writeFile(u"lang/yy.txt"_s, "Andere\n&Datei\nDuplikat\nZiel Y\n");
    translator.setLanguage(u"yy.txt"_s);
    QCOMPARE(translator.translate(u"Ziel"_s), u"Ziel Y"_s);
}

void TestTranslator::defaultLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");

    // A German locale gives the empty name, that is German, even when de.txt exists.
    QTest::addRow("german") << u"de_AT"_s << QStringList{u"de.txt"_s, u"en.txt"_s} << QString();
    // With both fr.txt and french.txt present, the two-letter file wins.
    QTest::addRow("abbreviation first") << u"fr_FR"_s << QStringList{u"fr.txt"_s, u"french.txt"_s} << u"fr.txt"_s;
    QTest::addRow("english language name") << u"fr_CA"_s << QStringList{u"french.txt"_s} << u"french.txt"_s;
    // en.txt is the fallback and is returned even when no such file exists.
    QTest::addRow("english") << u"en_US"_s << QStringList() << u"en.txt"_s;
    QTest::addRow("no file falls back to english") << u"ja_JP"_s << QStringList{u"fr.txt"_s} << u"en.txt"_s;
    QTest::addRow("unknown locale") << u"xx"_s << QStringList() << u"en.txt"_s;
}

void TestTranslator::defaultLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, files);
    QFETCH(QString, expected);

    TestEnv env;
    env.writeFile(u"lang/origin.txt"_s, "Deutsch\n");
    for (const QString& file : files)
        env.writeFile(u"lang/"_s + file, "Sprache\n");
    Translator translator(env.path(u"lang/"_s));
    QCOMPARE(translator.defaultLanguage(QLocale(locale)), expected);
}

void TestTranslator::languageMenuListsTheFilesWithTheCurrentChecked()
{
    TestEnv env;
    Translator translator(writeLanguagePair(env));
    // The UTF-16 en.txt shows its first line without the CR LF, and the .md file does not appear
    // in the menu.
    env.writeFile(u"lang/en.txt"_s, utf16WithBom(u"English\r\n"_s));
    env.writeFile(u"lang/liesmich.md"_s, "not a language\n");

    auto summary = [&translator] {
        QStringList rows;
        for (const LanguageEntry& entry : translator.languageMenuEntries())
            rows << entry.fileName + u'=' + entry.displayName + (entry.checked ? u" *"_s : QString());
        return rows;
    };
    // origin.txt is checked while the language is German, and the entries come in file-name order.
    QCOMPARE(summary(), (QStringList{u"en.txt=English"_s, u"origin.txt=Deutsch *"_s, u"xx.txt=Testsprache"_s}));
    translator.setLanguage(u"xx.txt"_s);
    // The first lines are shown translated.
    QCOMPARE(summary(), (QStringList{u"en.txt=English"_s, u"origin.txt=German (xx)"_s, u"xx.txt=Testsprache *"_s}));
}

void TestTranslator::languageSettingIsStoredAndRead()
{
    TestEnv env;
    Registry& registry = env.ctx->registry;
    Translator translator(writeLanguagePair(env));
    const QLocale french(u"fr_FR"_s);

    // With no stored setting the locale's default is chosen. Here that is en.txt, since no French
    // file exists, even though en.txt is absent too.
    loadLanguageSetting(registry, translator, french);
    QCOMPARE(translator.language(), u"en.txt"_s); // no setting: the locale's default

    // applyLanguage both switches the translator and stores the name as Sprache under the current
    // user's App key.
    applyLanguage(registry, translator, u"xx.txt"_s);
    QCOMPARE(translator.translate(u"Ziel"_s), u"Target"_s);
    // The value is read back after restartContext, from a new registry.
    env.restartContext();
    QCOMPARE(env.ctx->registry.textValue(RegRoot::CurrentUser, RegKeys::App, u"Sprache"_s), u"xx.txt"_s);
    Translator restarted(env.path(u"lang/"_s));
    loadLanguageSetting(env.ctx->registry, restarted, french);
    QCOMPARE(restarted.language(), u"xx.txt"_s);

    // An empty setting is German, whatever the locale.
    applyLanguage(env.ctx->registry, restarted, QString());
    // An empty stored value is not the same as a missing one: it stays German instead of being
    // replaced by the locale's default.
    loadLanguageSetting(env.ctx->registry, restarted, french);
    QCOMPARE(restarted.language(), QString());
}

QTEST_GUILESS_MAIN(TestTranslator)
#include "tst_translator.moc"
