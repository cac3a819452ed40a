/*
 * Keeps an artwork picture and its add and remove buttons in step with the upload details they
 * edit. Clicks change details and then call update(), which derives the add button's visibility
 * and the shown image from it; the remove button is governed by the mouse and a 200 ms timer. The
 * owner calls addToParent(), placeOnPicture() and update() in that order once the picture has a
 * parent and a place. Picture, details and look and feel are only referenced, and the picture must
 * outlive this object because the destructor still unregisters from it.
 */
#include "sharing/core/ArtworkButtons.h"

#include "sharing/ImageURLComponent.h"
#include "sharing/UploadDialogs.h"

namespace remote_media
{
namespace
{
// The add drawing, 60 × 60: a plus on a plate; the remove drawing, 18 × 18: a cross on a disc.
// "PLATE" and "MARK" take the colours of each state (the accent's under the pointer).
const char* const artworkAddDrawing =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="60" height="60" viewBox="0 0 60 60">
<rect x="0" y="0" width="60" height="60" fill="#PLATE"/><path d="M27 16h6v11h11v6H33v11h-6V33H16v-6h11z" fill="#MARK"/></svg>)";
const char* const artworkRemoveDrawing =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="18" height="18" viewBox="0 0 18 18">
<circle cx="9" cy="9" r="9" fill="#PLATE"/><path d="M5 6l1-1 3 3 3-3 1 1-3 3 3 3-1 1-3-3-3 3-1-1 3-3z" fill="#MARK"/></svg>)";

std::unique_ptr<juce::Drawable> artworkDrawing(const char* svg, juce::Colour plate, juce::Colour mark)
{
    // The colour is written as six hexadecimal digits without alpha, to follow the "#" in the
    // drawing: 0xffe8e8e8 gives "#E8E8E8". A translucent accent is therefore drawn opaque.
    const auto text =
        juce::String(svg).replace("PLATE", plate.toDisplayString(false)).replace("MARK", mark.toDisplayString(false));
    const auto document = juce::parseXML(text);
    return document != nullptr ? juce::Drawable::createFromSVG(*document) : nullptr;
}
} // namespace

ArtworkButtons::ArtworkButtons(juce::ImageComponent& pictureComponent, UploadDetails& uploadDetails,
                               juce::Colour accent, juce::DrawableButton::ButtonStyle addStyle,
                               juce::LookAndFeel* lookAndFeel)
    : addButton("add", addStyle), picture(pictureComponent), details(uploadDetails)
{
    chooseFile = [] {
        juce::FileChooser chooser("Choose file", {}, "*.png;*.jpg;*.jpeg;", true);
        return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
    };
    const auto addNormal = artworkDrawing(artworkAddDrawing, juce::Colour(0xffe8e8e8), juce::Colour(0xff9a9a9a));
    const auto addOver = artworkDrawing(artworkAddDrawing, juce::Colour(0xffdcdcdc), accent);
    // The button keeps its own copies, so these drawings may go when the constructor ends. The
    // second image serves for the pressed state as well.
    addButton.setImages(addNormal.get(), addOver.get(), addOver.get());
    addButton.setTooltip("Add Image");
    const auto removeNormal = artworkDrawing(artworkRemoveDrawing, juce::Colour(0xff333333), juce::Colours::white);
    const auto removeOver = artworkDrawing(artworkRemoveDrawing, accent, juce::Colours::white);
    removeButton.setImages(removeNormal.get(), removeOver.get(), removeOver.get());
    removeButton.setTooltip("Remove Image");
    for (auto* button : { &addButton, &removeButton })
    {
        button->setLookAndFeel(lookAndFeel);
        button->addListener(this);
    }
    picture.addMouseListener(this, false);
    // The remove button lies over the picture, so moving onto it counts as leaving the picture.
    // Listening to both lets the enter event of one cancel the hiding begun by the exit of the
    // other.
    removeButton.addMouseListener(this, false);
}

ArtworkButtons::~ArtworkButtons()
{
    stopTimer();
    picture.removeMouseListener(this);
    removeButton.removeMouseListener(this);
    for (auto* button : { &addButton, &removeButton })
    {
        // The parent and the look and feel may live on, so the buttons give up both links before
        // they are destroyed.
        button->removeListener(this);
        button->setLookAndFeel(nullptr);
        if (auto* parent = button->getParentComponent())
            parent->removeChildComponent(button);
    }
}

void ArtworkButtons::addToParent()
{
    if (auto* parent = picture.getParentComponent())
        for (auto* button : { &addButton, &removeButton })
            parent->addChildComponent(button);
}

void ArtworkButtons::placeOnPicture()
{
    const auto area = picture.getBounds();
    addButton.setBounds(area);
    // Sits inside the corner: a picture at (10, 20) measuring 200 × 200 ends at (210, 220), which
    // puts the button at (192, 202).
    removeButton.setBounds(area.getRight() - 18, area.getBottom() - 18, 18, 18);
}

void ArtworkButtons::update()
{
    if (details.artwork.isValid() || details.useDefaultArtwork)
    {
        addButton.setVisible(false);
    }
    else
    {
        addButton.setVisible(true);
        // With the add button showing, isHoverSource() refuses mouse events, so a remove button
        // left visible would not be hidden by them; it is hidden here and its timer ended.
        stopTimer();
        removeButton.setVisible(false);
    }
    // The built-in artwork takes precedence when the flag is set, even if details holds a picture
    // too.
    picture.setImage(details.useDefaultArtwork ? getDefaultArtwork(true) : details.artwork);
}

void ArtworkButtons::addPicture(const juce::File& file)
{
    // An unreadable file leaves an invalid image, so the crop is skipped, the built-in flag stays
    // as it was and update() offers the add button again if that flag is off.
    details.artwork = juce::ImageFileFormat::loadFrom(file);
    if (details.artwork.isValid())
    {
        cropToCentredSquare(details.artwork);
        details.useDefaultArtwork = false;
    }
    update();
}

void ArtworkButtons::buttonClicked(juce::Button* button)
{
    if (button == &addButton)
    {
        // An empty function counts as no choice, as does a cancelled chooser; in both cases the
        // details stay as they are.
        if (const auto file = chooseFile ? chooseFile() : juce::File(); file != juce::File())
            addPicture(file);
    }
    else if (button == &removeButton)
    {
        // Both are cleared, since either one alone would make update() treat the form as having a
        // picture.
        details.useDefaultArtwork = false;
        details.artwork = {};
        update();
    }
}

bool ArtworkButtons::isHoverSource(const juce::MouseEvent& event) const
{
    return !addButton.isVisible() && (event.eventComponent == &picture || event.eventComponent == &removeButton);
}

void ArtworkButtons::mouseEnter(const juce::MouseEvent& event)
{
    if (!isHoverSource(event))
        return;
    stopTimer();
    removeButton.setVisible(true);
}

void ArtworkButtons::mouseExit(const juce::MouseEvent& event)
{
    // The delay gives the pointer time to cross between picture and button without the button
    // flickering.
    if (isHoverSource(event))
        startTimer(200);
}

void ArtworkButtons::timerCallback()
{
    // The timer would repeat every 200 ms; stopping it first makes this a single event.
    stopTimer();
    removeButton.setVisible(false);
}
} // namespace remote_media
