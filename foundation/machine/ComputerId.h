#pragma once

#include <juce_core/juce_core.h>

namespace machine
{
/** Computes the machine identifier once in the background ("ComputerIdRetr": Linux thread names
    hold 15 bytes), so that later readers find it ready. Ends on its own when done. */
class ComputerIdRetriever : public juce::Thread
{
public:
    ComputerIdRetriever();
    /** Waits for the thread to end. */
    ~ComputerIdRetriever() override;

    void run() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ComputerIdRetriever)
};

/** The 64-bit machine identifier: the hash of getComputerIdText, computed once (-1 stands in for
    a hash of 0). With switchOff set, identification is switched off: 0 is stored and answered,
    now and later. Thread-safe; a reader arriving during the computation waits for its result. */
juce::int64 getComputerId(bool switchOff = false);

/** "<machine id>-<MAC>": the system's machine id (/etc/machine-id, else /var/lib/dbus/machine-id,
    else an id generated once and kept in the data folder), "-", and the hardware address of the
    default-route interface as six lowercase hexadecimal pairs joined by ":". A missing part is
    left empty. Computed on first use, then fixed. */
juce::String getComputerIdText();

/** getComputerId as lowercase hexadecimal without leading zeros (the value read as unsigned):
    the client identity of the analytics service. */
juce::String getComputerIdHex();
} // namespace machine
