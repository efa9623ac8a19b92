// The wizard that deletes chosen files and folders of a backup, driven through its pages over a backup made by
// the real run.
#include "ImmutableFile.h"
#include "RunFixture.h"
#include "WizardControls.h"
#include "cleanup/ui/ManualDeletionWizard.h"
#include "platform/BackupPlaceLocks.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <unistd.h>

using namespace runfixture;

namespace {
const QString Confirmation =
    u"Sind Sie sicher, dass Sie die ausgewählten Dateien und Verzeichnisse unwiderruflich löschen möchten?"_s;

// The tree node of a "/"-separated path, its folders opened on the way.
QTreeWidgetItem* node(ManualDeletionWizard& wizard, const QString& path)
{
    auto* tree = control<QTreeWidget>(wizard, u"tvFiles"_s);
    QTreeWidgetItem* found = nullptr;
    for (const QString& part : path.split(u'/')) {
        if (found)
            found->setExpanded(true);
        const int count = found ? found->childCount() : tree->topLevelItemCount();
        QTreeWidgetItem* match = nullptr;
        for (int n = 0; n < count && !match; ++n) {
            QTreeWidgetItem* item = found ? found->child(n) : tree->topLevelItem(n);
            if (item->text(0) == part)
                match = item;
        }
        if (!match)
            qFatal("no tree node %s", qPrintable(path));
        found = match;
    }
    return found;
}

QStringList topLevel(ManualDeletionWizard& wizard)
{
    auto* tree = control<QTreeWidget>(wizard, u"tvFiles"_s);
    QStringList names;
    for (int n = 0; n < tree->topLevelItemCount(); ++n)
        names << tree->topLevelItem(n)->text(0);
    return names;
}

void openLocation(ManualDeletionWizard& wizard, const QString& location)
{
    control<QLineEdit>(wizard, u"txtPfad"_s)->setText(location);
    next(wizard);
}

// A backup of the fixture's source, with a link planted in it that points at a folder of the user's.
struct PlantedBackup {
    Fixture f;
    QString mine = f.env.path(u"meins"_s);
    QString backup = f.mirrored(QString());

    PlantedBackup()
    {
        f.env.writeFile(u"meins/brief.txt"_s, "mine");
        f.env.writeFile(u"meins/Fotos/bild.jpg"_s, "mine");
        f.addSourceItem();
        if (f.run() != 0)
            qFatal("the backup failed");
        if (::symlink(QFile::encodeName(mine).constData(), QFile::encodeName(backup + u"zeiger"_s).constData()) != 0)
            qFatal("no link");
    }
    void mineIsWhole() const { QCOMPARE(filesBelow(mine), (QStringList{u"Fotos/bild.jpg"_s, u"brief.txt"_s})); }
};
} // namespace

class TestManualDeletionWizard : public QObject {
    Q_OBJECT

private slots:
    void deletesTheTickedEntriesAfterTheConfirmation();
    void openedFolderKeepsWhatIsNotTicked_data();
    void openedFolderKeepsWhatIsNotTicked();
    void undeletableFilesAreReportedAndTheRestGoes();
    void runningBackupKeepsTheFirstPage();
    void accessKeysAreUniqueInBothLanguages();
};

