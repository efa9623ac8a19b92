// The clean-up window and the old-versions wizard driven through their real pages over backups made by the real
// run (registered in a German and an English locale: the locale decides the form of the versions' stamps).
#include "ModalDriver.h"
#include "NoSession.h"
#include "RunFixture.h"
#include "cleanup/ui/CleanupWindow.h"
#include "cleanup/ui/OldVersionsWizard.h"
#include "store/Setting.h"
#include "store/ui/TranslateForm.h"
#include "util/DateFormats.h"
#include "windows/ui/EasyModeWindow.h"
#include "windows/ui/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using namespace runfixture;

namespace {
// T1, T2 and T3 are the times the backups stamp on the sources. Against the fake clock below, T1
// lies more than two but less than three months back, while T2 and T3 lie less than a week back.
// The age rows of choiceDecidesWhatGoes_data rely on these gaps.
const QDateTime T1(QDate(2024, 1, 10), QTime(10, 0, 0));
const QDateTime T2(QDate(2024, 3, 10), QTime(10, 0, 0));
const QDateTime T3(QDate(2024, 3, 12), QTime(10, 0, 0));
// The fake clock's default time: 15 March 2024, 14:30:05.

template <typename Widget> Widget* control(QWidget& window, const QString& name)
{
    // findChild searches the whole widget tree by object name. A missing control stops the whole
    // test binary with qFatal instead of failing one case, because every caller dereferences the
    // pointer at once.
    auto* widget = window.findChild<Widget*>(name);
    if (!widget)
        qFatal("no control %s", qPrintable(name));
    return widget;
}

void next(QWidget& wizard)
{
    // Advances by clicking the real "cmdWeiter" button, so the page checks, message boxes and
    // deletions run as they would on a user's click. Queued answers feed any box that appears.
    control<QPushButton>(wizard, u"cmdWeiter"_s)->click();
}

// A backup of src/ with versions: a.txt changed at T1, T2 and T3 (two historized copies), Docs/b.txt at T1 and T3
// (one historized copy in the sub-folder). Answers the mirrored folder.
QString backUpVersions(Fixture& f)
{
    // The item is registered once. Each pass of the loop below then rewrites the sources and runs
    // the real backup over them, so earlier contents become historized copies.
    f.addItem(f.src, f.dst, true, true);
    for (const QDateTime& when : {T1, T2, T3}) {
        // The content is the ISO text of the time, so copyOf can later find a copy by its content.
        // setModified gives the file that same time.
        setModified(f.env.writeFile(u"src/a.txt"_s, when.toString(Qt::ISODate).toUtf8()), when);
        // Docs/b.txt is left alone at T2, so it ends with one historized copy (its T1 content)
        // while a.txt ends with two.
        if (when != T2)
            setModified(f.env.writeFile(u"src/Docs/b.txt"_s, when.toString(Qt::ISODate).toUtf8()), when);
        if (f.run() != 0)
            qFatal("the backup failed");
    }
    // Callers append relative paths straight to this root, as in backup + "a.txt", so the answer
    // ends in a separator.
    return f.mirrored(QString());
}

// The historized copy in folder (relative, "" or "Docs/") whose content is the ISO text of when.
QString copyOf(const QString& backup, const QString& folder, const QDateTime& when)
{
    // A file qualifies only if it lies directly in folder, its name holds '_' and its content is
    // the ISO text of when. For folder "Docs/", "Docs/Deep/c.dat" fails the '/' test. The current
    // a.txt has no '_' and never matches.
    for (const QString& file : filesBelow(backup))
        if (file.startsWith(folder) && !file.mid(folder.size()).contains(u'/') && file.contains(u'_') &&
            TestEnv::readFile(backup + file) == when.toString(Qt::ISODate).toUtf8())
            return file;
    // qFatal does not return, so control never falls off the end of the function.
    qFatal("no copy of %s in %s", qPrintable(when.toString()), qPrintable(folder));
}

QStringList currentCopies()
{
    // The files a backup holds once every historized copy is gone, in filesBelow's sorted order.
    // Tests compare against this list directly, or append the kept copies and sort again.
    return {u"Docs/Deep/c.dat"_s, u"Docs/b.txt"_s, u"a.txt"_s};
}

// Every access key of the window's captions, lower case, with the caption that carries it.
QStringList accessKeyClashes(QWidget& window)
{
    // Maps each access key to the caption that last carried it.
    QHash<QChar, QString> owners;
    QStringList clashes;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        QString caption;
        // Only buttons and labels are looked at. Any other widget leaves caption empty and is
        // skipped by the check below.
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            caption = button->text();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            caption = label->text();
        const qsizetype amp = caption.indexOf(u'&');
        // Only the first '&' is examined. Captions without one, with '&' as the last character, or
        // starting with the escaped "&&" (a literal ampersand, no key) carry no key.
        if (amp < 0 || amp + 1 >= caption.size() || caption[amp + 1] == u'&')
            continue;
        // Keys are compared in lower case, so "&Weiter" and "&wählen" clash on 'w'.
        const QChar key = caption[amp + 1].toLower();
        // A clash is written as "earlier / later". insert then makes the later caption the owner,
        // so a third caption with the same key is paired with the second.
        if (owners.contains(key))
            clashes << owners[key] + u" / "_s + caption;
        owners.insert(key, caption);
    }
    return clashes;
}
} // namespace

