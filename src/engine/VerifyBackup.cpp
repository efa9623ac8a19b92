#include "engine/VerifyBackup.h"

#include "engine/AppContext.h"
#include "engine/BackupFile.h"
#include "engine/BackupLog.h"
#include "engine/ShowMessage.h"
#include "engine/VerifyList.h"
#include "platform/PrivateFolder.h"
#include "util/QvError.h"
#include "util/TextCodec.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {
// The trace file names the record being checked. It stays open during the check and is rewritten in place:
// closing a truncated file would make some file systems flush it each time.
class TraceFile {
public:
    // In the user's private folder, never through a link: a run as root must not write where another user
    // points it.
    TraceFile()
    {
        // A trace that cannot be written is no reason to stop the check.
        try {
            if (PrivateFolder::openForWriting(u"qvsafe.log"_s, m_file))
                m_file.resize(0);
        } catch (const QvError&) {
        }
    }

    void write(const QString& line)
    {
        if (!m_file.isOpen())
            return;
        const QByteArray bytes = TextCodec::encode(line) + '\n';
        if (m_file.seek(0) && m_file.write(bytes) == bytes.size())
            m_file.resize(bytes.size());
        m_file.flush();
    }

private:
    QFile m_file;
};

// A run message (and log line) with the critical icon, so that the run counts an error.
void reportInterruptedCheck(AppContext& ctx, const QString& verified, const QString& listPath)
{
    MessageRequest request;
    request.text = ctx.tr(u"Die Überprüfung wurde nach %1 Dateien abgebrochen: Die Liste der gesicherten Dateien "
                          u"ist beschädigt: %2"_s,
                          {verified, listPath});
    request.buttons = vb::Critical;
    showMessage(ctx, request);
}
} // namespace

void verifyLastBackup(AppContext& ctx)
{
    RunState& run = ctx.run;
    if (!run.verifyList)
        return;
    VerifyList& list = *run.verifyList;
    const ProgressBar bar = run.silentMode ? ProgressBar::Silent : ProgressBar::File;
    ctx.ui.setStatusText(ctx.tr(u"Überprüfen"_s));
    ctx.ui.setProgress(bar, 0);
    TraceFile trace;

    list.rewind();
    int verified = 0;
    int differing = 0;
    bool damagedRecord = false;
    while (const std::optional<QString> text = list.next()) {
        ctx.ui.setProgress(bar, list.size() > 0 ? int(list.position() * 100 / list.size()) : 100);
        BackupFile file;
        try {
            file.fromText(*text);
        } catch (const QvError&) {
            damagedRecord = true; // the list itself is damaged: nothing after this record can be trusted
            break;
        }
        trace.write(*text);
        file.encryptionPassword = run.encryptionPassword;
        ++verified;
        try {
            file.checkFile(ctx, {.throwError = true, .fromMainWindow = true});
        } catch (const QvError& error) {
            ++differing;
            if (!ctx.dontSay.isDontSayFile(ctx.registry, file.sourcePath())) {
                RunMessage message;
                message.time = ctx.clock.now();
                message.text = error.description();
                message.iconWord = u"attention"_s;
                message.backupFileObject = file.toText();
                ctx.ui.addRunMessage(message);
                ++run.failedFiles;
            }
        }
        if (run.cancelRequested)
            break;
    }
    ctx.ui.setProgress(bar, 100);
    ctx.ui.setStatusText(QString());
    // A list that ends early leaves copies unchecked: that is an error of the run, never "no differences".
    if (!run.cancelRequested && (damagedRecord || !list.atEnd())) {
        reportInterruptedCheck(ctx, QString::number(verified), list.path());
        return;
    }
    // The log says what the verification found, also when it found nothing.
    if (!run.cancelRequested) {
        const QString count = QString::number(verified);
        BackupLog::addMessageLine(run, ctx.clock.now().time(),
                                  differing == 0 ? ctx.tr(u"%1 Dateien überprüft, keine Abweichungen."_s, {count})
                                                 : ctx.tr(u"%1 Dateien überprüft, %2 mit Abweichungen."_s,
                                                          {count, QString::number(differing)}));
    }
}
