/*
 * Pins down how chips and pins pass values on: which connections are accepted, in what order
 * listeners, chips and destinations hear of a traversal, and how feedback loops end. Probe chips
 * and listeners append their names to one shared vector, so its contents are the call order across
 * the whole graph. A probe copies its integer input to its output, which turns connected probes
 * into a cascade.
 */
#include "mapping/core/Pins.h"
#include "mapping/tests/ChipTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using mapping::test::PinLog;

namespace
{
/** An integer input "in" whose arrivals it logs under its name and forwards to "out"; a trigger "go". */
class ProbeChip : public mapping::Chip
{
public:
    // The log is held by reference, so the vector must be declared before the probes that write to
    // it.
    ProbeChip(std::string chipName, std::vector<std::string>& sharedLog) : name(std::move(chipName)), log(sharedLog)
    {
        in = mapping::addInput<mapping::IntPin>(*this, "in");
        go = mapping::addInput<mapping::TriggerPin>(*this, "go", "");
        out = mapping::addOutput<mapping::IntPin>(*this, "out");
    }

    // Logs before it forwards, so a chip's entry comes ahead of those of the chips it feeds.
    void inputChanged(mapping::ChipPin* changed) override
    {
        log.push_back(name + (changed == in ? ".in" : ".go"));
        if (changed == in)
            out->setValue(in->getValue());
    }

    std::string name;
    std::vector<std::string>& log;
    mapping::IntPin* in;
    mapping::TriggerPin* go;
    mapping::IntPin* out;
};

/** Runs an action the first time it hears a traversal. */
struct ActingListener : mapping::ChipPinListener
{
    ActingListener(std::string listenerName, std::vector<std::string>& sharedLog)
        : name(std::move(listenerName)), log(sharedLog)
    {
    }
    void pinTraversed(const mapping::ChipPin*) override
    {
        log.push_back(name);
        // The action is taken out before it runs, so a traversal that it sets off itself cannot
        // start it a second time.
        if (auto act = std::exchange(action, nullptr))
            act();
    }
    std::string name;
    std::vector<std::string>& log;
    std::function<void()> action;
};
} // namespace

TEST(ChipPin, ConnectRefusesNullIncompatibleAndRepeatedDestinations)
{
    std::vector<std::string> log;
    ProbeChip source("s", log), sink("d", log);
    EXPECT_FALSE(source.out->connect(nullptr));
    EXPECT_FALSE(source.out->connect(sink.go)); // an integer cannot feed a trigger
    EXPECT_TRUE(source.out->connect(sink.in));
    EXPECT_FALSE(source.out->connect(sink.in));
    source.out->setValue(4);
    EXPECT_EQ(log, (std::vector<std::string> { "d.in" })) << "one connection after connecting twice";

    EXPECT_TRUE(source.out->disconnect(sink.in));
    EXPECT_FALSE(source.out->disconnect(sink.in));
    source.out->setValue(5);
    // Still the one entry from the value 4: after the disconnection, 5 reaches nobody.
    EXPECT_EQ(log.size(), 1u);
}

// Sending to the input gives three entries: its listener, the chip, then the output's listener,
// because the chip forwards. With the single entry from setting the output directly, the two sends
// make seven.
TEST(ChipPin, TraversalTellsListenersFirstThenTheChipOrTheDestinations)
{
    std::vector<std::string> log;
    ProbeChip chip("c", log), downstream("d", log);
    ActingListener inListener("listener of c.in", log), outListener("listener of c.out", log);
    chip.in->addListener(&inListener);
    chip.out->addListener(&outListener);

    chip.out->setValue(1); // no connections: its listeners only
    chip.in->setValue(2);
    chip.in->setValue(2); // the same value traverses again
    EXPECT_EQ(log, (std::vector<std::string> { "listener of c.out", "listener of c.in", "c.in", "listener of c.out",
                                               "listener of c.in", "c.in", "listener of c.out" }));

    log.clear();
    chip.out->connect(downstream.in);
    // Each end is disabled in turn: the output must not deliver 3 downstream, and the input must
    // not call its chip even when traversed by hand.
    chip.out->setEnabled(false);
    chip.out->setValue(3);
    chip.in->setEnabled(false);
    chip.in->traverse();
    EXPECT_TRUE(log.empty()) << "a disabled pin calls nobody";
    EXPECT_EQ(downstream.in->getValue(), 0);

    // The listeners are declared after the chip and destroyed before it, so they have to be taken
    // off while they still exist.
    chip.in->removeListener(&inListener);
    chip.out->removeListener(&outListener);
}

TEST(ChipPin, AnOutputDeliversDepthFirstInConnectionOrder)
{
    std::vector<std::string> log;
    ProbeChip source("s", log), first("a", log), second("b", log), afterFirst("a2", log), afterSecond("b2", log);
    // The second chip is connected first, so an order taken from declaration would give a
    // different log.
    source.out->connect(second.in);
    source.out->connect(first.in);
    first.out->connect(afterFirst.in);
    second.out->connect(afterSecond.in);

    source.out->setValue(7);

    // Destinations are walked in the order they were connected, whatever their addresses; each
    // cascade finishes first.
    EXPECT_EQ(log, (std::vector<std::string> { "b.in", "b2.in", "a.in", "a2.in" }));
    EXPECT_EQ(afterSecond.in->getValue(), 7);

    // A pin disconnected and connected again goes to the end.
    log.clear();
    EXPECT_TRUE(source.out->disconnect(second.in));
    EXPECT_FALSE(source.out->disconnect(second.in));
    EXPECT_TRUE(source.out->connect(second.in));
    EXPECT_FALSE(source.out->connect(second.in));
    source.out->setValue(8);
    EXPECT_EQ(log, (std::vector<std::string> { "a.in", "a2.in", "b.in", "b2.in" }));
}

