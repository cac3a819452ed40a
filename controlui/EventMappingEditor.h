#pragma once

#include "control/ControllerMapping.h"
#include "control/MappingButtonPainting.h"
#include "settings/lexarium/LocalisationListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace control
{
class EventMappingEditor;

/** The tree view of the mapping editor: a right click on its background opens the mappings menu. */
class EventMappingEditorTreeView : public juce::TreeView
{
public:
    explicit EventMappingEditorTreeView(EventMappingEditor& owner) : editor(owner) {}
    void mouseDown(const juce::MouseEvent& event) override;

private:
    EventMappingEditor& editor;
};

/** The searchable tree of the controls the current controller could drive, grouped under header
    nodes (application commands, each owner and device, modifiers); each leaf is a row with the
    control's mappings as buttons. The editor is the tree's hidden root item. It shows the input
    mapping set of one controller mapping and rebuilds itself at every change of that set, keeping
    the open nodes and the scroll position. Message thread. */
class EventMappingEditor : public juce::Component,
                           public juce::TreeViewItem,
                           public EventMappingSetListener,
                           public lexarium::LocalisationListener,
                           public juce::TextEditor::Listener,
                           public LookAndFeelSource
{
public:
    EventMappingEditor();
    ~EventMappingEditor() override;

    /** Shows the mapping's input set (null empties the tree). */
    void setControllerMapping(core::Ref<ControllerMapping> mapping);
    ControllerMapping* getControllerMapping() const noexcept { return controllerMapping.get(); }
    /** Null without a mapping. */
    EventMappingSet* getInputMappings() const;

    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override;
    void mappingChanged(const EventMappingSet* set) override;
    void localisationChanged(const lexarium::Localisation* localisation) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    /** Whether the control at the address gets a row: its set can map it, it is described, an input,
        not hidden, matches the search and, when listed for all devices only, addresses all. */
    virtual bool isControlShown(const ControlAddress& address);
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

    /** No mapping may change: no controller, or a built-in one. */
    bool isReadOnly() const noexcept { return readOnly; }
    void setColours(juce::Colour background, juce::Colour text, juce::Colour add, juce::Colour remove,
                    juce::Colour edit);
    juce::Colour getTextColour() const noexcept { return textColour; }
    juce::Colour getAddColour() const noexcept { return addColour; }
    juce::Colour getRemoveColour() const noexcept { return removeColour; }
    juce::Colour getEditColour() const noexcept { return editColour; }
    /** "Clear All" for a custom controller, after a confirmation; nothing for a built-in one. */
    void showMappingsMenu();
    /** The learn window's look and feel: a copy of the editor's colours. */
    juce::LookAndFeel* createLookAndFeel() override;
    /** Runs the controller kind's learn window for a mapping of the control (-1: a new one). */
    void editMapping(ControlAddress address, int index);

    juce::TreeView& getTreeView() noexcept { return treeView; }
    juce::TextEditor& getSearchField() noexcept { return searchField; }
    ControlCenter* getControlCenter() const;

    class Node;
    class MappingsNode;
    class ApplicationMappingsNode;
    class DeviceMappingsNode;
    class ModifiersMappingsNode;
    class MappingNode;
    class SimpleMappingNode;
    class ComplexMappingNode;
    class MappingRow;
    class SimpleMappingRow;
    class ComplexMappingRow;
    class MappingButton;
    class SimpleMappingChangeButton;
    class SimpleMappingEditButton;
    class SimpleMappingRemoveButton;
    class SimpleMappingCreateButton;
    class ComplexMappingChangeButton;
    class ComplexMappingEditButton;
    class ComplexMappingRemoveButton;
    class ComplexMappingCreateButton;

private:
    void rebuild();

    core::Ref<ControllerMapping> controllerMapping;
    EventMappingEditorTreeView treeView;
    juce::TextEditor searchField;
    juce::Colour backgroundColour { 0x00ffffff }, textColour { 0xff000000 }, addColour { 0xff008000 },
        removeColour { 0xffff0000 }, editColour { 0xff0000ff };
    bool readOnly = true;
    juce::String searchText;
    juce::StringArray searchWords;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EventMappingEditor)
};

//==============================================================================
class EventMappingEditor::Node : public juce::TreeViewItem
{
public:
    explicit Node(EventMappingEditor& owner) : editor(owner) {}
    /** A right click (or a control click) opens the mappings menu. */
    void itemClicked(const juce::MouseEvent& event) override;

protected:
    EventMappingEditor& editor;
};

