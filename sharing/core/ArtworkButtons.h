#pragma once

#include "sharing/ServiceRecords.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

namespace remote_media
{
/** The picture of an upload details form with its two buttons: "add" over the picture while the
    details have none, "remove" on the picture's bottom-right corner while the pointer rests on a
    picture (hidden 200 ms after it leaves the picture and the button). Adding asks for a PNG or
    JPEG file and keeps its centred square; removing also drops the built-in artwork. The buttons
    are children of the picture's parent; message thread. */
class ArtworkButtons : private juce::Button::Listener, private juce::MouseListener, private juce::Timer
{
public:
    /** accent colours the buttons under the pointer; addStyle is how the add drawing fills its
        button (the remove drawing is always drawn at its own size). */
    ArtworkButtons(juce::ImageComponent& picture, UploadDetails& details, juce::Colour accent,
                   juce::DrawableButton::ButtonStyle addStyle, juce::LookAndFeel* lookAndFeel);
    ~ArtworkButtons() override;

    /** Adds the buttons to the picture's parent, hidden; call once the picture has its parent. */
    void addToParent();
    /** Places the buttons on the picture; call after the picture is placed. */
    void placeOnPicture();
    /** Shows the add button or not after the details' picture changed and puts the picture (or the
        small built-in artwork) into the picture component. */
    void update();

    /** The file the user picks for "add", or none: the system's file chooser unless replaced. */
    std::function<juce::File()> chooseFile;

    juce::DrawableButton addButton;
    juce::DrawableButton removeButton { "remove", juce::DrawableButton::ImageRaw };

private:
    void buttonClicked(juce::Button* button) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void timerCallback() override;
    bool isHoverSource(const juce::MouseEvent& event) const;
    void addPicture(const juce::File& file);

    juce::ImageComponent& picture;
    UploadDetails& details;

    JUCE_DECLARE_NON_COPYABLE(ArtworkButtons)
};
} // namespace remote_media
