/*
 * Walks the program's windows for the screenshot tool: run() calls one step per window in a fixed
 * order, and each step shows its window, sets it up and hands it to save(). save() waits for the
 * window system, grabs the widget and writes a PNG named from the locale prefix, the picture name
 * and the scale suffix. A failed save is printed and clears m_ok, which run() returns, but the
 * tour goes on. Dialogs are rejected after their pictures, and the last step runs the job for real
 * to fill the message window.
 */
#include "ScreenshotTour.h"

#include "engine/AppContext.h"
#include "engine/BackupRun.h"
#include "engine/ui/QPrinterLogPrinter.h"
#include "mail/SmtpLogMailer.h"
#include "notify/ui/MessageWindow.h"
#include "store/ui/WidgetsUi.h"
#include "windows/ui/BackupOptionsDialog.h"
#include "windows/ui/EasyModeWindow.h"
#include "windows/ui/ItemEditing.h"
#include "windows/ui/ItemEditorDialog.h"
#include "windows/ui/JobOptionsDialog.h"
#include "windows/ui/MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLocale>
#include <QPixmap>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
// Lets the window system map and lay out what was just shown.
void settle()
{
    QEventLoop loop;
    // Runs the event loop for 300 ms so that pending show and layout events are handled before the
    // grab.
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

// m_prefix takes the language part of a locale name such as de_DE, giving de; m_suffix turns
// QT_SCALE_FACTOR, by default 1, into 1x.
ScreenshotTour::ScreenshotTour(AppContext& ctx, MainWindow& main, QString folder)
    : m_ctx(ctx), m_main(main), m_folder(std::move(folder)), m_prefix(QLocale::system().name().left(2)),
      m_suffix(qEnvironmentVariable("QT_SCALE_FACTOR", u"1"_s) + u'x')
{
}

bool ScreenshotTour::run()
{
    QDir().mkpath(m_folder);
    // Read before any window opens and handed to the last step, which runs the job from that file.
    const QString jobFile = m_ctx.job.fileName;
    mainWindow();
    itemEditor();
    jobSettings();
    options();
    easyMode();
    messageWindow(jobFile);
    return m_ok;
}

void ScreenshotTour::save(QWidget* window, const QString& name)
{
    settle();
    const QString file = QDir(m_folder).filePath(m_prefix + u'-' + name + u'-' + m_suffix + u".png"_s);
    // A failed save is reported and remembered, but the remaining pictures are still taken.
    if (!window->grab().save(file)) {
        std::fprintf(stderr, "cannot save %s\n", qPrintable(file));
        m_ok = false;
        return;
    }
    std::printf("%s\n", qPrintable(file));
}

void ScreenshotTour::mainWindow()
{
    if (auto* list = m_main.findChild<QTreeWidget*>(u"lvwMain"_s))
        list->setCurrentItem(list->topLevelItem(0));
    save(&m_main, u"main"_s);
}

// The editor as the main window's "B&earbeiten" opens it, on the first item; closed without saving.
void ScreenshotTour::itemEditor()
{
    // The hook takes the place of the editor's normal showing: it receives the dialog that edit()
    // builds and takes both pictures before rejecting it.
    m_main.itemEditing().setShowEditor([this](ItemEditorDialog& editor) {
        editor.show();
        save(&editor, u"item-general"_s);
        editor.selectTab(u"dateien"_s);
        if (auto* tree = editor.findChild<QTreeWidget*>(u"tvFiles"_s); tree && tree->topLevelItemCount() > 0)
            tree->topLevelItem(0)->setExpanded(true);
        save(&editor, u"item-files"_s);
        editor.reject();
    });
    m_main.itemEditing().edit(1);
}

void ScreenshotTour::jobSettings()
{
    JobOptionsDialog dialog(m_ctx, &m_main);
    dialog.show();
    save(&dialog, u"job-settings"_s);
    dialog.reject();
}

void ScreenshotTour::options()
{
    BackupOptionsDialog dialog(m_ctx, &m_main);
    dialog.show();
    const std::pair<QString, QString> tabs[] = {{u"allgemein"_s, u"options-general"_s},
                                                {u"experteneinstellungen"_s, u"options-expert"_s},
                                                {u"encryption"_s, u"options-encryption"_s},
                                                {u"protokollierung "_s, u"options-logging"_s}};
    for (const auto& [key, name] : tabs) {
        dialog.selectTab(key);
        save(&dialog, name);
    }
    dialog.reject();
}

void ScreenshotTour::easyMode()
{
    m_main.showEasyMode();
    save(m_main.easyModeWindow(), u"easy-mode"_s);
    m_main.showFromEasyMode();
}

// A real run of the job: its messages (a file whose name is no UTF-8 text, the end of the run) become the rows
// of the message window.
void ScreenshotTour::messageWindow(const QString& jobFile)
{
    MessageWindow messages(m_ctx);
    // Only the widget UI can forward run messages; with any other UI no sink is set.
    auto* ui = dynamic_cast<WidgetsUi*>(&m_ctx.ui);
    if (ui)
        ui->setRunMessageSink([&messages](const RunMessage& message) { messages.addMessage(message); });
    QPrinterLogPrinter printer;
    const std::unique_ptr<LogMailer> mailer = makeSmtpLogMailer(m_ctx);
    BackupRun run(m_ctx, printer, *mailer);
    messages.runStarted();
    run.makeBackupNow(jobFile);
    messages.runEnded();
    if (ui)
        ui->setRunMessageSink({});
    // At least 720×360, or larger if the rows need it.
    messages.resize(messages.sizeHint().expandedTo(QSize(720, 360)));
    messages.show();
    save(&messages, u"messages"_s);
    messages.closeWindow();
}
