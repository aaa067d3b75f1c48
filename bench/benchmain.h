#pragma once

// Shared pieces of the benchmarks that draw: a Qt application (headless) around the run,
// and messages that go nowhere.
#include "document/messages.h"

#include <QtGlobal>
#include <benchmark/benchmark.h>

namespace velkaro::bench {

class NoMessages : public Messages {
public:
    void show(const QString&, MsgIcon, const QString&) override {}
};

// Runs the registered benchmarks inside an application of type App.
template <class App> int runWithApplication(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace velkaro::bench
