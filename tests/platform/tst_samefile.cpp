/*
 * Checks isSameFile against a temporary tree with three files whose paths differ only in case, a
 * relative symbolic link to a folder and a hard link. Each row is compared in both argument
 * orders, so the answer must not depend on which path comes first. Paths that do not exist still
 * compare equal when only dots and doubled slashes set them apart, but not when their case
 * differs.
 */
#include "platform/SameFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

// Whether two paths lead to the same file, as the file system sees it.
class TestSameFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Data/A.txt, data/a.txt and data/A.txt must stay three separate files for the case rows
        // to mean anything.
        for (const QString& name : {u"Data/A.txt"_s, u"data/a.txt"_s, u"data/A.txt"_s}) {
            QDir(dir.path()).mkpath(QFileInfo(name).path());
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Relative target, resolved within the temporary folder, so link/A.txt leads to
        // Data/A.txt.
        QVERIFY(::symlink("Data", QFile::encodeName(dir.filePath(u"link"_s)).constData()) == 0);
        // A second name for the same file: the paths differ completely, yet the file behind them
        // is one.
        QVERIFY(::link(QFile::encodeName(dir.filePath(u"Data/A.txt"_s)).constData(),
                       QFile::encodeName(dir.filePath(u"hard.txt"_s)).constData()) == 0);
    }

    void cases_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::addRow("one file") << u"Data/A.txt"_s << u"Data/A.txt"_s << true;
        QTest::addRow("names differing in case") << u"Data/A.txt"_s << u"Data/a.txt"_s << false;
        QTest::addRow("folders differing in case") << u"Data/A.txt"_s << u"data/A.txt"_s << false;
        QTest::addRow("folders themselves") << u"Data"_s << u"data"_s << false;
        QTest::addRow("through a symbolic link") << u"Data/A.txt"_s << u"link/A.txt"_s << true;
        // The trailing slash on one side and the link on the other must both still lead to the
        // same folder.
        QTest::addRow("linked folder") << u"Data/"_s << u"link"_s << true;
        QTest::addRow("hard link") << u"hard.txt"_s << u"Data/A.txt"_s << true;
        QTest::addRow("dot and double slash") << u"Data/A.txt"_s << u"./Data//./A.txt"_s << true;
        QTest::addRow("missing, other spelling") << u"new/x.txt"_s << u"new//./x.txt"_s << true;
        QTest::addRow("missing, other case") << u"new/x.txt"_s << u"new/X.txt"_s << false;
        QTest::addRow("one missing") << u"Data/A.txt"_s << u"Data/B.txt"_s << false;
    }
    void cases()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        const QString base = dir.path() + u'/';
        // Both orders are checked, so the answer must not depend on which path is given first.
        QCOMPARE(isSameFile(base + a, base + b), same);
        QCOMPARE(isSameFile(base + b, base + a), same);
    }
};

QTEST_GUILESS_MAIN(TestSameFile)
#include "tst_samefile.moc"