/** A header node: children only while open. */
class EventMappingEditor::MappingsNode : public Node
{
public:
    using Node::Node;
    bool mightContainSubItems() override { return true; }
    int getItemHeight() const override { return 28; }
    void itemOpennessChanged(bool isNowOpen) override;
    void paintItem(juce::Graphics& g, int width, int height) override;
    virtual juce::String getLabel() const = 0;

protected:
    virtual void buildChildren() = 0;
};

class EventMappingEditor::ApplicationMappingsNode : public MappingsNode
{
public:
    using MappingsNode::MappingsNode;
    juce::String getUniqueName() const override { return "Application_cat"; }
    juce::String getLabel() const override { return "Application"; }

protected:
    void buildChildren() override;
};

class EventMappingEditor::DeviceMappingsNode : public MappingsNode
{
public:
    /** An empty display name shows the owner's name. */
    DeviceMappingsNode(EventMappingEditor& owner, const juce::String& ownerName, int device,
                       const juce::String& displayName);
    juce::String getUniqueName() const override { return displayName + "_cat"; }
    juce::String getLabel() const override { return displayName; }

protected:
    void buildChildren() override;

private:
    juce::String ownerName;
    int device;
    juce::String displayName;
};

class EventMappingEditor::ModifiersMappingsNode : public MappingsNode
{
public:
    using MappingsNode::MappingsNode;
    juce::String getUniqueName() const override { return "modifiers"; }
    juce::String getLabel() const override { return "Modifiers"; }

protected:
    void buildChildren() override;
};

/** A leaf: the row of one control or one category. */
class EventMappingEditor::MappingNode : public Node
{
public:
    using Node::Node;
    bool mightContainSubItems() override { return false; }
    int getItemWidth() const override { return -1; }
    int getItemHeight() const override { return 20; }
};

class EventMappingEditor::SimpleMappingNode : public MappingNode
{
public:
    SimpleMappingNode(EventMappingEditor& owner, const ControlAddress& controlAddress)
        : MappingNode(owner), address(controlAddress)
    {
    }
    juce::String getUniqueName() const override { return address.toString() + "_id"; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    const ControlAddress& getAddress() const noexcept { return address; }

private:
    ControlAddress address;
};

class EventMappingEditor::ComplexMappingNode : public MappingNode
{
public:
    ComplexMappingNode(EventMappingEditor& owner, const juce::String& categoryName, uint8_t deviceNumber)
        : MappingNode(owner), category(categoryName), device(deviceNumber)
    {
    }
    juce::String getUniqueName() const override { return category + "_grp"; }
    std::unique_ptr<juce::Component> createItemComponent() override;

private:
    juce::String category;
    uint8_t device;
};

//==============================================================================
/** A row: the name on the left, the mapping buttons and the menu, remove and add buttons packed
    against the right edge; mapping buttons that would cover the name are hidden from the left, and
    the menu button then leads to them. */
class EventMappingEditor::MappingRow : public juce::Component
{
public:
    explicit MappingRow(EventMappingEditor& owner);
    virtual juce::String getDisplayName() const = 0;
    virtual bool isReadOnly() const { return editor.isReadOnly(); }
    void paint(juce::Graphics& g) override;
    void resized() override;

protected:
    /** Adds the button, visible or hidden, and offers it to the set. */
    void addButton(MappingButton* button, bool visible);
    EventMappingEditor& editor;
};

class EventMappingEditor::SimpleMappingRow : public MappingRow
{
public:
    SimpleMappingRow(EventMappingEditor& owner, const ControlAddress& address);
    ~SimpleMappingRow() override;
    juce::String getDisplayName() const override;

private:
    ControlAddress address;
};

class EventMappingEditor::ComplexMappingRow : public MappingRow
{
public:
    ComplexMappingRow(EventMappingEditor& owner, const juce::String& category, uint8_t device);
    ~ComplexMappingRow() override;
    juce::String getDisplayName() const override { return displayName; }

private:
    juce::String category;
    uint8_t device;
    juce::String displayName;
};

//==============================================================================
/** A button of a row over one control address. Never takes the keyboard focus. */
class EventMappingEditor::MappingButton : public juce::Button
{
public:
    MappingButton(EventMappingEditor& owner, const ControlAddress& controlAddress, const juce::String& name = {});
    virtual int getPreferredWidth(int buttonHeight) const = 0;
    /** Only the focus outline. */
    void paintButton(juce::Graphics& g, bool isOver, bool isDown) override;
    const ControlAddress& getAddress() const noexcept { return address; }

protected:
    /** The menu and remove buttons' click: one mapping at once, several through a menu. */
    void chooseMappingThen(bool remove);
    void drawGlyph(juce::Graphics& g, juce::Colour colour, MappingGlyph glyph, MappingVariant variant, bool isOver,
                   bool isDown);

