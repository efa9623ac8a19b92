/*
 * Checks the language files against the program sources: a regular-expression scan collects the
 * literals handed to tr or translate, and each must be found through a Translator in a probe
 * language built line for line from lang/origin.txt. origin.txt and en.txt must also agree line by
 * line; unescape, readUtf8Lines and argumentMarkers feed these checks.
 */
#include "store/Translator.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
struct Literal {
    QString text;
    QString place; // file:line
};

QString unescape(const QString& body)
{
    QString text;
    for (qsizetype i = 0; i < body.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (body[i] != u'\\' || i + 1 == body.size()) {
            text += body[i];
            continue;
        }
        const QChar next = body[++i];
        if (next == u'n')
            text += u'\n';
        else if (next == u'r')
            text += u'\r';
        else if (next == u't')
            text += u'\t';
        else if (next == u'u' && i + 4 < body.size()) {
            text += QChar(body.sliced(i + 1, 4).toUShort(nullptr, 16));
            i += 4;
        } else
            text += next; // \" \\ \'
    }
    return text;
}

// The literals passed to tr(...) or translate(...) as u"..."_s or QStringLiteral("...").
QList<Literal> translatedLiterals(const QString& source, const QString& fileName)
{
    // Matches tr( or translate/Translate( after a word boundary, so ctx.tr( and x.Translate( both
    // count, but only when the first argument is a literal in one of the two forms; a body cannot
    // span a line or hold an unescaped quote. Group 1 holds the u"..."_s body, group 2 the
    // QStringLiteral one.
    static const QRegularExpression call(
        uR"re(\b(?:tr|[Tt]ranslate)\(\s*(?:u"((?:[^"\\\n]|\\.)*)"_s|QStringLiteral\(\s*"((?:[^"\\\n]|\\.)*)"\s*\)))re"_s);
    QList<Literal> literals;
    for (const QRegularExpressionMatch& match : call.globalMatch(source)) {
        const QString body = match.hasCaptured(1) ? match.captured(1) : match.captured(2);
        const qsizetype line = source.first(match.capturedStart()).count(u'\n') + 1;
        literals.append({unescape(body), fileName + u':' + QString::number(line)});
    }
    return literals;
}

QStringList readUtf8Lines(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = u"cannot read "_s + path;
        return {};
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(file.readAll());
    // Undecodable input still yields its lines; only error tells the caller.
    if (utf8.hasError())
        error = path + u" is not UTF-8"_s;
    QStringList lines = text.split(u'\n');
    // Drops the empty piece after a final newline so the count equals the file's line count; an
    // empty file gives no lines.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList argumentMarkers(const QString& line)
{
    static const QRegularExpression marker(u"%\\d+"_s);
    QStringList markers;
    for (const QRegularExpressionMatch& match : marker.globalMatch(line))
        markers << match.captured();
    // Sorted, so the same markers in another order, as in "%1 of %2" and "%2 von %1", still
    // compare equal; a repeated marker is counted each time.
    markers.sort();
    return markers;
}

const QString langFolder = QStringLiteral(QV_SOURCE_DIR "/lang/");
} // namespace

class TestLangCoverage : public QObject {
    Q_OBJECT

private slots:
    void scannerFindsBothForms();
    void everyTranslatedLiteralHasAMasterLine();
    void languageFilesAreInStep();
};

void TestLangCoverage::scannerFindsBothForms()
{
    const QString source = uR"(ctx.tr(u"Ziel:"_s);
x = tr.Translate(u"Sag \"Hallo\"\r\n\u00FCber %1"_s, {a});
y = Translate(QStringLiteral("Alt"));
z = u"nicht \u00FCbersetzt"_s; other(u"auch nicht"_s);)"_s;
    QStringList texts;
    for (const Literal& literal : translatedLiterals(source, u"f.cpp"_s))
        texts << literal.text + u'@' + literal.place;
    // The literals on the fourth line are not arguments of tr or translate, so only three are
    // found.
    QCOMPARE(texts, (QStringList{u"Ziel:@f.cpp:1"_s, u"Sag \"Hallo\"\r\n\u00FCber %1@f.cpp:2"_s, u"Alt@f.cpp:3"_s}));
}

