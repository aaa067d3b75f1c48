#pragma once

// Shared piece of the benchmarks that draw: a Qt application (headless) around the run.
#include <QByteArray>
#include <QtGlobal>
#include <benchmark/benchmark.h>

namespace velkaro::bench {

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
