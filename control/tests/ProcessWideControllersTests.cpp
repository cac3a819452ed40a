/*
 * Checks that the controller factory and the keyboard controller list are made on demand, once for
 * the process, even when two threads ask at the same moment. A helper releases two threads
 * together and returns the addresses they got, and construction counters then tell one shared
 * object from two made in a race. The tests delete the instances before they end, so that none
 * outlives the JUCE initialiser of its test.
 */
#include "control/ControllerFactory.h"
#include "control/KeyboardControllerMapping.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <thread>

namespace
{
/** Two threads released together ask for the object; answers their two addresses. */
template <typename Ask>
std::pair<const void*, const void*> askFromTwoThreadsAtOnce(Ask ask)
{
    // Counts the threads that have reached the gate. Opening it only at 2 keeps the time a thread
    // takes to start from separating the two calls.
    std::atomic<int> ready { 0 };
    std::atomic<bool> go { false };
    // Plain pointers are enough: each is written by one thread and read only after that thread was
    // joined.
    const void* first = nullptr;
    const void* second = nullptr;
    std::thread a([&] {
        ++ready;
        while (!go)
            std::this_thread::yield();
        first = ask();
    });
    std::thread b([&] {
        ++ready;
        while (!go)
            std::this_thread::yield();
        second = ask();
    });
    // The callback opens the gate, because a thread still spinning on go could never be joined.
    tarvelion::test::ThreadJoiner joinA(a, [&] { go = true; });
    tarvelion::test::ThreadJoiner joinB(b, [&] { go = true; });
    while (ready < 2)
        std::this_thread::yield();
    go = true;
    a.join();
    b.join();
    return { first, second };
}
} // namespace

TEST(ProcessWideControllers, TwoThreadsAskingAtOnceShareOneObjectMadeOnce)
{
    juce::ScopedJuceInitialiser_GUI gui;
    for (int round = 0; round < 20; ++round)
    {
        control::KeyboardControllerList::deleteInstance();
        control::ControllerFactory::deleteInstance();
        ASSERT_EQ(control::ControllerFactory::getInstanceWithoutCreating(), nullptr);

        const int factoriesBefore = control::ControllerFactory::getNumConstructed();
        const auto factories = askFromTwoThreadsAtOnce([] { return &control::ControllerFactory::getInstance(); });
        EXPECT_EQ(factories.first, factories.second);
        EXPECT_EQ(factories.first, control::ControllerFactory::getInstanceWithoutCreating());
        // Equal addresses would not reveal a second object that was made and thrown away; the
        // counter does. It runs on across rounds, so only the difference is checked.
        EXPECT_EQ(control::ControllerFactory::getNumConstructed(), factoriesBefore + 1) << "round " << round;

        const int listsBefore = control::KeyboardControllerList::getNumConstructed();
        const auto lists = askFromTwoThreadsAtOnce([] { return &control::KeyboardControllerList::getInstance(); });
        EXPECT_EQ(lists.first, lists.second);
        EXPECT_EQ(lists.first, control::KeyboardControllerList::getInstanceWithoutCreating());
        EXPECT_EQ(control::KeyboardControllerList::getNumConstructed(), listsBefore + 1) << "round " << round;
    }
    control::KeyboardControllerList::deleteInstance();
    control::ControllerFactory::deleteInstance();
}

TEST(ProcessWideControllers, ADeletedFactoryComesBackWithoutItsFolder)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // createTempFile only picks an unused name; the folder itself is made by createDirectory.
    const auto data = juce::File::createTempFile("factory");
    ASSERT_TRUE(data.createDirectory());
    auto& factory = control::ControllerFactory::getInstance();
    factory.setControllersFolder(data);
    EXPECT_EQ(factory.getFolder(0), data.getChildFile("Controllers/Keyboard"));

    // From here on the reference factory points to a deleted object and must not be used.
    control::ControllerFactory::deleteInstance();
    EXPECT_EQ(control::ControllerFactory::getInstanceWithoutCreating(), nullptr);
    const int before = control::ControllerFactory::getNumConstructed();
    auto& renewed = control::ControllerFactory::getInstance();
    // The counter proves that this is a new object; its address would not, since the allocator may
    // hand out the old one again.
    EXPECT_EQ(control::ControllerFactory::getNumConstructed(), before + 1);
    EXPECT_EQ(renewed.getFolder(0), juce::File());
    EXPECT_EQ(renewed.getFolder(1), juce::File());
    control::ControllerFactory::deleteInstance();
    data.deleteRecursively();
}
