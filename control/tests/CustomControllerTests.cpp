/*
 * Exercises how user-made keyboard controllers are named, copied and created. The naming test
 * needs only controllers built from an XML string, while the fixture tests point the
 * ControllerFactory singleton at a folder of this process, so that saved documents can be read
 * back from disk. In both, a ControllerList supplies the names already taken. Creating a new
 * controller also sets it on the keyboard mapping, whereas copying one leaves that to the caller.
 */
#include "control/ControlCenter.h"
#include "control/ControllerFactory.h"
#include "control/ControllerList.h"
#include "control/CustomControllers.h"
#include "control/KeyboardControllerMapping.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace control
{
namespace
{
// Builds a controller from a minimal keyboard document with the given Model. The name is pasted
// into the attribute unescaped, so it must hold no quote, ampersand or less-than sign.
core::Ref<Controller> customControllerNamed(const juce::String& model)
{
    const juce::String text =
        "<main><version major=\"1\" minor=\"0\"/><controller kind=\"keyboard\"><id ID=\"5\"/>"
        "<properties Model=\""
        + model + "\"/><icon/><mappings><input-mappings/><output-mappings/></mappings></controller></main>";
    // The length is in bytes, not characters, and leaves out the terminating zero, so a name with
    // non-ASCII letters would still be passed whole.
    return core::Ref<Controller>(new BuiltinController(text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

// Reads the name from the controller's document, the same property that is checked in the saved
// file.
juce::String customControllerModel(const core::Ref<Controller>& controller)
{
    return controller->getDocument().getInfo().getProperty(ControllerInfo::model);
}

/** The program's factory on a folder of the test's own, and a keyboard mapping. */
struct CustomControllers : ::testing::Test
{
    // The body runs after the members below are initialised, so the folder's path is already built
    // when the factory gets it.
    CustomControllers() { ControllerFactory::getInstance().setControllersFolder(folder); }
    ~CustomControllers() override
    {
        // The mapping lets go of its controller before the factory is deleted, and the folder goes
        // last, once the factory that was pointed at it is gone.
        mapping->setController(nullptr);
        ControllerFactory::deleteInstance();
        folder.deleteRecursively();
    }

    // Declared first, so JUCE is initialised before the centre and the mapping are built and shuts
    // down after they are destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    // The process id keeps test processes that run at the same time out of each other's folder.
    const juce::File folder { "/tmp/tarvelion-customcontrollers-" + juce::String(getpid()) };
    ControlCenter centre;
    // Declared after the centre it is built on, so this reference is dropped before the centre is
    // destroyed.
    core::Ref<KeyboardControllerMapping> mapping { new KeyboardControllerMapping(centre, nullptr) };
};
} // namespace

// A copy number at the end of the source's name is stripped to get the base. The base itself is
// tried first, then (1), (2) and so on. For "Pads (7)" beside "Pads" and "Pads (1)", the base and
// 1 are taken, so the result is "Pads (2)".
TEST(CustomControllerNames, TheCopyTakesItsBaseNameWhenFreeElseTheFirstFreeSuffix)
{
    juce::ScopedJuceInitialiser_GUI gui;
    struct Case
    {
        const char* model;
        std::vector<std::string> listed; // the list's models, the source's among them
        const char* unique;
    };
    // Only the last number is stripped, so "Knob (1) (2)" becomes "Knob (1)". The space before the
    // bracket is optional, and a name that is nothing but "(2)" is kept whole as its own base. A
    // trailing space is dropped too, which is why "Pads " collides with the listed "Pads".
    const Case cases[] = {
        { "Pads", { "Pads" }, "Pads (1)" },
        { "Pads", { "Pads", "Pads (1)", "Pads (3)" }, "Pads (2)" },
        { "Pads (7)", { "Pads (7)", "Pads (1)" }, "Pads" },
        { "Pads (7)", { "Pads (7)", "Pads", "Pads (1)" }, "Pads (2)" },
        { "Knob (-1)", { "Knob (-1)" }, "Knob" },
        { "Knob (0)", { "Knob (0)" }, "Knob" },
        { "Knob(2)", { "Knob(2)" }, "Knob" },
        { "Knob (1) (2)", { "Knob (1) (2)" }, "Knob (1)" },
        // Only a number's own decimal form is a copy number.
        { "Pad (03)", { "Pad (03)" }, "Pad (03) (1)" },
        { "Pad (-0)", { "Pad (-0)" }, "Pad (-0) (1)" },
        { "Pad (+3)", { "Pad (+3)" }, "Pad (+3) (1)" },
        { "Pad (x)", { "Pad (x)" }, "Pad (x) (1)" },
        { "Pad ()", { "Pad ()" }, "Pad () (1)" },
        { "(2)", { "(2)" }, "(2) (1)" },
        { "Pads ", { "Pads ", "Pads" }, "Pads (1)" },
        { "Pads", { "Pads", "pads (1)" }, "Pads (1)" }, // letter case counts
        { "", { "" }, " (1)" },
    };
    for (const auto& c : cases)
    {
        // A new list for each row, so names of one case cannot take a suffix away from the next.
        ControllerList list;
        for (const auto& name : c.listed)
            list.addController(customControllerNamed(name), false, false, false);
        EXPECT_EQ(makeUniqueModelName(c.model, list), c.unique) << c.model;
    }

    // Past 99 the count goes on: never a name the list holds.
    ControllerList full;
    // The plain name and the numbers 1 to 99 are all taken, which makes 100 the first free number.
    full.addController(customControllerNamed("Pads"), false, false, false);
    for (int n = 1; n <= 99; ++n)
        full.addController(customControllerNamed("Pads (" + juce::String(n) + ")"), false, false, false);
    EXPECT_EQ(makeUniqueModelName("Pads", full), "Pads (100)");
    // The source's own number does not steer the search: 42 is stripped and the count again ends
    // at 100.
    EXPECT_EQ(makeUniqueModelName("Pads (42)", full), "Pads (100)");
}

TEST_F(CustomControllers, ACopyOfABuiltinIsASavedUserDocumentWithItsMappingsUnderANewName)
{
    const auto builtin = createBuiltinKeyboards()[0];
    ControllerList list;
    list.addController(builtin, false, false, false);
    const auto copy = createCustomControllerCopy(*builtin, list, *mapping);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isBuiltin());
    // The builtin is in the list itself, so its plain name is taken and the copy gets the first
    // number.
    EXPECT_EQ(customControllerModel(copy), customControllerModel(builtin) + " (1)");
    EXPECT_NE(copy->getId(), builtin->getId());
    EXPECT_GE(list.indexOf(copy), 0);
    EXPECT_EQ(mapping->getController(), nullptr) << "the caller sets the copy";

    // Parses the file again instead of asking the copy, so the name and the mappings are checked
    // as they were saved.
    XmlControllerDocument saved(copy->getDocument().getFile(), XmlControllerDocument::keyboard, false);
    EXPECT_EQ(saved.getInfo().getProperty(ControllerInfo::model), customControllerModel(copy));
    ASSERT_NE(saved.getInputMappings(), nullptr);
    EXPECT_EQ(saved.getInputMappings()->getNumChildElements(),
              builtin->getDocument().getInputMappings()->getNumChildElements());
    // Equal counts would also hold for two empty elements, so this shows that there were mappings
    // to copy.
    EXPECT_GT(saved.getInputMappings()->getNumChildElements(), 0);

    // A copy of the copy takes the next suffix instead of adding one.
    const auto second = createCustomControllerCopy(*copy, list, *mapping);
    ASSERT_NE(second, nullptr);
    // The " (1)" of the first copy is stripped before counting. The base and (1) are both listed
    // by now, so the result ends in (2) and not in (1) (1).
    EXPECT_EQ(customControllerModel(second), customControllerModel(builtin) + " (2)");
}

TEST_F(CustomControllers, ANewControllerIsListedSetOnTheMappingAndNothingWithoutAFolder)
{
    ControllerList list;
    const auto created = createCustomController(list, *mapping);
    ASSERT_NE(created, nullptr);
    EXPECT_FALSE(created->isBuiltin());
    EXPECT_EQ(mapping->getController(), created);
    // The list started empty, so index 0 means that the call itself added the controller.
    EXPECT_EQ(list.indexOf(created), 0);
    EXPECT_TRUE(created->getDocument().getFile().existsAsFile());
    EXPECT_EQ(created->getDocument().getKind(), XmlControllerDocument::keyboard);

    ControllerFactory::deleteInstance(); // a fresh factory has no folders
    // Cleared by hand, so that the null check further down shows the failed calls set nothing on
    // the mapping.
    mapping->setController(nullptr);
    EXPECT_EQ(createCustomController(list, *mapping), nullptr);
    EXPECT_EQ(createCustomControllerCopy(*created, list, *mapping), nullptr);
    EXPECT_EQ(mapping->getController(), nullptr);
    // Still the one controller from the successful call: neither failed call added an entry.
    EXPECT_EQ(list.getNumControllers(true), 1);
}
} // namespace control