class TestOldVersionsWizard : public QObject {
    Q_OBJECT

private slots:
    void wholeHistoryThroughTheCleanupWindow();
    void choiceDecidesWhatGoes_data();
    void choiceDecidesWhatGoes();
    void cancelAsksAndStopsBetweenCopies();
    void missingFolderAndRemoteLastPath();
    void accessKeysDoNotClash();
    void menuAndEasyModeOpenTheWindow();
};

void TestOldVersionsWizard::wholeHistoryThroughTheCleanupWindow()
{
    Fixture f;
    const QString backup = backUpVersions(f);
    QStringList historized{copyOf(backup, QString(), T1), copyOf(backup, QString(), T2),
                           copyOf(backup, u"Docs/"_s, T1)};
    historized.sort();
    // Setting the last folder makes the wizard open with the backup already filled in, which the
    // first check inside the handler relies on.
    f.ctx().settings.setText(Setting::LastItemFolder, backup);

    int otherOpened = 0;
    // Stands in for the window's two other wizards. Answering false reports them as not completed,
    // and the counter shows whether the window opened them at all.
    const CleanupWindow::WizardOpener other = [&](QWidget*) {
        ++otherOpened;
        return false;
    };
    // The openers go in button order, so "cmdStart1" reaches the old-versions wizard through
    // OldVersionsWizard::run.
    CleanupWindow window(f.ctx(),
                         {other, [&f](QWidget* parent) { return OldVersionsWizard::run(f.ctx(), parent); }, other});
    window.show();
    // All three date labels read "Noch nie" while no wizard has ever completed.
    for (int n = 0; n < 3; ++n)
        QCOMPARE(control<QLabel>(window, u"lblDatum"_s + QString::number(n))->text(), u"Noch nie"_s);

    QStringList listed;
    QString count;
    // The handler must be registered before the click. The wizard runs modally inside click(), so
    // the handler drives it from that modal loop, and what it collects is checked only after
    // click() returns.
    onNextModal(u"oldVersionsWizard"_s, [&](QDialog* dialog) {
        auto& wizard = *static_cast<OldVersionsWizard*>(dialog);
        QCOMPARE(control<QLineEdit>(wizard, u"txtOrdner"_s)->text(), backup);
        QVERIFY(control<QCheckBox>(wizard, u"chkUnterverzeichnisse"_s)->isChecked());
        next(wizard);
        QCOMPARE(wizard.page(), OldVersionsWizard::Page::Choice);
        QVERIFY(control<QRadioButton>(wizard, u"optAlle"_s)->isChecked());
        next(wizard);
        QCOMPARE(wizard.page(), OldVersionsWizard::Page::Confirm);
        auto* list = control<QListWidget>(wizard, u"lstDateien"_s);
        for (int n = 0; n < list->count(); ++n)
            listed << list->item(n)->text();
        QCOMPARE(control<QLabel>(wizard, u"lblVersionen"_s)->text(),
                 u"Zu entfernende Dateiversionen: Komplette Dateigeschichte"_s);
        // Six files: the three current copies and the three historized ones.
        QCOMPARE(filesBelow(backup).size(), 6); // nothing deleted before the confirmation
        // Next stays disabled on the Confirm page until the confirmation box is ticked.
        QVERIFY(!control<QPushButton>(wizard, u"cmdWeiter"_s)->isEnabled());
        control<QCheckBox>(wizard, u"chkBestaetigung"_s)->setChecked(true);
        next(wizard);
        QCOMPARE(wizard.page(), OldVersionsWizard::Page::Done);
        count = control<QLabel>(wizard, u"lblAnzahl"_s)->text();
        // Finishing on the Done page closes the wizard and returns control to the window's click.
        next(wizard);
    });
    control<QPushButton>(window, u"cmdStart1"_s)->click();

    listed.sort();
    // The Confirm page lists exactly the historized copies, by their paths relative to the backup.
    QCOMPARE(listed, historized);
    QCOMPARE(count, u"3"_s);
    QCOMPARE(filesBelow(backup), currentCopies());
    QCOMPARE(TestEnv::readFile(backup + u"a.txt"_s), T3.toString(Qt::ISODate).toUtf8());
    // Only the label of the wizard that completed gets a date: the fake clock's day in the long
    // format.
    QCOMPARE(control<QLabel>(window, u"lblDatum1"_s)->text(), DateFormats::longDate(QDate(2024, 3, 15)));
    QCOMPARE(control<QLabel>(window, u"lblDatum0"_s)->text(), u"Noch nie"_s);
    QCOMPARE(f.ctx().settings.number(Setting::CleanupOldVersionsDay), 45366); // 15 March 2024 as a day number
    QCOMPARE(otherOpened, 0);
    control<QPushButton>(window, u"cmdStart0"_s)->click(); // a wizard that did not complete records no date
    QCOMPARE(otherOpened, 1);
    QCOMPARE(control<QLabel>(window, u"lblDatum0"_s)->text(), u"Noch nie"_s);
}

