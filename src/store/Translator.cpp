#include "store/Translator.h"

#include "platform/WholeFile.h"
#include "store/Registry.h"
#include "store/Settings.h"
#include "util/QvError.h"
#include "util/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {
const QString originFile = u"origin.txt"_s;
constexpr qint64 maxLanguageFileBytes = 4 * 1024 * 1024;

// The lines of a language file: UTF-16LE when it starts with FF FE, else UTF-8 with the Windows-1252
// fallback. Lines end with LF or CR LF. Missing or unreadable files, and anything but a regular file of a
// bounded size, give no lines.
QStringList readLines(const QString& path)
{
    std::optional<QByteArray> content;
    try {
        content = WholeFile::read(path, maxLanguageFileBytes);
    } catch (const QvError&) {
        return {};
    }
    if (!content)
        return {};
    const QByteArray& bytes = *content;
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder utf16(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        text = utf16.decode(bytes);
    } else {
        text = TextCodec::decode(bytes);
    }
    if (text.startsWith(QChar::ByteOrderMark))
        text.remove(0, 1);
    QStringList lines = text.split(u'\n');
    if (lines.last().isEmpty()) // the break after the last line does not open another line
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

// Blanks only, as the key rules of the language files expect (tabs and line breaks stay).
QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.sliced(begin, end - begin);
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The argument number of a marker "%n" starting at pos, and the length of its digits; 0 when none.
int markerNumber(const QString& text, qsizetype pos, qsizetype& digitCount)
{
    digitCount = 0;
    int number = 0;
    for (qsizetype i = pos + 1; i < text.size() && isAsciiDigit(text[i]); ++i) {
        if (++digitCount > 9)
            return 0; // no argument list is that long
        number = number * 10 + (text[i].unicode() - u'0');
    }
    return number;
}

// Fills "%n" with args[n-1] from left to right. The text an argument brings is scanned too (from its second
// character on, as scanning goes on right after the "%"); markers found there are filled, but what they
// insert is not scanned again, so an argument holding "%1" cannot grow the text without end.
QString substituteArguments(const QString& text, const QStringList& args, bool scanInserted)
{
    QString result;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype digitCount = 0;
        const int number = text[i] == u'%' ? markerNumber(text, i, digitCount) : 0;
        if (number < 1 || number > args.size()) {
            result += text[i++];
            continue;
        }
        const QString& arg = args[number - 1];
        if (scanInserted && !arg.isEmpty())
            result += arg[0] + substituteArguments(arg.sliced(1), args, false);
        else
            result += arg;
        i += 1 + digitCount;
    }
    return result;
}

bool hasArgumentMarker(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'%' && isAsciiDigit(text[i + 1]))
            return true;
    }
    return false;
}
} // namespace

Translator::Translator(QString langFolder, QString productTitle)
    : m_langFolder(std::move(langFolder)), m_productTitle(std::move(productTitle))
{
}

void Translator::setLanguage(const QString& fileName)
{
    m_language = fileName.compare(originFile, Qt::CaseInsensitive) == 0 ? QString() : fileName;
    m_dictionary.reset();
}

void Translator::loadLanguage()
{
    m_dictionary.emplace();
    if (m_language.isEmpty())
        return;
    const QStringList origin = readLines(m_langFolder + originFile);
    const QStringList translated = readLines(m_langFolder + m_language);
    // Line 1 of both files is the language's display name; the pairing is by line number. A short file
    // ends the loading, and the first of two equal keys wins.
    const qsizetype count = qMin(origin.size(), translated.size());
    for (qsizetype n = 1; n < count; ++n) {
        const QString key = QString(origin[n]).remove(u'&').toLower();
        if (!m_dictionary->contains(key))
            m_dictionary->insert(key, translated[n]);
    }
}

QString Translator::dictionaryValue(const QString& key) const
{
    return m_dictionary->value(key.toLower());
}

