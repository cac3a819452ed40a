/*
 * Builds the main window directly, with JUCE's GUI initialised in each test, and checks its
 * desktop presence and its registration with plinth.
 */
#include "app/src/MainWindow.h"
#include "plinth/widgets/MainWindow.h"

#include <gtest/gtest.h>

TEST(MainWindow, OpensTitledAndVisible)
{
    // Declared before the window, so JUCE is shut down only after the window is destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    tarvelion_program::MainWindow window("Main window under test");
    window.setVisible(true);
    EXPECT_EQ(window.getName(), "Main window under test");
    EXPECT_TRUE(window.isOnDesktop());
    EXPECT_GT(window.getWidth(), 0);
}

TEST(MainWindow, IsTheRegisteredMainWindowWhileItExists)
{
    juce::ScopedJuceInitialiser_GUI gui;
    {
        tarvelion_program::MainWindow window("Main window under test");
        EXPECT_EQ(plinth::getMainWindow(), &window);
        EXPECT_NE(dynamic_cast<juce::DragAndDropContainer*>(plinth::getMainWindow()), nullptr) << "a plinth::Window";
    }
    // The inner block has ended the window's life by here, while JUCE is still initialised.
    EXPECT_EQ(plinth::getMainWindow(), nullptr);
}
