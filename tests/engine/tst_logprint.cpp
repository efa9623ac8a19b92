#include "TestEnv.h"

#include "engine/BackupLog.h"
#include "engine/ui/QPrinterLogPrinter.h"
#include "store/JobItems.h"
#include "store/JobProperties.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The text of a PDF file by pdftotext; nothing when the tool is not installed.
std::optional<QString> pdfText(const QString& pdf)
{
    const QString tool = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (tool.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(tool, {u"-layout"_s, pdf, u"-"_s});
    if (!process.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}
} // namespace

class TestLogPrint : public QObject {
    Q_OBJECT

private slots:
    void printsTheLogToPdf();
    void defaultPrinterMissingPrintsNothing();
};

void TestLogPrint::printsTheLogToPdf()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    JobItems::appendJobColumns(*ctx.job.table);
    setTaskProperty(*ctx.job.table, u"LOGPRINT"_s, u"1"_s);
    ctx.run.backupRunning = true;
    ctx.run.loggingActive = true;

    BackupLog log;
    log.open(ctx, u"Drucktest.qvb"_s);
    // Enough lines for a second page, and one line longer than a printed line.
    for (int i = 1; i <= 80; ++i)
        BackupLog::addItemLines(ctx, u"/home/a/Quelle"_s + QString::number(i) + u'/', u"/mnt/nas/"_s);
    BackupLog::addItemLines(ctx, u"/home/a/"_s + QString(100, u'y') + u"/ENDE"_s, u"/mnt/nas/"_s);
    log.writeFooter(ctx);

    const QString pdf = env.path(u"log.pdf"_s);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QPrinterLogPrinter logPrinter(printer);
    log.printIfWanted(ctx, logPrinter);

    const QByteArray bytes = TestEnv::readFile(pdf);
    QVERIFY(bytes.startsWith("%PDF"));
    QVERIFY(bytes.size() > 1000);

    const std::optional<QString> text = pdfText(pdf);
    if (!text)
        QSKIP("pdftotext is not installed: the PDF's text is not checked");
    QVERIFY2(text->contains(u"Sicherung vom"_s), qPrintable(text->left(500)));
    QVERIFY(text->contains(u"Drucktest.qvb"_s));
    QVERIFY(text->contains(u"Quelle: /home/a/Quelle80/"_s));
    QVERIFY(text->contains(u'\f')); // more than one page
    // The long line is cut after 90 characters: its end stands on a line of its own.
    QVERIFY(text->contains(u"Quelle: /home/a/"_s + QString(74, u'y')));
    QVERIFY(text->contains(QString(26, u'y') + u"/ENDE"_s));
    QVERIFY(!text->contains(QString(75, u'y')));
}

void TestLogPrint::defaultPrinterMissingPrintsNothing()
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("this machine has a default printer");
    QPrinterLogPrinter printer;
    QVERIFY(!printer.beginDocument());
    printer.printLine(u"nothing"_s); // harmless without a document
    printer.endDocument();
}

QTEST_MAIN(TestLogPrint)
#include "tst_logprint.moc"
