// Times the restore's tree over a backup folder: the first level shown when the tree opens, and a name search
// over the whole backup, as the restore wizard does them.
//   qv_bench_restoretree LOCATION TEXT
#include "engine/AppContext.h"
#include "platform/AppFolders.h"
#include "restore/BackupSearch.h"
#include "restore/BackupTree.h"
#include "restore/LocalBackupSource.h"
#include "util/Clock.h"
#include "util/ConsoleUi.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: qv_bench_restoretree LOCATION TEXT\n");
        return 2;
    }
    ConsoleUi ui;
    SystemClock clock;
    AppContext ctx(ui, clock, RegistryFiles::standard(), AppFolders::programFolder());
    LocalBackupSource source(args.at(1));
    BackupTree tree(ctx, source);

    QElapsedTimer timer;
    timer.start();
    if (!tree.load(nullptr))
        return 1;
    const double firstLevel = double(timer.nsecsElapsed()) / 1e6;
    const size_t firstLevelEntries = tree.roots().size();

    timer.restart();
    const bool cancel = false;
    tree.clear();
    searchBackup(tree, source, args.at(2), false, cancel);
    const double search = double(timer.nsecsElapsed()) / 1e6;
    std::printf("first level: %zu entries in %.1f ms; name search: %zu hits in %.1f ms\n", firstLevelEntries,
                firstLevel, tree.roots().size(), search);
    return 0;
}
