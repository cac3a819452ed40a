#include "app/src/MainWindow.h"

#include <gtest/gtest.h>

TEST(MainWindow, OpensTitledAndVisible)
{
    juce::ScopedJuceInitialiser_GUI gui;
    tarvelion_program::MainWindow window("Main window under test");
    window.setVisible(true);
    EXPECT_EQ(window.getName(), "Main window under test");
    EXPECT_TRUE(window.isOnDesktop());
    EXPECT_GT(window.getWidth(), 0);
}