    EventMappingEditor& editor;
    ControlAddress address;
};

/** The change buttons: a mapping's label, at 4 to 8 button heights wide. */
class EventMappingEditor::SimpleMappingChangeButton : public MappingButton
{
public:
    SimpleMappingChangeButton(EventMappingEditor& owner, const ControlAddress& address, const juce::String& label,
                              int mappingIndex);
    int getPreferredWidth(int buttonHeight) const override;
    void paintButton(juce::Graphics& g, bool isOver, bool isDown) override;
    void enablementChanged() override;
    int getMappingIndex() const noexcept { return index; }

private:
    int index;
};

class EventMappingEditor::SimpleMappingEditButton : public MappingButton
{
public:
    SimpleMappingEditButton(EventMappingEditor& owner, const ControlAddress& address);
    int getPreferredWidth(int h) const override { return isVisible() ? h : 0; }
    void paintButton(juce::Graphics& g, bool isOver, bool isDown) override;
    void clicked() override { chooseMappingThen(false); }
};

class EventMappingEditor::SimpleMappingRemoveButton : public MappingButton
{
public:
    SimpleMappingRemoveButton(EventMappingEditor& owner, const ControlAddress& address);
    int getPreferredWidth(int h) const override { return isVisible() ? h : 0; }
    void paintButton(juce::Graphics& g, bool isOver, bool isDown) override;
    void clicked() override { chooseMappingThen(true); }
};

class EventMappingEditor::SimpleMappingCreateButton : public MappingButton
{
public:
    SimpleMappingCreateButton(EventMappingEditor& owner, const ControlAddress& address);
    int getPreferredWidth(int h) const override { return h; }
    void paintButton(juce::Graphics& g, bool isOver, bool isDown) override;
    void clicked() override { editor.editMapping(address, -1); }
};

class EventMappingEditor::ComplexMappingChangeButton : public MappingButton
{
public:
    ComplexMappingChangeButton(EventMappingEditor& owner, const ControlAddress& address, uint8_t device,
                               int mappingIndex, const juce::String& category, const juce::String& label);
    /** Measures the category, not the label. */
    int getPreferredWidth(int buttonHeight) const override;
    void paintButton(juce::Graphics& g, bool isOver, bool isDown) override;
    void enablementChanged() override;
    uint8_t getDevice() const noexcept { return device; }
    int getMappingIndex() const noexcept { return index; }

private:
    uint8_t device;
    int index;
    juce::String category, label;
};

class EventMappingEditor::ComplexMappingEditButton : public MappingButton
{
public:
    ComplexMappingEditButton(EventMappingEditor& owner, const ControlAddress& address, uint8_t device,
                             const juce::String& category);
    int getPreferredWidth(int h) const override { return isVisible() ? h + h / 2 : 0; }
    void paintButton(juce::Graphics& g, bool isOver, bool isDown) override;
    void clicked() override { chooseMappingThen(false); }
    uint8_t getDevice() const noexcept { return device; }
    const juce::String& getCategory() const noexcept { return category; }

private:
    uint8_t device;
    juce::String category;
};

class EventMappingEditor::ComplexMappingRemoveButton : public MappingButton
{
public:
    ComplexMappingRemoveButton(EventMappingEditor& owner, const ControlAddress& address);
    int getPreferredWidth(int h) const override { return isVisible() ? h + h / 2 : 0; }
    void paintButton(juce::Graphics& g, bool isOver, bool isDown) override;
    void clicked() override { chooseMappingThen(true); }
};

class EventMappingEditor::ComplexMappingCreateButton : public MappingButton
{
public:
    ComplexMappingCreateButton(EventMappingEditor& owner, const ControlAddress& address);
    int getPreferredWidth(int h) const override { return h + h / 2; }
    void paintButton(juce::Graphics& g, bool isOver, bool isDown) override;
    void clicked() override { editor.editMapping(address, -1); }
};
} // namespace control
