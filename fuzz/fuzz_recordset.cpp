// Opens arbitrary bytes as a record file: damaged files must give a QvError, never a crash, a hang or a huge
// allocation. A file that loads is saved again, and what the program wrote must load again.
// Seed files: tests/data/recordset/. Run: bin/fuzz_recordset -max_total_time=60 CORPUS_DIR tests/data/recordset
#include "store/cRecordset.h"
#include "util/AppContext.h"
#include "util/ConsoleUi.h"
#include "util/QvError.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {
struct FuzzWorld {
    std::FILE* sink = std::fopen("/dev/null", "w");
    ConsoleUi ui{sink}; // answers every question with the default (Yes for "load anyway?")
    SystemClock clock;
    QTemporaryDir dir;
    AppContext ctx{
        ui, clock,
        RegistryFiles{dir.filePath(u"user.reg"_s), dir.filePath(u"machine.reg"_s), dir.filePath(u"machine-user.reg"_s)},
        dir.path() + u'/'};
    QString input = dir.filePath(u"input.qvb"_s);
    QString saved = dir.filePath(u"saved.qvb"_s);
};

void writeInput(const QString& path, const uint8_t* data, size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorld world;
    writeInput(world.input, data, size);

    cRecordset table;
    try {
        table.OpenFile(world.input, "qvb", 210.0f, world.ctx);
    } catch (const QvError&) {
        return 0;
    }
    for (const auto& column : table.columnList()->columns) {
        if (column->Data.size() != table.RecordCount())
            std::abort(); // every column must hold one field per row
    }

    try {
        table.SaveFile(world.saved, "qvb", 210.0f, world.ctx.translator);
    } catch (const QvError&) {
        return 0; // a column of unknown type cannot be written
    }
    cRecordset reread;
    try {
        reread.OpenFile(world.saved, "qvb", 210.0f, world.ctx);
    } catch (const QvError&) {
        std::abort(); // a file the program wrote must load again
    }
    return 0;
}
