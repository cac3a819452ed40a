#include "app/src/ComponentHolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/** Writes its name into the list when deleted. */
class HolderProbe : public juce::Component
{
public:
    HolderProbe(const juce::String& name, std::vector<std::string>& deletedList)
        : juce::Component(name), deleted(deletedList)
    {
    }
    ~HolderProbe() override { deleted.push_back(getName().toStdString()); }

private:
    std::vector<std::string>& deleted;
};
} // namespace

TEST(ComponentHolder, KeepsEveryComponentItShowedUntilItGoes)
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::vector<std::string> deleted;
    {
        tarvelion_program::ComponentHolder holder;
        EXPECT_EQ(holder.getName(), "ComponentHolder");
        holder.setSize(300, 200);
        auto* first = new HolderProbe("first", deleted);
        first->setBounds(1, 2, 30, 40);
        holder.setComponent(first);
        // Its own bounds until the holder is resized next.
        EXPECT_EQ(first->getBounds(), juce::Rectangle<int>(1, 2, 30, 40));
        EXPECT_TRUE(first->isVisible());
        EXPECT_EQ(first->getParentComponent(), &holder);
        holder.setSize(320, 210);
        EXPECT_EQ(first->getBounds(), juce::Rectangle<int>(0, 0, 320, 210));

        auto* second = new HolderProbe("second", deleted);
        holder.setComponent(second);
        EXPECT_EQ(first->getParentComponent(), nullptr); // retired, not deleted
        EXPECT_EQ(holder.getComponent(), second);
        EXPECT_EQ(holder.getNumChildComponents(), 1);

        holder.setComponent(nullptr); // shows nothing
        EXPECT_EQ(holder.getComponent(), nullptr);
        EXPECT_EQ(holder.getNumChildComponents(), 0);
        EXPECT_EQ(holder.getNumRetired(), 2u);

        // A retired component shown again is held once, and shown on top.
        holder.setComponent(first);
        holder.setComponent(first);
        EXPECT_EQ(holder.getNumRetired(), 1u);
        EXPECT_EQ(holder.getNumChildComponents(), 1);
        EXPECT_TRUE(deleted.empty());
    }
    // The current one is retired last: the others go in the order they were retired.
    EXPECT_EQ(deleted, (std::vector<std::string> { "second", "first" }));
}
