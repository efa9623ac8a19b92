// libFuzzer target: one input is FuzzInputs::zipCheck; its seeds and regressions are in
// tests/data/fuzz/zipcheck/. Run: scripts/fuzz.sh [SECONDS]
#include "FuzzInputs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString problem =
        FuzzInputs::zipCheck(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!problem.isEmpty()) {
        std::fputs(problem.toUtf8().constData(), stderr);
        std::fputc('\n', stderr);
        std::abort();
    }
    return 0;
}