void TestManualDeletionWizard::deletesTheTickedEntriesAfterTheConfirmation()
{
    PlantedBackup b;
    ManualDeletionWizard wizard(b.f.ctx(), nullptr);
    wizard.show();
    openLocation(wizard, b.backup);
    QCOMPARE(wizard.page(), ManualDeletionWizard::Page::Files);
    QStringList names = topLevel(wizard);
    QCOMPARE(names.first(), u"Docs"_s); // folders first
    names.sort();
    QCOMPARE(names, (QStringList{u"Docs"_s, u"a.txt"_s, u"zeiger"_s}));
    QCOMPARE(node(wizard, u"zeiger"_s)->childCount(), 0); // a link is never opened as a folder

    // Ticking an opened folder ticks what was read below it; a folder never opened keeps its content unread.
    node(wizard, u"Docs/b.txt"_s);
    node(wizard, u"Docs"_s)->setCheckState(0, Qt::Checked);
    QCOMPARE(node(wizard, u"Docs/b.txt"_s)->checkState(0), Qt::Checked);
    QTreeWidgetItem* deep = node(wizard, u"Docs"_s)->child(0);
    QCOMPARE(deep->text(0), u"Deep"_s);
    QCOMPARE(deep->checkState(0), Qt::Checked);
    QCOMPARE(deep->childCount(), 1); // still the placeholder
    node(wizard, u"zeiger"_s)->setCheckState(0, Qt::Checked);
    // A tick given by hand below a folder survives closing the folder.
    QTreeWidgetItem* docs = node(wizard, u"Docs"_s);
    docs->setCheckState(0, Qt::Unchecked);
    node(wizard, u"Docs/b.txt"_s)->setCheckState(0, Qt::Checked);
    docs->setExpanded(false);
    QCOMPARE(node(wizard, u"Docs/b.txt"_s)->checkState(0), Qt::Checked);
    QCOMPARE(deep->checkState(0), Qt::Unchecked);
    docs->setCheckState(0, Qt::Checked);

    // No: nothing happens.
    b.f.env.ui.queueAnswer(vb::No);
    next(wizard);
    QCOMPARE(wizard.page(), ManualDeletionWizard::Page::Files);
    QCOMPARE(b.f.env.ui.boxes.last().text, Confirmation);
    QVERIFY(QFileInfo::exists(b.f.mirrored(u"Docs/Deep/c.dat"_s)));
    QVERIFY(!wizard.completed());

    b.f.env.ui.queueAnswer(vb::Yes);
    next(wizard);
    QCOMPARE(wizard.page(), ManualDeletionWizard::Page::Done);
    // b.txt and c.dat inside the folder and the link; the file nodes below the folder went with it, silently.
    QCOMPARE(control<QLabel>(wizard, u"lblAffectedCount"_s)->text(), u"3"_s);
    QCOMPARE(control<QPlainTextEdit>(wizard, u"txtFailures"_s)->toPlainText(), QString());
    QVERIFY(wizard.completed());
    QCOMPARE(filesBelow(b.backup), QStringList{u"a.txt"_s});
    QVERIFY(!QFileInfo(b.backup + u"zeiger"_s).isSymLink());
    b.mineIsWhole();
    next(wizard); // "Fertigstellen"
    QVERIFY(!wizard.isVisible());
}

void TestManualDeletionWizard::openedFolderKeepsWhatIsNotTicked_data()
{
    QTest::addColumn<QString>("opened");    // the folder opened before "Docs" is ticked
    QTest::addColumn<QString>("unticked");  // then unticked again; empty: none
    QTest::addColumn<bool>("newFile");      // a file comes into "Docs" after it was read
    QTest::addColumn<QStringList>("left");  // the files left in the backup
    QTest::addColumn<QString>("deleted");   // the count shown
    QTest::addRow("unticked file") << u"Docs"_s << u"Docs/b.txt"_s << false
                                   << QStringList{u"Docs/b.txt"_s, u"a.txt"_s} << u"1"_s;
    QTest::addRow("unticked folder never opened")
        << u"Docs"_s << u"Docs/Deep"_s << false << QStringList{u"Docs/Deep/c.dat"_s, u"a.txt"_s} << u"1"_s;
    QTest::addRow("unticked file two levels down")
        << u"Docs/Deep"_s << u"Docs/Deep/c.dat"_s << false << QStringList{u"Docs/Deep/c.dat"_s, u"a.txt"_s}
        << u"1"_s;
    QTest::addRow("file that came after the folder was read")
        << u"Docs"_s << QString() << true << QStringList{u"Docs/neu.txt"_s, u"a.txt"_s} << u"2"_s;
    QTest::addRow("everything ticked") << u"Docs/Deep"_s << QString() << false << QStringList{u"a.txt"_s} << u"2"_s;
}

