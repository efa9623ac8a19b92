/*
 * Writes a run's log file and collects its middle part in RunState::logBuffer. open writes the
 * header. During the run, addItemLines, addMessageLine, addFileToList and addCancelLine append to
 * the buffer. writeFooter writes the counts and the buffer, then closes the file. printIfWanted
 * and mailIfWanted read the finished file back from disk, so they come after writeFooter. Names
 * and messages pass through visibleName or oneLine, which share isControl and escaped. writeLine
 * does nothing while no file is open, so a refused log never stops the run.
 */
#include "engine/BackupLog.h"

#include "engine/AppContext.h"
#include "engine/LogMailer.h"
#include "engine/LogPrinter.h"
#include "engine/ShowMessage.h"
#include "engine/StoredFilesList.h"
#include "platform/ConfinedFolder.h"
#include "platform/ErrnoMap.h"
#include "platform/UserOnlyFile.h"
#include "platform/WholeFile.h"
#include "store/AppDataFolder.h"
#include "store/JobItems.h"
#include "store/JobProperties.h"
#include "util/DateFormats.h"
#include "util/QvError.h"
#include "util/SafeFileName.h"
#include "util/TextCodec.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
// A log larger than this is not read into memory to be mailed.
constexpr qint64 maxMailedLogBytes = 64 * 1024 * 1024;

QString startOrEndText(const QDateTime& when)
{
    return DateFormats::shortDate(when.date()) + u' ' + DateFormats::shortTime(when.time());
}

// Characters that end a line, move the text or change its direction where the log is read.
bool isControl(QChar c)
{
    const char16_t code = c.unicode();
    // The code ranges are the bidirectional embedding, override and isolate characters, which can
    // reorder how a name is shown.
    return c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
           c.category() == QChar::Separator_Paragraph || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

// The visible escape of a control character: "\n", "\r", "\t", "\xHH" or "\uHHHH".
QString escaped(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
        return u"\\n"_s;
    case u'\r':
        return u"\\r"_s;
    case u'\t':
        return u"\\t"_s;
    default:
        break;
    }
    const bool small = c.unicode() < 0x100;
    return (small ? u"\\x"_s : u"\\u"_s) +
           QString::number(c.unicode(), 16).toUpper().rightJustified(small ? 2 : 4, u'0');
}

// Tabs and line breaks become blanks so that a message stays on one line of the log; other control characters
// (of a file name in it) are escaped.
QString oneLine(QString text)
{
    // "\r\n" is replaced first, so a Windows line break becomes one blank and not two.
    text.replace(u"\r\n"_s, u" "_s);
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    text.replace(u'\t', u' ');
    QString line;
    line.reserve(text.size());
    for (const QChar c : text)
        line += isControl(c) ? escaped(c) : QString(c);
    return line;
}

// The asked-for rule shared by printing and mailing.
bool wanted(AppContext& ctx, const QString& jobProperty, NumberSetting onSetting, NumberSetting alwaysSetting)
{
    // Either the job property or the setting asks for the log, and then errors or the "always"
    // setting decide. For example, LOGMAIL "1" with no errors and the always setting off gives
    // false.
    const bool asked = taskProperty(*ctx.job.table, jobProperty, u"0"_s) == u"1"_s || ctx.settings.isOn(onSetting);
    return asked && (ctx.run.backupErrors > 0 || ctx.settings.isOn(alwaysSetting));
}
} // namespace

void BackupLog::open(AppContext& ctx, const QString& jobFile)
{
    // Any earlier file is closed and the path cleared, so a refused open leaves filePath empty;
    // printing, mailing and deleting the log rely on that.
    m_file.close();
    m_filePath.clear();
    m_loggingEachFile = ctx.settings.isOn(Setting::LoggingEachFile);
    const QDateTime start = ctx.clock.now();
    const QString folder = logFolder(ctx);
    // The buffer is emptied here, so lines of an earlier run never reach this log.
    ctx.run.logBuffer.clear();

    const auto refuse = [&ctx](const QString& text) {
        showMessage(ctx, {.text = text, .buttons = vb::Exclamation, .warningInSilentMode = true});
    };
    // A relative folder would be taken from wherever the run happens to start.
    if (QDir::isRelativePath(folder)) {
        refuse(ctx.tr(u"Der Pfad für Protokolldateien %1 ist kein vollständiger Pfad (er beginnt nicht mit /): "
                      u"das Protokoll wird nicht geschrieben."_s,
                      {folder}));
        return;
    }
    // The log names every file backed up: only its user may read it (and may share it on purpose). The folder is
    // reached through trusted links only, the file never through a link: a run as root appends to no other file.
    const QString path = folder + logFileName(start);
    try {
        const ConfinedFolder logs = ConfinedFolder::open(folder, true);
        // An errno from the open is turned into a QvError naming the path, so folder and file
        // failures end in the same warning.
        if (const int err = UserOnlyFile::openForAppend(m_file, logs, logFileName(start)); err != 0)
            throw ErrnoMap::systemErrorAt(path, err);
    } catch (const QvError& error) {
        refuse(ctx.tr(u"Das Protokoll kann nicht geschrieben werden: %1"_s, {error.description()}));
        return;
    }
    // The path is kept only after the open succeeded.
    m_filePath = path;
    writeLine(ctx.tr(u"Sicherung vom %1"_s,
                     {DateFormats::longDate(start.date()) + u' ' + DateFormats::shortTime(start.time())}) +
              u": "_s + visibleName(QFileInfo(jobFile).fileName()));
    writeLine({});
    writeLine(ctx.tr(u"Gestartet : %1"_s, {startOrEndText(start)}));
    // The header is flushed so it is in the file before the run's long work starts.
    m_file.flush();
}