void TestOldVersionsWizard::choiceDecidesWhatGoes_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("ageKey"); // or the number of versions kept
    QTest::addColumn<bool>("subfolders");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("kept"); // the historized copies left, by their time: "a T2", "b T1"
    // With sub-folders left out, only the copies at the top level go, so b's copy in Docs/ stays.
    QTest::newRow("all, sub-folders left out")
        << u"optAlle"_s << QString() << false << u"Zu entfernende Dateiversionen: Komplette Dateigeschichte"_s
        << QStringList{u"b T1"_s};
    // A week back reaches both T1 copies. a's T2 copy is five days old by the fake clock and
    // stays.
    QTest::newRow("older than 1 week") << u"optAlter"_s << u"w1"_s << true
                                       << u"Zu entfernende Dateiversionen: Älter als 1 Woche(n)"_s
                                       << QStringList{u"a T2"_s};
    QTest::newRow("older than 2 months") << u"optAlter"_s << u"m2"_s << true
                                         << u"Zu entfernende Dateiversionen: Älter als 2 Monat(e)"_s
                                         << QStringList{u"a T2"_s};
    // No copy is three months old, so all three stay and the count shown is 0.
    QTest::newRow("older than 3 months") << u"optAlter"_s << u"m3"_s << true
                                         << u"Zu entfernende Dateiversionen: Älter als 3 Monat(e)"_s
                                         << QStringList{u"a T1"_s, u"a T2"_s, u"b T1"_s};
    // Keeping the newest copy of each file keeps a's T2 copy and b's only copy, so only a's T1
    // copy goes.
    QTest::newRow("keep the newest") << u"optBehalten"_s << u"1"_s << true
                                     << u"Zu entfernende Dateiversionen: Alle außer den neuesten 1 jeder Datei"_s
                                     << QStringList{u"a T2"_s, u"b T1"_s};
}