// A ticked folder that was opened goes only as far as its ticks: what the user unticked below it stays, with the
// folders that hold it, and so does a file that the tree never showed.
void TestManualDeletionWizard::openedFolderKeepsWhatIsNotTicked()
{
    QFETCH(QString, opened);
    QFETCH(QString, unticked);
    QFETCH(bool, newFile);
    QFETCH(QStringList, left);
    QFETCH(QString, deleted);
    PlantedBackup b;
    ManualDeletionWizard wizard(b.f.ctx(), nullptr);
    wizard.show();
    openLocation(wizard, b.backup);
    node(wizard, opened)->setExpanded(true);
    node(wizard, u"Docs"_s)->setCheckState(0, Qt::Checked);
    if (!unticked.isEmpty()) {
        node(wizard, unticked)->setCheckState(0, Qt::Unchecked);
        QCOMPARE(node(wizard, u"Docs"_s)->checkState(0), Qt::Checked);
    }
    if (newFile)
        b.f.env.writeFile(u"dst/ROOT$"_s + b.f.src + u"Docs/neu.txt"_s, "new");
    b.f.env.ui.queueAnswer(vb::Yes);
    next(wizard);

    QCOMPARE(wizard.page(), ManualDeletionWizard::Page::Done);
    QCOMPARE(filesBelow(b.backup), left);
    QCOMPARE(control<QLabel>(wizard, u"lblAffectedCount"_s)->text(), deleted);
    QCOMPARE(control<QPlainTextEdit>(wizard, u"txtFailures"_s)->toPlainText(), QString());
    QVERIFY(QFileInfo(b.backup + u"zeiger"_s).isSymLink());
    b.mineIsWhole();
}

void TestManualDeletionWizard::undeletableFilesAreReportedAndTheRestGoes()
{
    PlantedBackup b;
    ImmutableFile stuckInFolder(b.f.mirrored(u"Docs/b.txt"_s));
    ImmutableFile stuck(b.f.mirrored(u"a.txt"_s));
    if (!stuckInFolder.set() || !stuck.set())
        QSKIP("the immutable attribute cannot be set here");
    b.f.env.writeFile(u"dst/ROOT$"_s + b.f.src + u"z.txt"_s, "goes");

    ManualDeletionWizard wizard(b.f.ctx(), nullptr);
    wizard.show();
    openLocation(wizard, b.backup);
    for (const QString& name : {u"Docs"_s, u"a.txt"_s, u"z.txt"_s, u"zeiger"_s})
        node(wizard, name)->setCheckState(0, Qt::Checked);
    b.f.env.ui.queueAnswer(vb::Yes);
    next(wizard);

    QCOMPARE(wizard.page(), ManualDeletionWizard::Page::Done);
    const QString reason = QString::fromLocal8Bit(::strerror(EPERM));
    auto* failures = control<QPlainTextEdit>(wizard, u"txtFailures"_s);
    QVERIFY(failures->isVisible());
    QStringList lines = failures->toPlainText().split(u'\n');
    lines.sort();
    // The file inside the folder by its name, the folder that stayed and the chosen file by their paths.
    QCOMPARE(lines, (QStringList{reason + u": "_s + b.backup + u"Docs"_s, reason + u": "_s + b.backup + u"a.txt"_s,
                                 reason + u": b.txt"_s}));
    QCOMPARE(control<QLabel>(wizard, u"lblAffectedCount"_s)->text(), u"3"_s); // c.dat, z.txt, the link
    QCOMPARE(filesBelow(b.backup), (QStringList{u"Docs/b.txt"_s, u"a.txt"_s}));
    b.mineIsWhole();
}

void TestManualDeletionWizard::runningBackupKeepsTheFirstPage()
{
    PlantedBackup b;
    BackupPlaceLocks run;
    QCOMPARE(run.lockFolder(b.f.dst), QString());
    ManualDeletionWizard wizard(b.f.ctx(), nullptr);
    wizard.show();
    openLocation(wizard, b.backup);
    QCOMPARE(wizard.page(), ManualDeletionWizard::Page::Location);
    QCOMPARE(b.f.env.ui.boxes.size(), 1);
    QVERIFY2(b.f.env.ui.boxes.first().text.contains(u"schreibt gerade eine andere Sicherung"_s),
             qPrintable(b.f.env.ui.boxes.first().text));
    QCOMPARE(control<QTreeWidget>(wizard, u"tvFiles"_s)->topLevelItemCount(), 0);
}

void TestManualDeletionWizard::accessKeysAreUniqueInBothLanguages()
{
    TestEnv env;
    for (const QString& language : {QString(), u"en.txt"_s}) {
        env.ctx->translator.setLanguage(language);
        ManualDeletionWizard wizard(*env.ctx, nullptr);
        QVERIFY2(accessKeysUnique(wizard), qPrintable(captions(wizard).join(u", "_s)));
        if (!language.isEmpty())
            QCOMPARE(wizard.windowTitle(), u"Delete files"_s);
    }
}

QTEST_MAIN(TestManualDeletionWizard)
#include "tst_manualdeletionwizard.moc"
