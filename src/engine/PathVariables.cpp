#include "engine/PathVariables.h"

#include "engine/RemoteBackupPath.h"

#include "engine/DateFormatVariable.h"
#include "engine/DestinationFolders.h"
#include "engine/ShowMessage.h"
#include "platform/MountTable.h"
#include "platform/PathContainment.h"
#include "platform/WholeFile.h"
#include "engine/AppContext.h"
#include "util/QvError.h"
#include "util/TextCodec.h"

#include <QDir>
#include <QLocale>
#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 CounterFileMaxBytes = 4096;

// What "variables.backupinfo" holds: the counter on its first line, "month=" and a month number on its second.
struct CounterFile {
    qint64 counter = 0;
    QString month; // empty when the line is missing
};

bool isSeparator(QChar ch)
{
    return ch == u'/' || ch == u'\\';
}

// The leading number of a text as the classic Val reads it: blanks skipped, an optional sign, the digits;
// nothing when there are no digits.
std::optional<qint64> leadingNumber(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        text = text.sliced(1);
    }
    qsizetype digits = 0;
    while (digits < text.size() && digits < 15 && text[digits].isDigit())
        ++digits;
    if (digits == 0)
        return std::nullopt;
    const qint64 value = text.first(digits).toLongLong();
    return negative ? -value : value;
}

// The folder a bracket at position open lies in: the text before it up to and including its last separator.
QString bracketFolder(const QString& path, qsizetype open)
{
    for (qsizetype i = open - 1; i >= 0; --i) {
        if (isSeparator(path[i]))
            return path.left(i + 1);
    }
    return {};
}

// The counter file is kept in local folders given as whole paths; never relative to the working folder.
bool isLocalFolder(const QString& folder)
{
    return QDir::isAbsolutePath(folder) && !isRemoteBackupPath(folder);
}

CounterFile readCounterFile(const QString& folder)
{
    CounterFile file;
    if (!isLocalFolder(folder))
        return file;
    std::optional<QByteArray> bytes;
    try {
        bytes = WholeFile::readInFolder(folder, CounterFileName, CounterFileMaxBytes);
    } catch (const QvError&) {
        return file; // missing or unreadable: the counter starts from 0
    }
    if (!bytes)
        return file;
    const QStringList lines = TextCodec::decode(*bytes).split(u'\n');
    file.counter = leadingNumber(QStringView(lines[0]).split(u',').first()).value_or(0);
    if (lines.size() > 1) {
        const QString second = lines[1].trimmed();
        if (second.startsWith(u"month="_s, Qt::CaseInsensitive))
            file.month = second.sliced(6).trimmed();
    }
    return file;
}

// Whether the counter may be kept in folder now: a local folder on a medium that is there and in no source of
// the job (a destination inside its source is refused when its item runs, and nothing is written there).
bool mayKeepCounterIn(AppContext& ctx, const QString& folder)
{
    return isLocalFolder(folder) && ctx.media.isMounted(folder, ctx.mounts()) &&
           std::none_of(ctx.run.jobSources.cbegin(), ctx.run.jobSources.cend(),
                        [&](const QString& source) { return PathContainment::isAtOrBelow(folder, source); });
}

// Rewrites the counter file whole, creating its folder first (a rotation's first run). A counter that cannot be
// written is an error of the run: the next run would take the same generation again. A medium that is not there
// keeps no counter: its item reports the unreachable destination.
void writeCounterFile(AppContext& ctx, const QString& folder, qint64 counter, const QString& month)
{
    if (!mayKeepCounterIn(ctx, folder))
        return;
    try {
        isValidPath(ctx, folder);
    } catch (const QvError&) {
        return; // reported where the folder could not be made
    }
    QString text = QString::number(counter) + u'\n';
    if (!month.isEmpty())
        text += u"month="_s + month + u'\n';
    try {
        WholeFile::replaceInFolder(folder, CounterFileName, TextCodec::encode(text));
    } catch (const QvError& error) {
        MessageRequest request;
        request.text = ctx.tr(u"Der Zähler der Generationen konnte nicht gespeichert werden: %1"_s,
                              {QDir(folder).filePath(QString::fromLatin1(CounterFileName))}) +
                       u"\r\n"_s + error.description();
        request.buttons = vb::Critical;
        showMessage(ctx, request);
    }
}

