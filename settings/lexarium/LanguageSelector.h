#pragma once

#include "settings/lexarium/LocalisationListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace lexarium
{
/** A combo box of the registered languages by their native names (item id = language value + 1)
    that makes the picked language current and follows the current language. Message thread. */
class LanguageSelector : public juce::ComboBox, public LocalisationListener, public juce::ComboBox::Listener
{
public:
    /** The localisation is not owned and must outlive the selector. */
    explicit LanguageSelector(Localisation& localisation);
    ~LanguageSelector() override;

    void localisationChanged(const Localisation* localisation) override;
    void comboBoxChanged(juce::ComboBox* comboBox) override;

private:
    Localisation* localisation;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LanguageSelector)
};
} // namespace lexarium
