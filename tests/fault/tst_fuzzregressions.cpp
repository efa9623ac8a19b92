/*
 * Runs as a data-driven Qt test: replay_data turns each subfolder of the fuzz data folder into a
 * target and each file inside it into a row named "target/file", and replay reads that file whole
 * and checks that the matching FuzzInputs function returns an empty string.
 */
#include "FuzzInputs.h"

#include <QDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// Every saved input of a fuzz target (seeds and the inputs that once broke it, tests/data/fuzz/<target>/)
// goes through the target's input function again.
class TestFuzzRegressions : public QObject {
    Q_OBJECT

private slots:
    void replay_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("file");
        const QDir root(QStringLiteral(QV_SOURCE_DIR "/tests/data/fuzz"));
        // Both listings are sorted by name, so row order and row names stay the same from run to
        // run.
        for (const QString& target : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QDir folder(root.filePath(target));
            for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
                QTest::addRow("%s/%s", qPrintable(target), qPrintable(name)) << target << folder.filePath(name);
        }
    }

    void replay()
    {
        QFETCH(QString, target);
        QFETCH(QString, file);
        QFile input(file);
        QVERIFY(input.open(QIODevice::ReadOnly));
        const QByteArray data = input.readAll();
        // Folder names must match these keys exactly; a folder with no entry here fails its rows
        // at the check below instead of being skipped.
        const QHash<QString, QString (*)(const QByteArray&)> targets = {
            {u"recordset"_s, FuzzInputs::recordFile},  {u"registryhive"_s, FuzzInputs::registryHive},
            {u"language"_s, FuzzInputs::languageFile}, {u"pathvariables"_s, FuzzInputs::pathVariables},
            {u"popupmenu"_s, FuzzInputs::popupMenu},   {u"zipcheck"_s, FuzzInputs::zipCheck},
        };
        QVERIFY2(targets.contains(target), qPrintable(u"no fuzz target "_s + target));
        // A non-empty result describes the problem found and becomes the failure message.
        const QString problem = targets[target](data);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
};

QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "tst_fuzzregressions.moc"