QString currentMonth(AppContext& ctx)
{
    return QString::number(ctx.clock.now().date().month());
}

// The value of an input variable: the environment variable of the process, else asked for and stored there.
QString inputVariable(AppContext& ctx, const QString& name)
{
    const QString value = qEnvironmentVariable(name.toLocal8Bit().constData());
    if (!value.isEmpty())
        return value;
    const std::optional<QString> answer =
        ctx.ui.inputBox(ctx.tr(u"Geben Sie einen Wert ein für %1"_s, {name}), ctx.programTitle, QString());
    if (!answer) { // the user declined to name the folder: no item may run on a guessed path
        ctx.run.cancelRequested = true;
        return {};
    }
    if (!name.isEmpty())
        qputenv(name.toLocal8Bit().constData(), answer->toLocal8Bit());
    return *answer;
}

bool isInputVariable(const QString& content)
{
    return content.left(5).compare(u"input"_s, Qt::CaseInsensitive) == 0;
}

// The numbers of a numbered generation "a[-b|-x][;s][/m]".
struct NumberedRange {
    qint64 first = 1;
    qint64 last = 1;
    qint64 step = 1;
    bool unlimited = false; // "-x": no upper limit
    bool monthly = false;   // "/m": starts again every month
};

NumberedRange numberedRange(const QString& content, qint64 first)
{
    NumberedRange range;
    const qsizetype semicolon = content.indexOf(u';');
    const QString numbers = semicolon < 0 ? content : content.left(semicolon);
    const qsizetype dash = numbers.indexOf(u'-');
    range.first = first;
    range.unlimited = dash >= 0 && numbers.sliced(dash + 1).trimmed().startsWith(u'x', Qt::CaseInsensitive);
    range.last = dash < 0 || range.unlimited ? first : leadingNumber(QStringView(numbers).sliced(dash + 1)).value_or(0);
    range.step = semicolon < 0 ? 1 : leadingNumber(QStringView(content).sliced(semicolon + 1)).value_or(1);
    range.monthly = content.contains(u"/m"_s, Qt::CaseInsensitive);
    return range;
}

// The first number of a numbered generation's bracket; nothing when the bracket is no numbered generation.
std::optional<qint64> numberedFirst(const QString& content)
{
    const std::optional<qint64> number =
        !content.isEmpty() && content[0].isDigit() ? leadingNumber(content) : std::nullopt;
    return number && *number > 0 ? number : std::nullopt;
}

// Each counter folder advances once per backup run, however many items write below it. A new run is told
// by incrementVariableCounter, which the run sets at its start.
bool advanceCounterNow(RunState& run, const QString& folder)
{
    if (run.runMode != RunMode::Backup)
        return false;
    if (run.incrementVariableCounter) {
        run.advancedCounterFolders.clear();
        run.incrementVariableCounter = false;
    }
    const QString key = QDir::cleanPath(folder);
    if (run.advancedCounterFolders.contains(key))
        return false;
    run.advancedCounterFolders.append(key);
    return true;
}

// A numbered generation: the counter of the bracket's folder, advanced once per backup run.
QString numberedGeneration(AppContext& ctx, const QString& content, qint64 first, const QString& folder)
{
    const NumberedRange range = numberedRange(content, first);
    if (range.unlimited)
        ctx.run.freeUpSpace = true;

    const CounterFile file = readCounterFile(folder);
    qint64 counter = file.counter;
    if (advanceCounterNow(ctx.run, folder)) {
        counter += range.step;
        if (!range.unlimited && counter > range.last)
            counter = range.first;
        if (counter < range.first)
            counter = range.unlimited ? range.first : range.last;
        const QString month = currentMonth(ctx);
        if (range.monthly && file.month != month)
            counter = range.first;
        writeCounterFile(ctx, folder, counter, range.monthly ? month : QString());
    }
    return QString::number(counter);
}