void TestLangCoverage::everyTranslatedLiteralHasAMasterLine()
{
    // A probe language whose line n is "@@n": a literal is covered when the real lookup rules find a line.
    QString error;
    const QStringList origin = readUtf8Lines(langFolder + u"origin.txt"_s, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QTemporaryDir dir;
    QFile::copy(langFolder + u"origin.txt"_s, dir.filePath(u"origin.txt"_s));
    QFile probe(dir.filePath(u"probe.txt"_s));
    QVERIFY(probe.open(QIODevice::WriteOnly));
    for (qsizetype n = 0; n < origin.size(); ++n)
        probe.write("@@" + QByteArray::number(n + 1) + '\n');
    probe.close();
    Translator translator(dir.path() + u'/', u"\u0001"_s); // a title no line can match
    translator.setLanguage(u"probe.txt"_s);

    int found = 0;
    QStringList missing;
    QDirIterator files(QStringLiteral(QV_SOURCE_DIR "/src"), {u"*.cpp"_s, u"*.h"_s}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // sizeof counts the literal's closing NUL, so this also drops the slash: with
        // QV_SOURCE_DIR "/x" (size 3), "/x/src/a.cpp" becomes "src/a.cpp".
        const QString relative = path.mid(qsizetype(sizeof(QV_SOURCE_DIR)));
        for (const Literal& literal : translatedLiterals(QString::fromUtf8(file.readAll()), relative)) {
            ++found;
            // Every probe line holds "@@", so a text the lookup finds comes back with it; empty
            // literals are not checked.
            if (!literal.text.isEmpty() && !translator.translate(literal.text).contains(u"@@"_s))
                missing << literal.place + u": \""_s + literal.text + u'"';
        }
    }
    QVERIFY2(found > 0, "the scan found no translated literal at all");
    for (const QString& text : std::as_const(missing))
        qWarning().noquote() << "no line in lang/origin.txt:" << text;
    QVERIFY2(missing.isEmpty(),
             qPrintable(QString::number(missing.size()) + u" texts have no line in lang/origin.txt"_s));
}

void TestLangCoverage::languageFilesAreInStep()
{
    QString error;
    const QStringList origin = readUtf8Lines(langFolder + u"origin.txt"_s, error);
    // error is only written on failure, so one check after both reads catches a failure of either.
    const QStringList english = readUtf8Lines(langFolder + u"en.txt"_s, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // QCOMPARE returns on a mismatch, which keeps english[n] in range in the loop below.
    QCOMPARE(english.size(), origin.size());
    QCOMPARE(origin.value(0), u"Deutsch"_s);
    QCOMPARE(english.value(0), u"English"_s);

    QStringList faults;
    QHash<QString, qsizetype> firstLineOfKey;
    for (qsizetype n = 0; n < origin.size(); ++n) {
        const QString where = u"line "_s + QString::number(n + 1) + u": "_s;
        if (origin[n].contains(u'\r') || english[n].contains(u'\r'))
            faults << where + u"CR in the line"_s;
        if (english[n].isEmpty())
            faults << where + u"no English text for \""_s + origin[n] + u'"';
        if (argumentMarkers(origin[n]) != argumentMarkers(english[n]))
            faults << where + u"markers differ: \""_s + origin[n] + u"\" / \""_s + english[n] + u'"';
        // A second line with the same key is never used: the first one wins. Line 1 is no entry.
        const QString key = QString(origin[n]).remove(u'&').toLower();
        if (n == 0)
            continue;
        if (firstLineOfKey.contains(key))
            faults << where + u"same text as line "_s + QString::number(firstLineOfKey[key] + 1);
        else
            firstLineOfKey.insert(key, n);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestLangCoverage)
#include "tst_langcoverage.moc"
