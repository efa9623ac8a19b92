/*
 * Builds every window of the program on one context and checks them through shared helpers.
 * AllWindows makes the windows, BackgroundInstance and WindowedOneShot add their own, and
 * showAndCheckEveryWindow walks QApplication's top-level widgets, showing each one and then each
 * menu, and hands it to a per-test check. noGermanTextInEnglish compares the texts from shownTexts
 * against the Dictionary read from the language files. The two access-key tests collect captions
 * per scope: one reports letters used twice in a scope, the other compares the German and English
 * captions of each named control. Each test gathers its findings into a list and fails once with
 * all of them.
 */
#include "NoSession.h"
#include "RunFixture.h"
#include "TestEnv.h"
#include "app/ui/BackgroundInstance.h"
#include "app/ui/InteractiveApp.h"
#include "app/ui/SilentRunWindow.h"
#include "app/ui/WindowedOneShot.h"
#include "cleanup/ui/CleanupWindow.h"
#include "cleanup/ui/DeletedFilesWizard.h"
#include "cleanup/ui/ManualDeletionWizard.h"
#include "cleanup/ui/OldVersionsWizard.h"
#include "engine/BackupSet.h"
#include "engine/DriveFull.h"
#include "engine/ui/CancelBackupDialog.h"
#include "engine/ui/DriveFullDialog.h"
#include "engine/ui/DriveLabelQuestionDialog.h"
#include "engine/ui/ExclusionEntryDialog.h"
#include "engine/ui/ExclusionListDialog.h"
#include "engine/ui/StoredFilesWindow.h"
#include "mail/ui/EmailOptionsDialog.h"
#include "notify/ui/MessageWindow.h"
#include "notify/ui/StopNotifyingDialog.h"
#include "notify/ui/TrayIcon.h"
#include "platform/AppFolders.h"
#include "restore/ui/FilePasswordDialog.h"
#include "restore/ui/RestoreWizard.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/ui/AutoBackupListDialog.h"
#include "scheduler/ui/CatchUpWindow.h"
#include "scheduler/ui/DriveNameDialog.h"
#include "scheduler/ui/ScheduleEditorDialog.h"
#include "store/Translator.h"
#include "store/ui/AccessKeyGuard.h"
#include "windows/ui/AboutDialog.h"
#include "windows/ui/BackupOptionsDialog.h"
#include "windows/ui/BackupWizard.h"
#include "windows/ui/BehaviourDialog.h"
#include "windows/ui/CheckWizard.h"
#include "windows/ui/EasyModeWindow.h"
#include "windows/ui/ItemEditorDialog.h"
#include "windows/ui/JobChooserDialog.h"
#include "windows/ui/JobOptionsDialog.h"
#include "windows/ui/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace runfixture;

// Every window, dialog and menu of the program, opened in German and in English (the test runs in an English
// locale): in English no German text of the language files is left, and in both languages the access keys of a
// window (and of a menu) are unique and an English caption keeps the access key its German one has.
namespace {
QStringList fileLines(const QString& path)
{
    // Lines are trimmed, which also drops a trailing carriage return. Empty lines are kept, so
    // line i of one file still matches line i of the other.
    QStringList lines = QString::fromUtf8(TestEnv::readFile(path)).split(u'\n');
    for (QString& line : lines)
        line = line.trimmed();
    return lines;
}

// The language files: German line -> English line, and the way back.
struct Dictionary {
    QHash<QString, QString> english;
    QHash<QString, QString> german;
    Dictionary()
    {
        const QString folder = AppFolders::programFolder() + u"lang/"_s;
        const QStringList origin = fileLines(folder + u"origin.txt"_s);
        const QStringList en = fileLines(folder + u"en.txt"_s);
        // Line i of origin.txt pairs with line i of en.txt. The first line of each file is
        // skipped, pairing stops at the shorter file, and empty German lines are left out. A
        // repeated line is inserted again, so its last pairing wins.
        for (qsizetype i = 1; i < origin.size() && i < en.size(); ++i) {
            if (origin[i].isEmpty())
                continue;
            english.insert(origin[i], en[i]);
            german.insert(en[i], origin[i]);
        }
    }
};

// A caption's access letter (lower case), or a null QChar.
QChar accessLetter(const QString& caption)
{
    // A doubled ampersand is a literal "&" and is stepped over by the extra ++i. A lone "&" at the
    // end has no letter, since i + 1 must be inside the caption. Example: "Save && E&xit" skips
    // the pair at 5 and returns 'x'.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] != u'&')
            return caption[i + 1].toLower();
        ++i;
    }
    return {};
}

struct Caption {
    QString text;
    bool keyed = false; // a control that takes an access key (button, tab, menu entry, label of a box)
};