// Whether a numbered generation can be named text: a number as the counter writes it, within the range.
bool numberedCanProduce(const QString& content, qint64 first, const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || QString::number(value) != text)
        return false;
    const NumberedRange range = numberedRange(content, first);
    return value >= std::min(range.first, range.last) &&
           (range.unlimited || value <= std::max(range.first, range.last));
}

// Removes the word "freeup" from a bracket's content and reports whether it was there.
bool takeFreeUp(QString& content)
{
    for (const QString& word : {u" freeup"_s, u"freeup "_s}) {
        if (content.contains(word, Qt::CaseInsensitive)) {
            content.remove(word, Qt::CaseInsensitive);
            return true;
        }
    }
    return false;
}

// The daily folder of "[generationalbackup]": week-day number and name, on Fridays also numbered within the month.
QString generationalDailyFolder(AppContext& ctx, bool friday)
{
    QString folder = u"[w] - [dddd]"_s;
    if (friday)
        folder += u' ' + ctx.tr(u"Nr."_s) + u" [1-5/m]"_s;
    return folder;
}

enum class Expansion {
    Run,      // every variable, as a backup run uses them
    DatesOnly // date formats only; the others stay, nothing is counted, asked or written
};

QString expandDestination(AppContext& ctx, const QString& destination, Expansion mode)
{
    QString path = destination;
    qsizetype pos = 0;
    while (pos < path.size() && !isSeparator(path[pos]))
        ++pos;
    if (pos == path.size())
        pos = 0;

    for (;;) {
        const qsizetype open = path.indexOf(u'[', pos);
        const qsizetype close = open < 0 ? -1 : path.indexOf(u']', open + 1);
        if (close < 0)
            return path;
        QString content = path.sliced(open + 1, close - open - 1);
        const QString folder = bracketFolder(path, open);
        if (takeFreeUp(content) && mode == Expansion::Run)
            ctx.run.freeUpSpace = true;

        const std::optional<qint64> first = numberedFirst(content);
        const bool keep =
            content.compare(u"remote backup"_s, Qt::CaseInsensitive) == 0 ||
            (mode == Expansion::DatesOnly &&
             (first || isInputVariable(content) || content.compare(u"generationalbackup"_s, Qt::CaseInsensitive) == 0));
        if (keep) {
            pos = close + 1;
            continue;
        }
        QString value;
        if (first) {
            value = numberedGeneration(ctx, content, *first, folder);
        } else if (content.compare(u"generationalbackup"_s, Qt::CaseInsensitive) == 0) {
            ctx.run.generationalItem = true;
            const QString month = currentMonth(ctx);
            if (readCounterFile(folder).month == month) {
                path.replace(open, close - open + 1,
                             generationalDailyFolder(ctx, ctx.clock.now().date().dayOfWeek() == Qt::Friday));
                pos = open; // the inserted brackets are expanded in turn
            } else {        // first run of a month: one folder for the previous month
                const QChar separator = folder.endsWith(u'\\') ? u'\\' : u'/';
                path = folder + ctx.tr(u"Monatssicherungen"_s) + separator + u"[mm-1] - [mmmm-1]"_s;
                if (ctx.run.runMode == RunMode::Backup) // checks and space calculations leave the rotation as it is
                    writeCounterFile(ctx, folder, 0, month);
                pos = folder.size();
            }
            continue;
        } else if (isInputVariable(content)) {
            value = inputVariable(ctx, content.mid(6));
        } else {
            value = DateFormatVariable::expand(content, ctx.clock.now(), QLocale::system());
        }
        path.replace(open, close - open + 1, value);
        pos = open + value.size();
    }
}

