// The wizard that removes from a backup the copies of files deleted at the source, driven through its pages
// over backups made by the real run.
#include "RunFixture.h"
#include "WizardControls.h"
#include "cleanup/ui/DeletedFilesWizard.h"
#include "cleanup/ui/ManualDeletionWizard.h"
#include "platform/BackupPlaceLocks.h"
#include "platform/PathContainment.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

using namespace runfixture;

namespace {
// The list rows of the confirmation page: "name | original".
QStringList listed(DeletedFilesWizard& wizard)
{
    // Reads the name column and the original column of each top-level row of the confirmation
    // list.
    auto* list = control<QTreeWidget>(wizard, u"lvwFiles"_s);
    QStringList rows;
    for (int n = 0; n < list->topLevelItemCount(); ++n)
        rows << list->topLevelItem(n)->text(0) + u" | "_s + list->topLevelItem(n)->text(1);
    // Sorted, so the comparison does not depend on the order the wizard fills the list in.
    rows.sort();
    return rows;
}

// From the first page with location to the page the search ends on.
void searchIn(DeletedFilesWizard& wizard, const QString& location)
{
    // Pressing Next on the first page starts the search, so the wizard stands on the page the
    // search ended on.
    control<QLineEdit>(wizard, u"txtPfad"_s)->setText(location);
    next(wizard);
}
} // namespace

// Drives the deleted-files wizard and the manual deletion wizard as a user would, with backups
// written by real runs of a Fixture.
class TestDeletedFilesWizard : public QObject {
    Q_OBJECT

private slots:
    void listsExactlyTheGoneOriginalsAndDeletesTheTickedOnes();
    void refusedLocationsKeepTheFirstPage();
    void accessKeysAreUniqueInBothLanguages();
    void bothWizardsStandWhereTheyWereClosed();
};

void TestDeletedFilesWizard::listsExactlyTheGoneOriginalsAndDeletesTheTickedOnes()
{
    Fixture f;
    f.env.writeFile(u"src/Docs/Ein Brief ä.txt"_s, "Hallo");
    f.addItem(f.src, f.dst, true, true);
    QCOMPARE(f.run(), 0);
    setModified(f.env.writeFile(u"src/a.txt"_s, "Alpha 2"), QDateTime(QDate(2024, 2, 1), QTime(9, 0)));
    QCOMPARE(f.run(), 0); // a.txt now has a historized copy too
    // Taken before anything is deleted, so the files that must stay can be worked out from it
    // after the deletion.
    const QStringList backedUp = filesBelow(f.dst);

    // Nothing deleted at the source yet: nothing to list.
    {
        // Scoped so this wizard is gone before the second one is made over the same backup.
        DeletedFilesWizard wizard(f.ctx(), nullptr);
        wizard.show();
        searchIn(wizard, f.dst);
        QCOMPARE(wizard.page(), DeletedFilesWizard::Page::NothingFound);
        QVERIFY(wizard.completed());
    }

    // Two files go at the source and the whole folder Deep; Deep must show up as one folder row
    // and not through its file c.dat.
    QVERIFY(QFile::remove(f.src + u"a.txt"_s));
    QVERIFY(QFile::remove(f.src + u"Docs/Ein Brief ä.txt"_s));
    QVERIFY(QDir(f.src + u"Docs/Deep"_s).removeRecursively());

    DeletedFilesWizard wizard(f.ctx(), nullptr);
    wizard.show();
    // A fresh wizard counts as not completed; only a search that ends on a result page sets it.
    QVERIFY(!wizard.completed());
    searchIn(wizard, f.dst);
    QCOMPARE(wizard.page(), DeletedFilesWizard::Page::Confirm);
    QCOMPARE(listed(wizard), (QStringList{u"Dateiordner: Deep | "_s + f.src + u"Docs/Deep"_s,
                                          u"Ein Brief ä.txt | "_s + f.src + u"Docs/Ein Brief ä.txt"_s,
                                          u"a.txt | "_s + f.src + u"a.txt"_s}));
    // Three rows, the folder counting as one entry, whatever it holds.
    QCOMPARE(control<QLabel>(wizard, u"lblAnzahl"_s)->text(), u"3"_s);
    QVERIFY(wizard.completed());

    // Only what is ticked goes.
    auto* list = control<QTreeWidget>(wizard, u"lvwFiles"_s);
    // Every row but the letter is ticked, so the letter's copy must survive, which the file
    // comparison below checks.
    for (int n = 0; n < list->topLevelItemCount(); ++n)
        if (list->topLevelItem(n)->text(0) != u"Ein Brief ä.txt"_s)
            list->topLevelItem(n)->setCheckState(0, Qt::Checked);
    next(wizard);

    QCOMPARE(wizard.page(), DeletedFilesWizard::Page::Done);
    // Two ticked entries, a.txt and the folder Deep, counted as entries and not as files.
    QCOMPARE(control<QLabel>(wizard, u"lblGeloescht"_s)->text(), u"2"_s);
    // With no failure the error box stays hidden.
    QVERIFY(!control<QPlainTextEdit>(wizard, u"txtFehler"_s)->isVisible());
    QStringList expected;
    for (const QString& file : backedUp)
        if (!file.endsWith(u"/Docs/Deep/c.dat"_s) && !file.endsWith(u"/src/a.txt"_s))
            expected << file;
    QCOMPARE(filesBelow(f.dst), expected); // the history of a.txt, b.txt and the unticked copy stay
    QVERIFY(!QFileInfo::exists(f.mirrored(u"Docs/Deep"_s)));
    QCOMPARE(TestEnv::readFile(f.mirrored(u"Docs/b.txt"_s)), QByteArray("Bravo!"));
    // On the last page Next finishes and closes the wizard.
    next(wizard); // "Fertigstellen"
    QVERIFY(!wizard.isVisible());
}