void BackupLog::writeFooter(AppContext& ctx)
{
    RunState& run = ctx.run;
    writeLine(ctx.tr(u"Beendet   : %1"_s, {startOrEndText(ctx.clock.now())}));
    writeLine({});
    writeLine(
        ctx.tr(u"Fehler: %1"_s, {run.backupErrors != 0 ? QString::number(run.backupErrors) : ctx.tr(u"Keine"_s)}));
    writeLine({});
    writeLine(ctx.tr(u"Anzahl gesicherte Dateien:"_s) + u' ' + QString::number(run.backedUpFiles));
    // The checked count is walked minus excluded. For example, 120 walked and 20 excluded gives
    // 100.
    writeLine(ctx.tr(u"Anzahl geprüfte Dateien:"_s) + u' ' + QString::number(run.filesWalked - run.filesExcluded));
    if (!run.logBuffer.isEmpty()) {
        // Each buffer addition starts with '\n', so this one write puts out all the collected
        // lines.
        writeLine(run.logBuffer);
        writeLine({});
    }
    run.logBuffer.clear();
    // After closing, later writeLine calls are skipped.
    m_file.close();
}

void BackupLog::writeLine(const QString& line)
{
    if (m_file.isOpen())
        m_file.write(TextCodec::encode(line + u'\n'));
}

void BackupLog::printIfWanted(AppContext& ctx, LogPrinter& printer) const
{
    if (!wantsPrint(ctx))
        return;
    QFile file(m_filePath);
    // The file is read back from disk, so this only works after writeFooter has closed it.
    if (m_filePath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    if (!printer.beginDocument())
        return;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // Both '\n' and '\r' are chopped, so CRLF lines print without a stray character.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        printer.printWrapped(TextCodec::decode(line));
    }
    printer.endDocument();
}

void BackupLog::mailIfWanted(AppContext& ctx, LogMailer& mailer) const
{
    if (m_filePath.isEmpty() || !wantsMail(ctx))
        return;
    std::optional<QByteArray> bytes;
    try {
        bytes = WholeFile::read(m_filePath, maxMailedLogBytes);
    } catch (const QvError&) {
        return; // no log file: nothing to send
    }
    // An empty answer from WholeFile::read sends nothing.
    if (!bytes)
        return;
    const QString body = TextCodec::decode(*bytes);
    // The subject is the log's first line, "Sicherung vom <date>: <job>".
    const QString subject = body.section(u'\n', 0, 0);
    mailer.sendMail(body, subject, mailRecipient(ctx));
}

void BackupLog::addFileToList(RunState& run, StoredFilesList& files, const QString& filePath,
                              qsizetype backupFromLength) const
{
    if (run.loggingActive && m_loggingEachFile)
        run.logBuffer += u'\n' + visibleName(filePath.mid(backupFromLength));
    files.add(filePath);
}

QString BackupLog::logFolder(AppContext& ctx)
{
    QString folder = ctx.settings.text(Setting::LogFolder);
    if (folder.isEmpty())
        folder = appDataPath(ctx) + u"Quarvel Software/LOG/"_s;
    // A trailing '/' is added so logFolder + logFileName joins into a path.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString BackupLog::visibleName(const QString& name)
{
    QString shown;
    shown.reserve(name.size());
    for (const QChar c : name)
        shown += c == u'\\' ? u"\\\\"_s : isControl(c) ? escaped(c) : QString(c);
    return shown;
}

QString BackupLog::logFileName(const QDateTime& start)
{
    // The time uses '-' and not ':'. For example, a start at 14:05:09 gives "<day> 14-05-09.txt".
    return SafeFileName::fromText(DateFormats::fileNameDay(start.date()) + u' ' + start.toString(u"HH-mm-ss"_s)) +
           u".txt"_s;
}

void BackupLog::addItemLines(AppContext& ctx, const QString& source, const QString& destination)
{
    if (!ctx.run.loggingActive)
        return;
    QString& buffer = ctx.run.logBuffer;
    // Each item is preceded by an empty line; the first one is not, because its leading '\n' only
    // starts a new line.
    if (!buffer.isEmpty())
        buffer += u'\n';
    buffer += u'\n' + ctx.tr(u"Quelle:"_s) + u' ' + visibleName(source) + u'\n' + ctx.tr(u"Ziel:"_s) + u' ' +
              visibleName(destination);
}

void BackupLog::addMessageLine(RunState& run, const QTime& time, const QString& text)
{
    if (run.loggingActive)
        run.logBuffer += u"\n>>> "_s + DateFormats::longTime(time) + u": "_s + oneLine(text);
}

void BackupLog::addCancelLine(AppContext& ctx)
{
    addMessageLine(ctx.run, ctx.clock.now().time(), ctx.tr(u"Abbruch durch Benutzer"_s));
}

bool BackupLog::wantsPrint(AppContext& ctx)
{
    return wanted(ctx, u"LOGPRINT"_s, Setting::LogPrint, Setting::LogPrintAlways);
}

bool BackupLog::wantsMail(AppContext& ctx)
{
    return wanted(ctx, u"LOGMAIL"_s, Setting::LogMail, Setting::LogMailAlways);
}

QString BackupLog::mailRecipient(AppContext& ctx)
{
    Recordset& job = *ctx.job.table;
    // This call is made for its effect on the cursor, not for the value it returns.
    taskProperty(job, u"LOGMAIL"_s, {}); // puts the cursor on the properties row (Eof without one)
    QString recipient = job.eof() ? QString() : job.field(JobColumn::sOption2).toString();
    if (recipient.isEmpty())
        recipient = ctx.settings.text(Setting::LogMailTo);
    return recipient;
}
