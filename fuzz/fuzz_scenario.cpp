// The scenario reader of qka-host: any file is accepted as a scenario that can run or refused
// with a message naming the file; never a crash.

#include "fuzz/fuzzinput.h"
#include "hostapp/core/scenario.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput::EnsureApp("fuzz_scenario");
    const QString path = FuzzInput::AsFile("qka-fuzz-scenario.json", data, size);
    if (path.isEmpty())
        return 0;
    CScenario scenario;
    QString error;
    if (!scenario.Load(path, &error) && !error.startsWith(path))
        __builtin_trap();
    return 0;
}
