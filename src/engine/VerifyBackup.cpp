#include "engine/VerifyBackup.h"

#include "engine/VerifyList.h"
#include "engine/cBackupFile.h"
#include "util/AppContext.h"
#include "util/QvError.h"
#include "util/TextCodec.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {
// Replaces the trace file's content with one line; a trace that cannot be written is no reason to stop.
void writeTrace(const QString& path, const QString& line)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(TextCodec::encode(line) + '\n');
}
} // namespace

void subVerifyLastBackup(AppContext& ctx)
{
    RunState& run = ctx.run;
    if (!run.verifyList)
        return;
    VerifyList& list = *run.verifyList;
    const ProgressBar bar = run.SilentMode ? ProgressBar::Silent : ProgressBar::File;
    ctx.ui.setStatusText(ctx.tr(u"Überprüfen"_s));
    ctx.ui.setProgress(bar, 0);
    const QString traceFile = QDir(QDir::tempPath()).filePath(u"qvsafe.log"_s);

    list.rewind();
    while (const std::optional<QString> text = list.next()) {
        ctx.ui.setProgress(bar, list.size() > 0 ? int(list.position() * 100 / list.size()) : 100);
        cBackupFile file;
        try {
            file.SetObjectFromString(*text);
        } catch (const QvError&) {
            break; // the list itself is damaged: nothing after this record can be trusted
        }
        writeTrace(traceFile, *text);
        file.CryptionPassword = run.msCryptionPassWord;
        try {
            file.CheckFile(ctx, true, true);
        } catch (const QvError& error) {
            if (!ctx.dontSay.fctIsDontSayFile(ctx.registry, file.SourcePath())) {
                RunMessage message;
                message.time = ctx.clock.now();
                message.text = error.description();
                message.iconWord = u"attention"_s;
                message.backupFileObject = file.GetObjectAsString();
                ctx.ui.addRunMessage(message);
                ++run.giAnzFailureFiles;
            }
        }
        if (run.CancelRequested)
            break;
    }
    ctx.ui.setProgress(bar, 100);
    ctx.ui.setStatusText(QString());
}
