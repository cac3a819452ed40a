#pragma once

#include <juce_core/juce_core.h>

namespace lexarium
{
class Localisation;

/** Base of whatever shows translated text. Constructing one subscribes it to the localisation
    (creating it when there is none yet); destroying one unsubscribes it, unless the localisation has
    already been deleted at shut-down. Message thread. */
class LocalisationListener
{
public:
    LocalisationListener();
    virtual ~LocalisationListener();

    /** Called after every change of the current language, with the localisation as subject. */
    virtual void localisationChanged(const Localisation* localisation) = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LocalisationListener)
};
} // namespace lexarium
