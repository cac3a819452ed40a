#include "controlui/tests/ControlUiTestSupport.h"

namespace control::test
{
namespace
{
/** A list box of the editor's size over a list, on the desktop so that it paints. */
struct ListBoxWorld : ControlUiWorld
{
    void show()
    {
        box.setBounds(0, 0, 260, 400);
        box.addToDesktop(0);
        box.setVisible(true);
    }

    /** Whether the row shows the selection's orange (away from the icon and the emblem). */
    bool rowLooksSelected(int row)
    {
        const auto image = box.createComponentSnapshot(box.getLocalBounds());
        return image.getPixelAt(150, row * ControllerListBox::rowHeight + 4) == Row::selectedColour;
    }

    std::vector<juce::String> rows()
    {
        std::vector<juce::String> models;
        for (int r = 0; r < model.getNumRows(); ++r)
            models.push_back(modelOf(list.getController(model.getControllerIndexForRow(r))));
        return models;
    }

    ControllerListBoxModel model { list };
    ControllerListBox box { list, model };
};
} // namespace

TEST_F(ListBoxWorld, TheFilterKeepsControllersWithEveryWordInOneOfFourPropertiesAndNoHiddenOne)
{
    list.addController(builtinKeyboard("Launch Control", "Novation", "2.0", 1), false, false, false);
    list.addController(builtinKeyboard("Pad Box", "Launch Works", "1.0", 2), false, false, false);
    list.addController(builtinKeyboard("Mixer", "Akai", "Control 3", 3), false, false, false);
    list.addController(builtinKeyboard("Launch Hidden", "Novation", "1.0", 4), true, false, false);
    struct Case
    {
        const char* filter;
        std::vector<juce::String> rows;
    };
    const Case cases[] = {
        { "", { "Launch Control", "Pad Box", "Mixer" } },
        { "LAUNCH", { "Launch Control", "Pad Box" } },       // model or manufacturer, any case
        { "launch control", { "Launch Control" } },          // both words in one property
        { "launch akai", {} },                               // never split over two properties
        { "control", { "Launch Control", "Mixer" } },        // the version counts
        { "pub", { "Launch Control", "Pad Box", "Mixer" } }, // and the publisher
        { "   \t ", { "Launch Control", "Pad Box", "Mixer" } },
        { "hidden", {} }, // a match of the hidden group is no row
    };
    for (const auto& c : cases)
    {
        model.setFilterText(c.filter);
        EXPECT_EQ(rows(), c.rows) << '"' << c.filter << '"';
    }
    // The hidden match is recorded past the rows, so its "row" selects nothing.
    model.setFilterText("hidden");
    EXPECT_GE(model.getRowForControllerIndex(3), model.getNumRows());
}

TEST_F(ListBoxWorld, SelectingAControllerWhileFilteredSelectsItsOwnRow)
{
    for (const char* name : { "Launch Control", "Pad Box", "Launch Pad", "Mixer", "Launchkey" })
        list.addController(builtinKeyboard(name, "Maker", "1.0", list.getNumControllers(true) + 1), false, false,
                           false);
    show();
    model.setFilterText("launch");
    box.updateContent();
    ASSERT_EQ(model.getNumRows(), 3);
    for (const int index : { 0, 2, 4 })
    {
        const auto controller = list.getController(index);
        box.selectController(controller);
        EXPECT_EQ(modelOf(box.getSelectedController()), modelOf(controller));
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(rowLooksSelected(row), row == index / 2) << modelOf(controller) << " row " << row;
    }
    // A controller the filter hides clears the selection.
    box.selectController(list.getController(1));
    EXPECT_EQ(box.getSelectedController(), nullptr);
    EXPECT_FALSE(rowLooksSelected(0) || rowLooksSelected(1) || rowLooksSelected(2));
}

TEST_F(ListBoxWorld, ADoubleClickOpensTheInformationOfACustomControllerOnly)
{
    list.addController(builtinKeyboard("Built In"), false, false, false);
    auto custom = ControllerToolbarAddButton::createController(list, *mapping);
    ASSERT_NE(custom, nullptr);
    show();
    const auto& source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent click(source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &box, &box, juce::Time::getCurrentTime(),
                                 {}, juce::Time::getCurrentTime(), 2, false);
    for (const int row : { 0, 1 })
    {
        ModalAnswers answers;
        model.listBoxItemDoubleClicked(row, click);
        EXPECT_EQ(answers.seen,
                  (row == 1 ? std::vector<std::string> { "Controller Info" } : std::vector<std::string> {}))
            << "row " << row;
    }
}
} // namespace control::test