void TestOldVersionsWizard::choiceDecidesWhatGoes()
{
    QFETCH(QString, option);
    QFETCH(QString, ageKey);
    QFETCH(bool, subfolders);
    QFETCH(QString, summary);
    QFETCH(QStringList, kept);
    Fixture f;
    const QString backup = backUpVersions(f);
    // Maps the short names of the "kept" column to the copies' real file names, which the backup
    // itself chooses.
    const QHash<QString, QString> copies{{u"a T1"_s, copyOf(backup, QString(), T1)},
                                         {u"a T2"_s, copyOf(backup, QString(), T2)},
                                         {u"b T1"_s, copyOf(backup, u"Docs/"_s, T1)}};

    OldVersionsWizard wizard(f.ctx());
    wizard.show();
    control<QLineEdit>(wizard, u"txtOrdner"_s)->setText(backup);
    control<QCheckBox>(wizard, u"chkUnterverzeichnisse"_s)->setChecked(subfolders);
    next(wizard);
    control<QRadioButton>(wizard, option)->setChecked(true);
    // The combo box's entries carry keys such as "w1" and "m2" as item data, and findData looks
    // them up.
    auto* age = control<QComboBox>(wizard, u"cboAlter"_s);
    if (option == u"optAlter"_s) {
        // Choosing optAlter without an age leaves Next disabled.
        QVERIFY(!control<QPushButton>(wizard, u"cmdWeiter"_s)->isEnabled()); // no age chosen yet
        age->setCurrentIndex(age->findData(ageKey));
    } else if (option == u"optBehalten"_s) {
        control<QSpinBox>(wizard, u"spnBehalten"_s)->setValue(ageKey.toInt());
    }
    next(wizard);
    QCOMPARE(wizard.page(), OldVersionsWizard::Page::Confirm);
    QCOMPARE(control<QLabel>(wizard, u"lblVersionen"_s)->text(), summary);
    QCOMPARE(control<QLabel>(wizard, u"lblUnterverzeichnisse"_s)->text(),
             subfolders ? u"Inklusive Unterverzeichnisse: Ja"_s : u"Inklusive Unterverzeichnisse: Nein"_s);
    control<QCheckBox>(wizard, u"chkBestaetigung"_s)->setChecked(true);
    next(wizard);
    QCOMPARE(wizard.page(), OldVersionsWizard::Page::Done);
    QVERIFY(wizard.completed());

    QStringList expected = currentCopies();
    for (const QString& copy : kept)
        expected << copies[copy];
    expected.sort();
    QCOMPARE(filesBelow(backup), expected);
    // There are three historized copies in all, so the count shown is three minus those kept.
    QCOMPARE(control<QLabel>(wizard, u"lblAnzahl"_s)->text(), QString::number(3 - kept.size()));
}

// Closing during the work asks; No goes on, Yes stops before the next copy, and the wizard does not count as
// completed.
void TestOldVersionsWizard::cancelAsksAndStopsBetweenCopies()
{
    Fixture f;
    const QString backup = backUpVersions(f);
    // Starts true, so the check below proves that run() itself answered false.
    bool completed = true;
    onNextModal(u"oldVersionsWizard"_s, [&](QDialog* dialog) {
        auto& wizard = *static_cast<OldVersionsWizard*>(dialog);
        control<QLineEdit>(wizard, u"txtOrdner"_s)->setText(backup);
        next(wizard);
        next(wizard);
        control<QCheckBox>(wizard, u"chkBestaetigung"_s)->setChecked(true);
        // Answers are taken in order: No for the first cancel question, Yes for the second.
        f.env.ui.queueAnswer(vb::No);
        f.env.ui.queueAnswer(vb::Yes);
        // Each deleted copy emits copyDeleted, and clicking cancel from that slot asks while the
        // work is still under way. After the first copy, No lets it go on; after the second, Yes
        // stops it before the third.
        connect(&wizard, &OldVersionsWizard::copyDeleted, &wizard,
                [&wizard] { control<QPushButton>(wizard, u"cmdAbbrechen"_s)->click(); });
        next(wizard);
    });
    // run() shows the wizard modally, so the handler above drives it, and run() returns once it
    // closes.
    completed = OldVersionsWizard::run(f.ctx(), nullptr);

    QVERIFY(!completed);
    // Both boxes come from the two cancel questions, and the second one's text is checked.
    QCOMPARE(f.env.ui.boxes.size(), 2);
    QCOMPARE(f.env.ui.boxes[1].text, u"Sind Sie sicher, dass Sie die Verarbeitung abbrechen möchten?"_s);
    QCOMPARE(filesBelow(backup).size(), 4); // two of the three copies deleted, the third left
    for (const QString& file : currentCopies())
        QVERIFY(filesBelow(backup).contains(file));
}