// Whether the folder name pattern (literal text and brackets, no separator) can give exactly name; dates holds
// what the date brackets before it gave, which must come from one moment together.
bool nameCanBeProduced(AppContext& ctx, QStringView pattern, QStringView name,
                       const QList<DateFormatVariable::Produced>& dates)
{
    const QLocale locale = QLocale::system();
    const qsizetype open = pattern.indexOf(u'[');
    const qsizetype close = open < 0 ? -1 : pattern.indexOf(u']', open + 1);
    if (close < 0)
        return pattern == name && DateFormatVariable::canProduceTogether(dates, locale);
    if (!name.startsWith(pattern.first(open)))
        return false;
    name = name.sliced(open);
    const QStringView rest = pattern.sliced(close + 1);
    QString content = pattern.sliced(open + 1, close - open - 1).toString();
    takeFreeUp(content);
    if (content.compare(u"generationalbackup"_s, Qt::CaseInsensitive) == 0) {
        // The daily folders; the folder of the monthly backups holds them all and is no generation. The
        // numbered folders are made on Fridays only.
        if (nameCanBeProduced(ctx, QString(generationalDailyFolder(ctx, false) + rest), name, dates))
            return true;
        QList<DateFormatVariable::Produced> onFriday = dates;
        onFriday.append({u"dddd"_s, locale.standaloneDayName(Qt::Friday, QLocale::LongFormat)});
        return nameCanBeProduced(ctx, QString(generationalDailyFolder(ctx, true) + rest), name, onFriday);
    }
    const std::optional<qint64> first = numberedFirst(content);
    const bool isDate =
        !first && !isInputVariable(content) && content.compare(u"remote backup"_s, Qt::CaseInsensitive) != 0;
    for (qsizetype length = name.size(); length >= 0; --length) {
        const QString value = name.first(length).toString();
        bool produced = false;
        if (first)
            produced = numberedCanProduce(content, *first, value);
        else if (isInputVariable(content))
            produced = !value.isEmpty() && value == qEnvironmentVariable(content.mid(6).toLocal8Bit().constData());
        else if (!isDate)
            produced = value == pattern.sliced(open, close - open + 1);
        else
            produced = DateFormatVariable::canProduce(content, value, locale);
        QList<DateFormatVariable::Produced> moreDates = dates;
        if (isDate)
            moreDates.append({content, value});
        if (produced && nameCanBeProduced(ctx, rest, name.sliced(length), moreDates))
            return true;
    }
    return false;
}

} // namespace

QString expandSourceVariables(AppContext& ctx, const QString& source)
{
    QString path = source;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = path.indexOf(u'[', pos);
        const qsizetype close = open < 0 ? -1 : path.indexOf(u']', open + 1);
        if (close < 0)
            return path;
        const QString content = path.sliced(open + 1, close - open - 1);
        if (!isInputVariable(content)) {
            pos = close + 1;
            continue;
        }
        const QString value = inputVariable(ctx, content.mid(6));
        path.replace(open, close - open + 1, value);
        pos = open + value.size();
    }
}

QString expandDestinationVariables(AppContext& ctx, const QString& destination)
{
    return expandDestination(ctx, destination, Expansion::Run);
}

QString expandDestinationDates(AppContext& ctx, const QString& destination)
{
    return expandDestination(ctx, destination, Expansion::DatesOnly);
}

bool folderNameCanBeProduced(AppContext& ctx, const QString& folderPattern, const QString& name)
{
    return !name.isEmpty() && nameCanBeProduced(ctx, folderPattern, name, {});
}

std::optional<VariableFolder> firstVariableFolder(const QString& path)
{
    const qsizetype open = path.indexOf(u'[');
    if (open < 0 || path.indexOf(u']', open + 1) < 0)
        return std::nullopt;
    const qsizetype start = path.lastIndexOf(u'/', open) + 1;
    qsizetype end = open;
    while (end < path.size() && path.at(end) != u'/') {
        const qsizetype close = path.at(end) == u'[' ? path.indexOf(u']', end + 1) : -1;
        end = close < 0 ? end + 1 : close + 1; // a separator inside brackets belongs to the variable
    }
    return VariableFolder{path.left(start), path.sliced(start, end - start)};
}