// The captions one access-key scope holds: a window's controls, its menu bar and tabs; or a menu's entries.
QList<Caption> windowCaptions(QWidget* window)
{
    QList<Caption> captions;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Only widgets whose own window is this one, and that are visible with it shown, are
        // collected. Hidden stack pages therefore drop out, so accessKeysAreUnique switches
        // through the pages itself.
        if (widget->window() != window || !widget->isVisibleTo(window))
            continue;
        // A label counts as keyed only when it has a buddy, a button only when it has text, and a
        // group title never.
        if (auto* label = qobject_cast<QLabel*>(widget))
            captions.append({label->text(), label->buddy() != nullptr});
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            captions.append({button->text(), !button->text().isEmpty()});
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            captions.append({group->title(), false});
        else if (auto* tabs = qobject_cast<QTabBar*>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                captions.append({tabs->tabText(i), true});
        else if (auto* bar = qobject_cast<QMenuBar*>(widget))
            for (QAction* action : bar->actions())
                captions.append({action->text(), true});
    }
    return captions;
}

QList<Caption> menuCaptions(QMenu* menu)
{
    QList<Caption> captions;
    for (QAction* action : menu->actions()) {
        // Separators and hidden entries take no key. Only the text before a tab is used, so
        // shortcut text after the tab cannot count as an access key.
        if (!action->isSeparator() && action->isVisible())
            captions.append({action->text().section(u'\t', 0, 0), true});
    }
    return captions;
}

// The letters of one scope used twice.
QStringList accessKeyProblems(const QString& scope, const QList<Caption>& captions)
{
    QStringList problems;
    QHash<QChar, QString> owner;
    // The first caption to use a letter owns it, and every later one adds a line naming the owner.
    // Example: "&Datei" then "&Drucken" gives: scope: "&Datei" and "&Drucken" share Alt+D.
    for (const Caption& caption : captions) {
        const QChar letter = accessLetter(caption.text);
        if (!letter.isNull()) {
            if (owner.contains(letter))
                problems << scope + u": \""_s + owner[letter] + u"\" and \""_s + caption.text + u"\" share Alt+"_s +
                                letter.toUpper();
            else
                owner.insert(letter, caption.text);
        }
    }
    return problems;
}

// Every text a window shows: title, captions, tool tips, list entries, headers, menu entries.
QStringList shownTexts(QWidget* window)
{
    QStringList texts{window->windowTitle()};
    // The lambda takes itself as a parameter so it can call itself for submenus to any depth. Only
    // the text before a tab is kept.
    const auto addActions = [&texts](auto&& self, const QList<QAction*>& actions) -> void {
        for (QAction* action : actions) {
            texts << action->text().section(u'\t', 0, 0) << action->toolTip();
            if (QMenu* menu = action->menu()) {
                texts << menu->title();
                self(self, menu->actions());
            }
        }
    };
    addActions(addActions, window->actions());
    // Unlike windowCaptions, this takes every descendant whether or not it is visible, so texts on
    // hidden pages are checked too.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        texts << widget->toolTip();
        addActions(addActions, widget->actions());
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << button->text();
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            texts << group->title();
        else if (auto* edit = qobject_cast<QLineEdit*>(widget))
            texts << edit->placeholderText();
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        else if (auto* tabs = qobject_cast<QTabBar*>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i) << tabs->tabToolTip(i);
        else if (auto* tree = qobject_cast<QTreeWidget*>(widget))
            for (int i = 0; tree->headerItem() && i < tree->headerItem()->columnCount(); ++i)
                texts << tree->headerItem()->text(i);
    }
    return texts;
}

// Every window of the program on one context; the ones that need a run share it.
struct AllWindows {
    // The printer and mailer are declared before run, so they already exist when run's constructor
    // receives them.
    NoPrinter printer;
    NoMailer mailer;
    NoSession session;
    BackupRun run;
    std::vector<std::unique_ptr<QWidget>> windows;
    std::unique_ptr<TrayIcon> tray;