void TestOldVersionsWizard::missingFolderAndRemoteLastPath()
{
    Fixture f;
    // A remote last path is not offered: the folder field starts empty and Next stays disabled.
    f.ctx().settings.setText(Setting::LastItemFolder, u"[Remote Backup]/Sicherung"_s);
    OldVersionsWizard wizard(f.ctx());
    wizard.show();
    auto* folder = control<QLineEdit>(wizard, u"txtOrdner"_s);
    QCOMPARE(folder->text(), QString());
    QVERIFY(!control<QPushButton>(wizard, u"cmdWeiter"_s)->isEnabled());

    // A path that does not exist keeps the wizard on the Folder page, is reported in one box, and
    // has its text selected in the field for correction.
    const QString missing = f.env.path(u"nicht-da"_s);
    folder->setText(missing);
    next(wizard);
    QCOMPARE(wizard.page(), OldVersionsWizard::Page::Folder);
    QCOMPARE(f.env.ui.boxes.size(), 1);
    QCOMPARE(f.env.ui.boxes[0].text,
             u"Der Pfad "_s + missing + u" existiert nicht oder kann nicht zugegriffen werden!"_s);
    QCOMPARE(folder->selectedText(), missing);
}

void TestOldVersionsWizard::accessKeysDoNotClash()
{
    Fixture f;
    for (const QString& language : {QString(), u"en.txt"_s}) {
        // The first pass runs in the translator's current language, without calling setLanguage.
        if (!language.isEmpty())
            f.ctx().translator.setLanguage(language);
        OldVersionsWizard wizard(f.ctx());
        // Built with no openers, only so its captions can be checked.
        CleanupWindow window(f.ctx(), {});
        for (QWidget* shown : {static_cast<QWidget*>(&wizard), static_cast<QWidget*>(&window)})
            QVERIFY2(accessKeyClashes(*shown).isEmpty(), qPrintable(accessKeyClashes(*shown).join(u", "_s)));
    }
    // The translator is still on the English file after the loop, so a new wizard shows the
    // English title.
    QCOMPARE(OldVersionsWizard(f.ctx()).windowTitle(), u"Remove historized files"_s);
}

void TestOldVersionsWizard::menuAndEasyModeOpenTheWindow()
{
    Fixture f;
    BackupRun run(f.ctx(), f.printer, f.mailer);
    NoSession session;
    MainWindow main(f.ctx(), run, session);
    main.show();
    // Easy mode must be shown for easyModeWindow() to answer the window that holds the clean-up
    // button.
    main.showEasyMode();
    QVERIFY(main.easyModeWindow());
    // Both the menu action and the easy-mode button must open the clean-up window modally.
    const std::vector<std::function<void()>> openers = {
        [&] { control<QAction>(main, u"mnuAufraeumen"_s)->trigger(); },
        [&] { control<QPushButton>(*main.easyModeWindow(), u"cmdCleanUp"_s)->click(); },
    };
    for (const auto& open : openers) {
        QString title;
        // Registered anew for each opener, because each one opens a new modal window. The handler
        // records the title and accepts at once so open() can return.
        onNextModal(u"cleanupWindow"_s, [&](QDialog* dialog) {
            title = dialog->windowTitle();
            dialog->accept();
        });
        open();
        QCOMPARE(title, u"Aufräumen"_s);
    }
}

QTEST_MAIN(TestOldVersionsWizard)
#include "tst_oldversionswizard.moc"
