/*
 * Holds a controller's description, text properties and an icon kept at 64 by 64 pixels, and the
 * dialog that edits it. ControllerInfoWindow shows a ControllerInfoEditor, which works on its own
 * copy of the description. The text fields and the icon editor write each change straight into
 * that copy through a reference, so there is no apply step and the original stays untouched here,
 * whichever button closes the window.
 */
#include "control/ControllerInfo.h"

#include "control/DefaultControllerIcon.h"

namespace control
{
namespace
{
constexpr int controllerIconSide = 64;

const void* controllerInfoDefaultIconData = defaultControllerIconPng;
size_t controllerInfoDefaultIconSize = defaultControllerIconPngSize;
} // namespace

// Null gives an empty description. The icon is copied by its pixels, because a plain juce::Image
// copy would share them with the other description.
ControllerInfo::ControllerInfo(const ControllerInfo* other)
{
    if (other == nullptr)
        return;
    properties = other->properties;
    setIcon(other->icon.createCopy());
}

juce::String ControllerInfo::getPropertyKey(int number)
{
    // The position in this table is the property number: 0 gives "Model" and 6 "HiRes". Only debug
    // builds check the range, so callers must keep to it.
    static const char* const keys[numProperties] = { "Model",    "Manufacturer", "Version", "Publisher",
                                                     "PCDevice", "MacDevice",    "HiRes" };
    jassert(number >= 0 && number < numProperties);
    return keys[number];
}

// Brings an image to 64 by 64 by centring, cropping or scaling, depending on which sides are too
// long. An invalid image leaves the present icon in place.
void ControllerInfo::setIcon(const juce::Image& image)
{
    if (!image.isValid())
        return;
    const int w = image.getWidth(), h = image.getHeight();
    constexpr int side = controllerIconSide;
    if (w == side && h == side)
    {
        // Copied so that later drawing into the caller's image can't alter the icon.
        icon = image.createCopy();
        return;
    }
    // Starts out transparent, which is what remains around an image that doesn't fill the square.
    juce::Image fitted(juce::Image::ARGB, side, side, true);
    {
        juce::Graphics g(fitted);
        if (w <= side && h <= side)
        {
            // A small image is centred at its own size: 32 by 48 lands at 16, 8.
            g.drawImageAt(image, (side - w) / 2, (side - h) / 2);
        }
        else if (w > side && h > side)
        {
            // With both sides too long, the largest centred square is cut out and scaled down: for
            // 200 by 100 that is the 100 by 100 square starting at 50, 0.
            const int m = juce::jmin(w, h);
            const auto square =
                h <= w ? juce::Rectangle<int>((w - m) / 2, 0, m, m) : juce::Rectangle<int>(0, (h - m) / 2, m, m);
            g.setImageResamplingQuality(juce::Graphics::mediumResamplingQuality);
            g.drawImage(image, 0, 0, side, side, square.getX(), square.getY(), m, m);
        }
        else if (w > side)
        {
            // Only the width is too long, so the sides are cut off without scaling: 100 by 40
            // loses 18 columns on each side and is drawn 12 pixels down.
            g.drawImage(image, 0, (side - h) / 2, side, h, (w - side) / 2, 0, side, h);
        }
        else
        {
            // The same for height: 40 by 100 loses 18 rows at the top and bottom and is drawn 12
            // pixels from the left.
            g.drawImage(image, (side - w) / 2, 0, w, side, 0, (h - side) / 2, w, side);
        }
    }
    icon = fitted;
}

void ControllerInfo::fillDefaults()
{
    // "PCDevice" and "MacDevice" have no default here and may stay empty. Texts already set are
    // kept.
    static const std::pair<int, const char*> defaults[] = { { model, "Model" },
                                                            { manufacturer, "Manufacturer" },
                                                            { version, "0.0" },
                                                            { publisher, "Publisher" },
                                                            { hiRes, "off" } };
    for (const auto& [number, text] : defaults)
        if (getProperty(number).isEmpty())
            setProperty(number, text);
    if (!icon.isValid() && controllerInfoDefaultIconData != nullptr)
        setIcon(juce::ImageCache::getFromMemory(controllerInfoDefaultIconData,
                                                static_cast<int>(controllerInfoDefaultIconSize)));
}

// Keeps only the pointer, so the bytes must stay alive for as long as fillDefaults may run. Null
// turns the default icon off. JUCE's image cache finds images by the address of their data, so
// different bytes at the same address may still give the earlier picture.
void ControllerInfo::setDefaultIcon(const void* pngData, size_t numBytes) noexcept
{
    controllerInfoDefaultIconData = pngData;
    controllerInfoDefaultIconSize = numBytes;
}

//==============================================================================
ControllerPropertyEditor::PropertyTextEditor::PropertyTextEditor(const juce::String& name, ControllerInfo& info,
                                                                 int number)
    : TextEditor(name), record(info), property(number)
{
    // Set without a notification, so that opening the editor doesn't count as a change.
    setText(record.getProperty(property), false);
    addListener(this);
}

ControllerPropertyEditor::PropertyTextEditor::~PropertyTextEditor() { removeListener(this); }

bool ControllerPropertyEditor::PropertyTextEditor::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        if (key.getModifiers().isShiftDown())
            moveKeyboardFocusToSibling(false);
        else
            moveKeyboardFocusToSibling(true);
        return true;
    }
    // Left unhandled so that these keys reach the window, where they are the shortcuts of OK and
    // Cancel; TextEditor would consume them.
    if (key.getKeyCode() == juce::KeyPress::returnKey || key.getKeyCode() == juce::KeyPress::escapeKey)
        return false;
    return TextEditor::keyPressed(key);
}

