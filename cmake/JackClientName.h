// Read into the framework's audio devices source alone (cmake/JuceAll.cmake): the JACK client takes
// the running application's name, so each edition shows as itself in a patchbay; without an
// application object (the tests' devices) it is "Tarvelion".
#pragma once

#define JUCE_JACK_CLIENT_NAME                                                                                          \
    (::juce::JUCEApplicationBase::getInstance() != nullptr                                                             \
         ? ::juce::JUCEApplicationBase::getInstance()->getApplicationName().toRawUTF8()                                \
         : "Tarvelion")