QString Translator::lookUp(const QString& text) const
{
    QString suffix;
    if (text.endsWith(u"..."_s))
        suffix = u"..."_s;
    else if (text.endsWith(u':'))
        suffix = u":"_s;
    const QString key = trimBlanks(text.first(text.size() - suffix.size()).remove(u'&'));
    if (const QString value = dictionaryValue(key); !value.isEmpty())
        return value + suffix;
    // The master file may carry a full stop that the text in the code lacks.
    if (const QString value = dictionaryValue(key + u'.'); !value.isEmpty())
        return value;
    return text;
}

QString Translator::translate(const QString& text, const QStringList& args)
{
    if (!m_dictionary)
        loadLanguage();
    QString german = text;
    QString result = text;
    if (!m_language.isEmpty()) {
        german = trimBlanks(text).replace(u"\r\n"_s, u"[newline]"_s);
        result = lookUp(german);
    }
    // A translation must not add access keys where the German text has none. This is done before the
    // arguments go in, so that an "&" in an argument (a file name) is shown as it is.
    if (result.contains(u'&') && !german.contains(u'&'))
        result.remove(u'&');
    if (hasArgumentMarker(result))
        result = substituteArguments(result, args, true);
    if (result.contains(u"%Productname%"_s)) {
        const QString title = m_language.isEmpty() ? m_productTitle : lookUp(trimBlanks(m_productTitle));
        result.replace(u"%Productname%"_s, title);
    }
    result.replace(u"[newline]"_s, u"\r\n"_s, Qt::CaseInsensitive);
    result.replace(u"[tab]"_s, u"\t"_s, Qt::CaseInsensitive);
    return result;
}

bool Translator::isLanguageFile(const QString& fileName) const
{
    static const QRegularExpression plainName(QRegularExpression::anchoredPattern(u"[A-Za-z0-9_-]+\\.txt"_s));
    return plainName.match(fileName).hasMatch() && QFileInfo(m_langFolder + fileName).isFile();
}

QString Translator::defaultLanguage(const QLocale& locale) const
{
    const QString abbreviation = locale.name().left(2).toLower();
    if (abbreviation == u"de"_s)
        return {};
    const QString byAbbreviation = abbreviation + u".txt"_s;
    if (QFileInfo::exists(m_langFolder + byAbbreviation))
        return byAbbreviation;
    const QString byName = QLocale::languageToString(locale.language()).toLower() + u".txt"_s;
    if (QFileInfo::exists(m_langFolder + byName))
        return byName;
    return u"en.txt"_s;
}

QList<LanguageEntry> Translator::languageMenuEntries()
{
    QList<LanguageEntry> entries;
    const QStringList files = QDir(m_langFolder).entryList({u"*.txt"_s}, QDir::Files, QDir::Name);
    for (const QString& fileName : files) {
        LanguageEntry entry;
        entry.fileName = fileName;
        entry.displayName = translate(readLines(m_langFolder + fileName).value(0));
        entry.checked = m_language.isEmpty() ? fileName.compare(originFile, Qt::CaseInsensitive) == 0
                                             : fileName.compare(m_language, Qt::CaseInsensitive) == 0;
        entries.append(entry);
    }
    return entries;
}

void loadLanguageSetting(Registry& registry, Translator& translator, const QLocale& locale)
{
    const Settings settings(registry);
    const bool stored = settings.isStored(Setting::Language);
    const QString name = stored ? settings.text(Setting::Language) : QString();
    // "" is German; anything else must name a language file of lang/, else the locale's language is taken.
    const bool usable = stored && (name.isEmpty() || translator.isLanguageFile(name));
    translator.setLanguage(usable ? name : translator.defaultLanguage(locale));
}

void applyLanguage(Registry& registry, Translator& translator, const QString& fileName)
{
    Settings(registry).setText(Setting::Language, fileName);
    translator.setLanguage(fileName);
}
