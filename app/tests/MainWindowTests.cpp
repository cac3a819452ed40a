#include "app/src/MainWindow.h"

#include <gtest/gtest.h>

TEST(MainWindow, OpensTitledAndVisible)
{
    juce::ScopedJuceInitialiser_GUI gui;
    tarvelion_program::MainWindow window("Tarvelion");
    window.setVisible(true);
    EXPECT_EQ(window.getName(), "Tarvelion");
    EXPECT_TRUE(window.isOnDesktop());
    EXPECT_GT(window.getWidth(), 0);
}