    explicit AllWindows(AppContext& ctx) : run(ctx, printer, mailer)
    {
        // The backup set, the auto-backup file location and the recordset are loaded on the
        // context before any window is built.
        loadBackupSet(ctx, {}, true, false, {});
        locateAutoBackupFile(ctx);
        loadRecordset(ctx);
        // The main and message windows are made first and kept in locals, because EasyModeWindow
        // and CheckWizard are given them. They are moved into the list afterwards.
        auto main = std::make_unique<MainWindow>(ctx, run, session);
        auto messages = std::make_unique<MessageWindow>(ctx);
        windows.push_back(std::make_unique<EasyModeWindow>(ctx, *main));
        windows.push_back(std::make_unique<CheckWizard>(ctx, run, CheckWizardHost{.messages = messages.get()}));
        windows.push_back(std::move(main));
        windows.push_back(std::move(messages));
        windows.push_back(std::make_unique<ItemEditorDialog>(ctx));
        windows.push_back(std::make_unique<BackupOptionsDialog>(ctx, nullptr));
        windows.push_back(std::make_unique<BehaviourDialog>(ctx, nullptr));
        windows.push_back(std::make_unique<JobOptionsDialog>(ctx, nullptr));
        windows.push_back(std::make_unique<AboutDialog>(ctx, nullptr));
        windows.push_back(std::make_unique<StopNotifyingDialog>(ctx, QList<StopNotifyingDialog::Entry>{}));
        windows.push_back(std::make_unique<SilentRunWindow>(ctx, [] {}));
        windows.push_back(std::make_unique<DriveFullDialog>(
            ctx, driveFullQuestion(ctx, u"/media/x/a.txt"_s, u"/media/x"_s), [](const QString&) { return true; }));
        windows.push_back(std::make_unique<CancelBackupDialog>(ctx, CancelBackupDialog::Mode::CancelCopy, u"a"_s));
        windows.push_back(std::make_unique<CancelBackupDialog>(ctx, CancelBackupDialog::Mode::ConfirmStop, u"a"_s));
        windows.push_back(std::make_unique<ExclusionEntryDialog>(ctx, nullptr));
        windows.push_back(std::make_unique<ExclusionListDialog>(ctx, nullptr));
        windows.push_back(std::make_unique<StoredFilesWindow>(ctx, run.storedFiles()));
        windows.push_back(std::make_unique<DriveLabelQuestionDialog>(
            ctx, DriveLabelOffer{.mountPoint = u"/media/x"_s, .device = u"/dev/sdx1"_s}));
        windows.push_back(std::make_unique<ScheduleEditorDialog>(ctx, 0));
        windows.push_back(std::make_unique<AutoBackupListDialog>(ctx));
        windows.push_back(std::make_unique<DriveNameDialog>(ctx));
        windows.push_back(std::make_unique<CatchUpWindow>(ctx, [](const QString&) {}));
        windows.push_back(std::make_unique<RestoreWizard>(ctx, [](const QString&) {}));
        windows.push_back(std::make_unique<FilePasswordDialog>(ctx, u"a.txt"_s, u"?"_s));
        windows.push_back(std::make_unique<BackupWizard>(ctx, [](const QString&) {}));
        windows.push_back(std::make_unique<JobChooserDialog>(ctx, ctx.programFolder, true));
        windows.push_back(std::make_unique<EmailOptionsDialog>(ctx, nullptr));
        windows.push_back(std::make_unique<DeletedFilesWizard>(ctx, nullptr));
        windows.push_back(std::make_unique<ManualDeletionWizard>(ctx, nullptr));
        windows.push_back(std::make_unique<OldVersionsWizard>(ctx));
        windows.push_back(std::make_unique<CleanupWindow>(ctx, std::array<CleanupWindow::WizardOpener, 3>{}));
        tray = std::make_unique<TrayIcon>(ctx);
    }
};

// Shows every window of the application and every menu in it (the access keys are checked on showing, as
// in the program), then hands each window to check.
void showAndCheckEveryWindow(const std::function<void(QWidget*, const QString& name)>& check)
{
    // The first pass runs over a copy of the top-level list and leaves menus out. The second pass
    // asks again, so menus that appeared while the windows were shown are included.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (qobject_cast<QMenu*>(window))
            continue;
        window->show();
        QCoreApplication::processEvents();
        // Windows without an object name are reported by their class name.
        const QString name = window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                            : window->objectName();
        check(window, name);
        window->hide();
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(window)) {
            // Each menu is popped up at the origin and events are processed before checking, so it
            // is shown as in the program.
            menu->popup({0, 0});
            QCoreApplication::processEvents();
            check(menu, u"menu "_s + (menu->title().isEmpty() ? menu->objectName() : menu->title()));
            menu->hide();
        }
    }
}
} // namespace

class TestEveryWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { guardAccessKeys(*qApp); }

    void noGermanTextInEnglish()
    {
        TestEnv env;
        // The system locale must choose en.txt, so this test only holds in an English locale.
        env.restartContext();
        loadLanguageSetting(env.ctx->registry, env.ctx->translator, QLocale::system());
        QCOMPARE(env.ctx->translator.language(), u"en.txt"_s);
        const Dictionary dictionary;
        // The windows the program's instances make before anything else, and all the others.
        BackgroundInstance background(
            env.clock, RegistryFiles::standard(), AppFolders::programFolder(),
            [](AppContext&) { return std::make_unique<NoMailer>(); }, true);
        WindowedOneShot oneShot(env.clock, RegistryFiles::standard(), AppFolders::programFolder(),
                                [](AppContext&) { return std::make_unique<NoMailer>(); });
        AllWindows all(*env.ctx);

        QStringList german;
        showAndCheckEveryWindow([&](QWidget* window, const QString& name) {
            for (QString text : shownTexts(window)) {
                // The product name is swapped for the placeholder so that a text naming the
                // product can match its line in the language files.
                text = text.trimmed().replace(u"Quarvel Backup"_s, u"%Productname%"_s);
                const auto found = dictionary.english.constFind(text);
                // A text is reported when it is a German line whose English differs and it is not
                // itself an English line. Example: "Abbrechen" mapped to "Cancel" is reported,
                // while a line that is the same in both languages is not.
                if (!text.isEmpty() && found != dictionary.english.cend() && *found != text &&
                    !dictionary.german.contains(text))
                    german << name + u": "_s + text;
            }
        });
        german.removeDuplicates();
        if (!german.isEmpty())
            QFAIL(qPrintable(u"German texts in English windows:\n"_s + german.join(u'\n')));
    }

    // A control with an access key in German has one in English too.
    void englishCaptionsKeepTheirAccessKeys()
    {
        // Captions are keyed by window and control object names, so the same control can be found
        // in both runs. Unnamed controls are skipped, and so are labels without a buddy.
        const auto keyedCaptions = [](QHash<QString, QString>& captions) {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                for (QWidget* widget : window->findChildren<QWidget*>()) {
                    if (widget->window() != window || widget->objectName().isEmpty())
                        continue;
                    QString text;
                    if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
                        text = label->text();
                    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
                        text = button->text();
                    if (!text.isEmpty())
                        captions.insert(window->objectName() + u'/' + widget->objectName(), text);
                }
            }
        };
        QHash<QString, QString> german;
        QHash<QString, QString> english;
        // An empty language is German. Each language gets a fresh environment and windows, and the
        // captions are read while those windows still exist.
        for (const QString& language : {QString(), u"en.txt"_s}) {
            TestEnv env;
            env.ctx->translator.setLanguage(language);
            AllWindows all(*env.ctx);
            keyedCaptions(language.isEmpty() ? german : english);
        }
        QStringList lost;
        for (const auto& [control, text] : german.asKeyValueRange()) {
            // Only a German key lost in English is reported; whether the letter stays the same is
            // not compared.
            if (!accessLetter(text).isNull() && english.contains(control) && accessLetter(english[control]).isNull())
                lost << control + u": \""_s + text + u"\" -> \""_s + english[control] + u'"';
        }
        lost.sort();
        if (!lost.isEmpty())
            QFAIL(qPrintable(u"English captions without access key:\n"_s + lost.join(u'\n')));
    }

    void accessKeysAreUnique_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("German") << QString();
        QTest::newRow("English") << u"en.txt"_s;
    }

    void accessKeysAreUnique()
    {
        QFETCH(QString, language);
        TestEnv env;
        env.ctx->translator.setLanguage(language);
        AllWindows all(*env.ctx);

        QStringList problems;
        showAndCheckEveryWindow([&](QWidget* window, const QString& name) {
            if (auto* menu = qobject_cast<QMenu*>(window)) {
                problems << accessKeyProblems(name, menuCaptions(menu));
                return;
            }
            problems << accessKeyProblems(name, windowCaptions(window));
            // Every page of its tab widgets and wizards as well.
            for (QStackedWidget* stack : window->findChildren<QStackedWidget*>()) {
                // Each page is made current in turn and the whole window is collected again,
                // because windowCaptions sees only visible widgets. The page shown before is then
                // restored. Captions outside the stack repeat on every page, which the
                // removeDuplicates below collapses.
                const int shown = stack->currentIndex();
                for (int page = 0; page < stack->count(); ++page) {
                    stack->setCurrentIndex(page);
                    problems << accessKeyProblems(name + u" page "_s + QString::number(page), windowCaptions(window));
                }
                stack->setCurrentIndex(shown);
            }
            for (QMenu* menu : window->findChildren<QMenu*>()) {
                // The window's own menus are popped up and checked one by one, each in its own
                // scope.
                menu->popup({0, 0});
                QCoreApplication::processEvents();
                problems << accessKeyProblems(name + u" menu "_s + menu->title(), menuCaptions(menu));
                menu->hide();
            }
        });
        problems.removeDuplicates();
        if (!problems.isEmpty())
            QFAIL(qPrintable(u"Access keys:\n"_s + problems.join(u'\n')));
    }
};

QTEST_MAIN(TestEveryWindow)
#include "tst_everywindow.moc"
