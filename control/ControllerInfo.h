#pragma once

#include "plinth/layout/LayoutManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace control
{
/** The description of a controller: seven text properties and a 64 x 64 icon. */
class ControllerInfo
{
public:
    enum Property
    {
        model = 0,
        manufacturer = 1,
        version = 2,
        publisher = 3,
        pcDevice = 4,
        macDevice = 5,
        hiRes = 6,
        numProperties = 7,
        numEditableProperties = 4
    };

    ControllerInfo() = default;
    /** A copy of the other record, or an empty one for null. */
    explicit ControllerInfo(const ControllerInfo* other);
    ControllerInfo(const ControllerInfo& other) : ControllerInfo(&other) {}
    ControllerInfo& operator=(const ControllerInfo& other) = default;
    virtual ~ControllerInfo() = default;

    /** 4 (the properties the window edits) or 7. */
    static int getNumProperties(bool editableOnly) noexcept
    {
        return editableOnly ? numEditableProperties : numProperties;
    }
    /** "Model", "Manufacturer", "Version", "Publisher", "PCDevice", "MacDevice", "HiRes". */
    static juce::String getPropertyKey(int number);

    juce::String getProperty(int number) const { return properties[static_cast<size_t>(number)]; }
    void setProperty(int number, const juce::String& text) { properties[static_cast<size_t>(number)] = text; }

    /** A copy; invalid when there is no icon. */
    juce::Image getIcon() const { return icon.createCopy(); }
    /** Ignores an invalid image; stores a 64 x 64 one unchanged and fits any other to 64 x 64
        (smaller ones centred, larger ones cropped to their centred square and scaled). */
    void setIcon(const juce::Image& image);

    /** Fills the empty properties with placeholders and sets the default icon when there is none. */
    void fillDefaults();

    /** The PNG the defaults use; the application sets it at start-up (a built-in one until then). */
    static void setDefaultIcon(const void* pngData, size_t numBytes) noexcept;

private:
    std::array<juce::String, numProperties> properties;
    juce::Image icon;

    JUCE_LEAK_DETECTOR(ControllerInfo)
};

/** One property's label and text field; typing writes the record at once. */
class ControllerPropertyEditor : public juce::Component
{
public:
    ControllerPropertyEditor(ControllerInfo& info, int number);
    ~ControllerPropertyEditor() override;

    void resized() override;
    void lookAndFeelChanged() override;

    class PropertyTextEditor : public juce::TextEditor, private juce::TextEditor::Listener
    {
    public:
        PropertyTextEditor(const juce::String& name, ControllerInfo& info, int number);
        ~PropertyTextEditor() override;

        /** Tab and shift + Tab move the focus; Return and Escape go on to the window. */
        bool keyPressed(const juce::KeyPress& key) override;
        bool keyStateChanged(bool) override { return false; }

    private:
        void textEditorTextChanged(juce::TextEditor&) override;

        ControllerInfo& record;
        int property;
    };

    PropertyTextEditor& getTextEditor() noexcept { return *editor; }

private:
    std::unique_ptr<juce::Label> label;
    std::unique_ptr<PropertyTextEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControllerPropertyEditor)
};

/** Shows the icon and takes a new one from "Browse" or a dropped image file. */
class ControllerIconEditor : public juce::Component, public juce::Button::Listener, public juce::FileDragAndDropTarget
{
public:
    explicit ControllerIconEditor(ControllerInfo& info);
    ~ControllerIconEditor() override;

    void resized() override;
    void buttonClicked(juce::Button*) override;
    /** Exactly one file ending in jpg, png or gif (any letter case). */
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;
    /** Gives the decoded file to the record (which ignores what is not an image) and shows the icon. */
    void loadIcon(const juce::File& file);

    class ImageViewer : public juce::Component
    {
    public:
        void setImage(const juce::Image& newImage)
        {
            image = newImage;
            repaint();
        }
        const juce::Image& getImage() const noexcept { return image; }
        void paint(juce::Graphics& g) override;

    private:
        juce::Image image;
    };

    ImageViewer& getViewer() noexcept { return viewer; }

private:
    ControllerInfo& record;
    juce::TextButton browse { "Browse" };
    ImageViewer viewer;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControllerIconEditor)
};

/** The four text fields beside the icon editor, over a copy of the description. */
class ControllerInfoEditor : public juce::Component
{
public:
    explicit ControllerInfoEditor(const ControllerInfo& info);
    ~ControllerInfoEditor() override;

    void resized() override;
    ControllerInfo& getInfo() noexcept { return info; }
    ControllerPropertyEditor* getPropertyEditor(int number) const
    {
        return propertyEditors[static_cast<size_t>(number)].get();
    }
    ControllerIconEditor& getIconEditor() noexcept { return *iconEditor; }

private:
    ControllerInfo info;
    std::vector<std::unique_ptr<ControllerPropertyEditor>> propertyEditors;
    std::unique_ptr<ControllerIconEditor> iconEditor;
    plinth::VerticalLayoutManager* columnLayout; // owned by rowLayout
    plinth::HorizontalLayoutManager rowLayout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControllerInfoEditor)
};

/** "Controller Info": edits a copy of a description; run modally, 1 means OK. */
class ControllerInfoWindow : public juce::AlertWindow
{
public:
    ControllerInfoWindow(const ControllerInfo& info, juce::Component* parent);
    ~ControllerInfoWindow() override;

    /** The edited copy, valid while the window lives. */
    ControllerInfo& getInfo() noexcept { return editor->getInfo(); }
    ControllerInfo& getEditedInfo() noexcept { return getInfo(); }
    ControllerInfoEditor& getEditor() noexcept { return *editor; }

private:
    std::unique_ptr<ControllerInfoEditor> editor;
    juce::Component* parentComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControllerInfoWindow)
};
} // namespace control