// The two changes differ in timing: a removed listener is skipped at once, even in the traversal
// under way, while an added one waits for the next traversal.
TEST(ChipPin, ListenersChangedInsidePinTraversedTakeEffectAfterIt)
{
    std::vector<std::string> log;
    ProbeChip chip("c", log);
    ActingListener changer("changer", log), added("added", log), removed("removed", log);
    chip.out->addListener(&changer);
    chip.out->addListener(&removed);
    changer.action = [&] {
        chip.out->addListener(&added);
        chip.out->removeListener(&removed);
    };

    chip.out->setValue(1);
    // "removed" was registered and next in line, yet it does not appear, and neither does "added".
    EXPECT_EQ(log, (std::vector<std::string> { "changer" }));
    log.clear();
    chip.out->setValue(2);
    EXPECT_EQ(log, (std::vector<std::string> { "changer", "added" }));

    chip.out->removeListener(&changer);
    chip.out->removeListener(&added);
}

TEST(Chip, PinsAreFoundByExactNameAndIteratedInCodePointOrder)
{
    struct Named : mapping::Chip
    {
        Named()
        {
            // Keeps the first pin named "b"; the loop below adds another under that name, which
            // takes its place in lookups.
            hidden = mapping::addInput<mapping::IntPin>(*this, "b");
            for (const char* name : { "b", "a", "B", "" })
                mapping::addInput<mapping::IntPin>(*this, name);
            mapping::addOutput<mapping::IntPin>(*this, "b");
        }
        void inputChanged(mapping::ChipPin*) override {}
        mapping::IntPin* hidden;
    } chip;

    std::vector<std::string> names;
    for (auto it = chip.inputPinsBegin(); it != chip.inputPinsEnd(); ++it)
        names.push_back(it->first.toStdString());
    // Five inputs were added, but the two named "b" share one entry. Capitals sort before small
    // letters: B is 66, a is 97.
    EXPECT_EQ(names, (std::vector<std::string> { "", "B", "a", "b" }));
    EXPECT_EQ(chip.getInputPin(""), nullptr) << "the empty name is never looked up";
    EXPECT_EQ(chip.getInputPin("A"), nullptr);
    EXPECT_NE(chip.getInputPin("b"), chip.hidden) << "a later pin under the same name hides the earlier one";
    EXPECT_NE(chip.getOutputPin("b"), chip.getInputPin("b"));
    EXPECT_EQ(chip.getInputPin("b")->getDirection(), mapping::ChipPin::Input);
    EXPECT_EQ(chip.getOutputPin("b")->getDirection(), mapping::ChipPin::Output);
}

// Two default texts are tried: "on" switches the pin on, while "true" is not accepted and leaves
// it at false.
TEST(Chip, DefaultTextsAreSetWithoutSending)
{
    struct Quiet : mapping::Chip
    {
        Quiet()
        {
            pin = new mapping::LogicPin(this);
            // Listens before the pin is added, because addInputPin applies the default text and a
            // traversal at that moment would be missed by a later listener.
            listenerBeforeAdding = std::make_unique<PinLog>(pin);
            addInputPin("on", pin, "on");
            addInputPin("refused", new mapping::LogicPin(this), "true");
        }
        void inputChanged(mapping::ChipPin*) override { ++changes; }
        mapping::LogicPin* pin;
        std::unique_ptr<PinLog> listenerBeforeAdding;
        int changes = 0;
    } chip;

    EXPECT_TRUE(chip.pin->getValue());
    EXPECT_TRUE(chip.pin->isEnabled());
    EXPECT_TRUE(chip.listenerBeforeAdding->values.empty());
    EXPECT_EQ(chip.changes, 0);
    EXPECT_FALSE(static_cast<mapping::LogicPin*>(chip.getInputPin("refused"))->getValue());
}

// A loop in a graph must end: the traversal nesting of a thread is bounded.
TEST(ChipPin, LoopsTraverseAndReturn)
{
    std::vector<std::string> log;
    {
        ProbeChip chip("self", log);
        ASSERT_TRUE(chip.out->connect(chip.out)); // a pin wired to itself
        PinLog heard(chip.out);
        chip.out->setValue(1);
        // Each delivery sets the same pin again one level deeper, so the listener hears one
        // traversal per level until the bound stops it.
        EXPECT_EQ(static_cast<int>(heard.values.size()), mapping::ChipPin::maxTraversalDepth);
    }
    {
        ProbeChip a("a", log), b("b", log);
        a.out->connect(b.in);
        b.out->connect(a.in);
        log.clear();
        // Only the two input traversals of a round write to the log, hence half the depth.
        a.in->setValue(3);
        // in and out of both chips: four traversals per round.
        EXPECT_EQ(static_cast<int>(log.size()), mapping::ChipPin::maxTraversalDepth / 2);
        EXPECT_EQ(log.front(), "a.in");

        // The nesting count is back to 0: a traversal after the loop runs in full.
        a.out->disconnect(b.in);
        log.clear();
        b.in->setValue(4);
        // The link from b to a is still there, so the value passes through both chips once and
        // ends at a's unconnected output.
        EXPECT_EQ(log, (std::vector<std::string> { "b.in", "a.in" }));
    }
}
