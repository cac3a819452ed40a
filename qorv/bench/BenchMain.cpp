// The benchmarks' own main (qorv's, the engine's and media's): the message manager (the transport's
// change messages want one) lives on main's stack and the shared worker threads and the signal
// library end before it does, so nothing is left for the framework's shut-down pass to find
// already destroyed at exit.
#include "dsp/qdp/Library.h"
#include "qorv/readers/SharedWorkerThreads.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    qdp::initialise();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qorv::endSharedWorkerThreads();
    qdp::shutdown();
    return 0;
}