void ControllerPropertyEditor::PropertyTextEditor::textEditorTextChanged(juce::TextEditor&)
{
    record.setProperty(property, getText());
}

ControllerPropertyEditor::ControllerPropertyEditor(ControllerInfo& info, int number)
    : label(std::make_unique<juce::Label>("controllerPropertyLabel",
                                          TRANS(ControllerInfo::getPropertyKey(number)) + TRANS(":"))),
      editor(std::make_unique<PropertyTextEditor>("controllerPropertyEditor", info, number))
{
    addAndMakeVisible(*label);
    addAndMakeVisible(*editor);
    label->attachToComponent(editor.get(), true);
}

ControllerPropertyEditor::~ControllerPropertyEditor() = default;

// The 100 pixels on the left make room for the attached label, which JUCE places beside the editor
// and makes no wider than that gap.
void ControllerPropertyEditor::resized() { editor->setBounds(100, 0, getWidth() - 100, getHeight()); }

// Text already in a TextEditor keeps the font it was entered with, so the current font is applied
// to it again.
void ControllerPropertyEditor::lookAndFeelChanged() { editor->applyFontToAllText(editor->getFont()); }

//==============================================================================
void ControllerIconEditor::ImageViewer::paint(juce::Graphics& g)
{
    g.drawRect(getLocalBounds(), 1);
    if (image.isValid())
        g.drawImageWithin(image, 0, 0, getWidth(), getHeight(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    else
        g.drawFittedText("No Icon", getLocalBounds(), juce::Justification::centred, 1, 1.0f);
}

ControllerIconEditor::ControllerIconEditor(ControllerInfo& info) : record(info)
{
    browse.setWantsKeyboardFocus(false);
    browse.addListener(this);
    addAndMakeVisible(browse);
    viewer.setImage(record.getIcon());
    addAndMakeVisible(viewer);
}

ControllerIconEditor::~ControllerIconEditor() { browse.removeListener(this); }

void ControllerIconEditor::resized()
{
    viewer.setBounds(20, 0, 66, 66);
    // Centred below the viewer: its middle is at 20 + 33, and half the button's width is 30.
    browse.setBounds(20 + 33 - 30, 66, 60, 20);
}

void ControllerIconEditor::buttonClicked(juce::Button*)
{
    // Held in a member because the chooser must outlive this call: the dialog runs asynchronously.
    chooser = std::make_unique<juce::FileChooser>(TRANS("Set Mapping Icon"),
                                                  juce::File::getSpecialLocation(juce::File::userDocumentsDirectory),
                                                  "*.jpg;*.png;*.gif", true, false, this);
    chooser->launchAsync(
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [safe = juce::Component::SafePointer<ControllerIconEditor>(this)](const juce::FileChooser& fc) {
            // The editor may be gone by the time the dialog closes, and a cancelled dialog answers
            // an invalid file.
            if (safe != nullptr && fc.getResult() != juce::File())
                safe->loadIcon(fc.getResult());
        });
}

bool ControllerIconEditor::isInterestedInFileDrag(const juce::StringArray& files)
{
    static const juce::StringArray extensions { "jpg", "png", "gif" };
    if (files.size() != 1)
        return false;
    // Compares without regard to case, so "photo.JPG" is accepted.
    return extensions.contains(files[0].fromLastOccurrenceOf(".", false, false), true);
}

void ControllerIconEditor::filesDropped(const juce::StringArray& files, int, int)
{
    const juce::File file(files[0]);
    // Turns away a folder whose name merely ends like a picture's.
    if (file.existsAsFile())
        loadIcon(file);
}

void ControllerIconEditor::loadIcon(const juce::File& file)
{
    // A file that can't be decoded gives an invalid image, which setIcon ignores. The viewer then
    // takes the icon from the record, so it shows the fitted result or the previous icon, not the
    // raw picture.
    record.setIcon(juce::ImageFileFormat::loadFrom(file));
    viewer.setImage(record.getIcon());
}

//==============================================================================
ControllerInfoEditor::ControllerInfoEditor(const ControllerInfo& original)
    : info(&original), columnLayout(new plinth::VerticalLayoutManager())
{
    for (int i = 0; i < ControllerInfo::getNumProperties(true); ++i)
    {
        // Each field refers to this editor's copy of the description, not to the original.
        auto& editor = *propertyEditors.emplace_back(std::make_unique<ControllerPropertyEditor>(info, i));
        addAndMakeVisible(editor);
        columnLayout->addComponent(&editor);
    }
    iconEditor = std::make_unique<ControllerIconEditor>(info);
    addAndMakeVisible(*iconEditor);
    rowLayout.addLayoutManager(columnLayout, 250);
    rowLayout.addComponent(iconEditor.get());
    setFocusContainerType(FocusContainerType::keyboardFocusContainer);
}

ControllerInfoEditor::~ControllerInfoEditor() = default;

void ControllerInfoEditor::resized() { rowLayout.layOut(getLocalBounds()); }

//==============================================================================
ControllerInfoWindow::ControllerInfoWindow(const ControllerInfo& info, juce::Component* parent)
    : AlertWindow(TRANS("Controller Info"), {}, juce::MessageBoxIconType::NoIcon),
      editor(std::make_unique<ControllerInfoEditor>(info)), parentComponent(parent)
{
    setUsingNativeTitleBar(true);
    addButton(TRANS("OK"), 1, juce::KeyPress(juce::KeyPress::returnKey));
    addButton(TRANS("Cancel"), 0, juce::KeyPress(juce::KeyPress::escapeKey));
    editor->setBounds(0, 0, 400, 300);
    addCustomComponent(editor.get());
    // Adding buttons and components makes AlertWindow lay itself out and change its size, so the
    // fixed bounds are set afterwards.
    setBounds(100, 100, 400, 300);
    if (parentComponent != nullptr)
    {
        parentComponent->addAndMakeVisible(this);
        centreWithSize(400, 300);
    }
}

ControllerInfoWindow::~ControllerInfoWindow()
{
    if (parentComponent != nullptr)
        parentComponent->removeChildComponent(this);
    // AlertWindow doesn't own custom components. The editor, the only one, is taken out while it
    // still exists, before its unique_ptr deletes it and the base class is destroyed.
    removeCustomComponent(0);
}
} // namespace control
