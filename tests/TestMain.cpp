// The one main of every test binary.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    // No JUCEApplication in tests, but JUCE must still install its X error handler and XInitThreads,
    // which it only does when an application factory exists.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