void TestDeletedFilesWizard::refusedLocationsKeepTheFirstPage()
{
    Fixture f;
    f.addSourceItem();
    QCOMPARE(f.run(), 0);
    QVERIFY(QFile::remove(f.src + u"a.txt"_s));
    // The product name is taken through the translator so the expected message matches whatever
    // name is set.
    const QString product = f.ctx().tr(u"%Productname%"_s);

    // A run writing the destination holds its lock.
    BackupPlaceLocks run;
    // An empty result means the lock was taken; it is held through all cases, so the destination
    // case always meets a running backup.
    QCOMPARE(run.lockFolder(f.dst), QString());
    const struct {
        QString location;
        QString message;
        bool remote;
    } cases[] = {
        {f.dst, u"In das Ziel "_s + PathContainment::resolved(f.dst) + u" schreibt gerade eine andere Sicherung."_s,
         false},
        {u"[Remote Backup]"_s, u"Diese Funktion ist in dieser Version von "_s + product + u" noch nicht verfügbar."_s,
         true},
        {f.env.path(u"gibt-es-nicht"_s),
         u"Der Pfad "_s + f.env.path(u"gibt-es-nicht"_s) + u" existiert nicht oder kann nicht zugegriffen werden!"_s,
         false},
    };
    for (const auto& c : cases) {
        // Cleared per case, so each refusal must raise exactly one message box of its own.
        f.env.ui.boxes.clear();
        DeletedFilesWizard wizard(f.ctx(), nullptr);
        wizard.show();
        control<QLineEdit>(wizard, u"txtPfad"_s)->setText(c.location);
        // Typing the remote location alone ticks the FTP box and shows its hint; a local path
        // leaves both off.
        QCOMPARE(control<QCheckBox>(wizard, u"chkFTP"_s)->isChecked(), c.remote);
        QCOMPARE(control<QLabel>(wizard, u"lblFTPHinweis"_s)->isVisible(), c.remote);
        next(wizard);
        // A refused location keeps the wizard on its first page, so the user can type another.
        QCOMPARE(wizard.page(), DeletedFilesWizard::Page::Location);
        QCOMPARE(f.env.ui.boxes.size(), 1);
        QCOMPARE(f.env.ui.boxes.first().text, c.message);
        QVERIFY(!wizard.completed());
    }
    // None of the refusals deleted anything.
    QVERIFY(QFileInfo::exists(f.mirrored(u"a.txt"_s)));

    // Ticking the FTP box keeps the typed folder and gives it back when unticked.
    DeletedFilesWizard wizard(f.ctx(), nullptr);
    wizard.show();
    auto* location = control<QLineEdit>(wizard, u"txtPfad"_s);
    location->setText(f.dst);
    control<QCheckBox>(wizard, u"chkFTP"_s)->click();
    QCOMPARE(location->text(), u"[Remote Backup]"_s);
    control<QCheckBox>(wizard, u"chkFTP"_s)->click();
    QCOMPARE(location->text(), f.dst);
}

void TestDeletedFilesWizard::accessKeysAreUniqueInBothLanguages()
{
    TestEnv env;
    // Each wizard is built after the language is set; for the English one the title shows the
    // translation took effect.
    for (const QString& language : {QString(), u"en.txt"_s}) {
        env.ctx->translator.setLanguage(language);
        DeletedFilesWizard wizard(*env.ctx, nullptr);
        // On failure the message lists every caption, so the clashing keys can be found.
        QVERIFY2(accessKeysUnique(wizard), qPrintable(captions(wizard).join(u", "_s)));
        if (!language.isEmpty())
            QCOMPARE(wizard.windowTitle(), u"Remove deleted files"_s);
    }
}

void TestDeletedFilesWizard::bothWizardsStandWhereTheyWereClosed()
{
    TestEnv env;
    // Places a wizard, closes it with Cancel, then opens a new one of the same kind and checks it
    // comes up where the first one stood.
    const auto reopened = [&](auto make) {
        const QRect placed(40, 30, 700, 520);
        {
            auto wizard = make();
            wizard->show();
            wizard->setGeometry(placed);
            // Cancel is the path under test, so the place must be kept on cancelling too, not only
            // on finishing.
            control<QPushButton>(*wizard, u"cmdAbbrechen"_s)->click();
        }
        auto again = make();
        again->show();
        return again->geometry() == placed;
    };
    QVERIFY(reopened([&] { return std::make_unique<DeletedFilesWizard>(*env.ctx, nullptr); }));
    QVERIFY(reopened([&] { return std::make_unique<ManualDeletionWizard>(*env.ctx, nullptr); }));
}

// The full application main is needed, because the wizards are shown as widgets.
QTEST_MAIN(TestDeletedFilesWizard)
#include "tst_deletedfileswizard.moc"
