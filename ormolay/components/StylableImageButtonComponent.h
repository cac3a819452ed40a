#pragma once

#include "foundation/task/DelayedCalls.h"
#include "ormolay/components/ComponentAdditionalBehaviour.h"
#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/StylableCalloutBox.h"
#include "ormolay/style/BackgroundPainter.h"
#include "ormolay/style/BorderPainter.h"
#include "ormolay/style/TemplatedString.h"
#include "ormolay/style/TextPainter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <set>

namespace ormolay
{
/** The skin's "button": a push or toggle button bound to a control, a value display (a text with a
    prefix and a suffix, a number, or an on and an off text), and a member of a mouse group, where a
    press dragged over the neighbouring members presses them in turn. It paints only through its
    style's painters and clicks when pressed. Message thread; setControlValue and repaints asked
    for on other threads are posted to it. */
class StylableImageButtonComponent : public juce::Button,
                                     public ComponentAdditionalBehaviour,
                                     public juce::Button::Listener,
                                     public juce::AsyncUpdater,
                                     public juce::MessageListener
{
public:
    /** Told of the button's selection and of its up, over, down and toggle states; both on the
        message thread, from the last added listener to the first. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The selection changed with notification; coalesced, so a run of changes gives one call. */
        virtual void buttonValueChanged(StylableImageButtonComponent*) {}
        /** The up, over or down state or the toggle state changed; called at once. */
        virtual void buttonStateChanged(StylableImageButtonComponent*) {}
    };

    static constexpr const char* typeName = "button";

    StylableImageButtonComponent();
    ~StylableImageButtonComponent() override;

    /** Appends a listener unless it is already there. */
    void addListener(Listener* listener);
    void removeListener(Listener* listener);
    using juce::Button::addListener;
    using juce::Button::removeListener;

    /** Who hears the left-mouse presses and releases the button reports for its holder while a
        press moves through a mouse group; without one, the layout manager's action manager. */
    void setMouseReportListener(LayoutComponent::Listener* listener) noexcept { mouseReportListener = listener; }

    // ComponentAdditionalBehaviour
    juce::String getTypeName() const override { return typeName; }
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    void applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow) override;
    bool handlesMouseEvents() const override { return editable; }
    /** The displayed text, with prefix and suffix. */
    juce::String getText() const override { return textPainter.getText(); }
    /** An empty text shows the text the button was made with. */
    void setText(const juce::String& newText) override;
    void setBackgroundColor(const LayoutColor& colour) override;
    void setBackgroundColorActive(const LayoutColor& colour) override;
    void setBorderColor(const LayoutColor& colour) override;
    void setBorderColorOver(const LayoutColor& colour) override;
    bool setTemplateArguments(const juce::StringPairArray& arguments) override;
    bool usesTemplateArguments() const override;
    void getTemplateArgumentNames(juce::StringArray& names) const override;
    /** Any thread (posted off the message thread); the address is not used. */
    void setControlValue(const control::ControlAddress& address, const control::ControlValue& value) override;
    control::ControlValue getControlValue(const control::ControlAddress& address) const override;
    /** "setSelectedId", "setSelectedIdWithoutChangeMessage", "click", "showPopover"; others ignored. */
    void invokeMethod(const juce::String& method, const juce::String& argument) override;
    void dataSourceChanged(DataSourceBase* source) override;
    void selectionChanged(DataSourceBase* source) override;
    void enablementChanged(DataSourceBase* source) override;

    /** The owned values the action manager reads on a click; null when the param is absent. */
    const control::ControlValue* getControlValueDelta() const noexcept { return controlValueDelta.get(); }
    const control::ControlValue* getRealControlValueDelta() const noexcept { return realControlValueDelta.get(); }
    const control::ControlValue* getNormalControlValueDelta() const noexcept { return normalControlValueDelta.get(); }

    /** One entry of the button's list: an option element or a data-source item. */
    struct Option
    {
        ~Option();
        /** "true" or "1", or a keyboard modifier held when enabledOnKeyboardModifier is set. */
        bool isEnabled() const;

        juce::String text; ///< empty: a separator
        int number = 0;    ///< 0: a separator or a section header
        TemplatedString enabled { "true" };
        bool isHeader = false;
        int deletableIndex = -1; ///< the data-source index of an entry the user may delete
        int parentNumber = 0;
        juce::Image image, selectedImage;
        juce::Drawable* drawable = nullptr;         // owned
        juce::Drawable* selectedDrawable = nullptr; // owned, unless it is drawable
        TemplatedString onSelected;
        juce::OwnedArray<Option> children;
        bool enabledOnKeyboardModifier = false;
    };

    // Entries, selection, menu and popover.
    int getNumEntries() const noexcept { return entries.size(); }
    const juce::OwnedArray<Option>& getEntries() const noexcept { return entries; }
    /** The entry of that number, top level or child; null for 0 or an unknown number. */
    const Option* findEntry(int number) const;
    /** Appends the entry (insertPosition -1) or inserts it; a parent number names the top-level
        entry whose sub-menu takes it (none: dropped). Image names are icon names of the
        look-and-feel catalogue or paths in the skin source. */
    void addEntry(const juce::String& text, int number, int parentNumber = 0, int insertPosition = -1,
                  int deletableIndex = -1, const juce::String& imageName = {},
                  const juce::String& selectedImageName = {}, const juce::String& onSelected = {},
                  const juce::String& enabled = "true", bool enabledOnKeyboardModifier = false);
    void addSectionHeader(const juce::String& text);
    /** A separator before the next entry of that parent (0: top level); none before the first. */
    void markSeparator(int parentNumber);
    void clearEntries();
    /** The first selected entry number (from 1), 0 when none is selected. */
    int getFirstSelectedIndex() const;
    /** The selected numbers in increasing order; from the first that names no entry on, the
        integer control value in its place. */
    juce::Array<int> getSelectedIds() const;
    /** Selects by number; a disabled entry is not selected, an unknown number is recorded and
        shows the button's own text as disabled. With notify the listeners, the data source and
        the entry's script hear of it. */
    void selectEntry(int number, bool notify);
    /** Selects the first top-level entry with that text (ignoring case) as position + 1; shows the
        text itself when no entry has it. */
    void selectEntryByText(const juce::String& text, bool withoutNotification = true);
    void enableEntry(int number);
    /** Opens the drop-down menu of the entries (not when there are none or it is open). */
    void showEntryMenu();
    /** Dismisses the open menu, which finishes without a choice. */
    void closeEntryMenu();
    bool isMenuShowing() const noexcept { return menuShowing; }
    /** The number of the entry whose delete button was pressed in the open menu; -1 when none. */
    int getPendingRemoval() const noexcept { return pendingRemoval; }
    /** Called by a menu item's delete button. */
    void setPendingRemoval(int number) noexcept { pendingRemoval = number; }
    bool hasPopover() const noexcept { return popover != nullptr; }
    StylableCalloutBox* getPopover() const noexcept { return popover.get(); }
    LayoutComponent* getPopoverHolder() const noexcept { return popoverHolder.getComponent(); }
    /** Opens the popover beside the button, only while the left mouse button is held. */
    void showPopover();
    void closePopover();

    bool isToggleable() const noexcept { return toggleable; }
    bool isEditable() const noexcept { return editable; }
    const juce::String& getMouseGroup() const noexcept { return mouseGroup; }
    int getMaxDeepSearch() const noexcept { return maxDeepSearch; }
    bool canDragBroadcastMouseUpEvent() const noexcept { return dragCanBroadcastMouseUpEvent; }
    int getNumberOfDecimalPlaces() const noexcept { return numberOfDecimalPlaces; }
    /** preunit + text + unit, the first character upper case when asked. */
    juce::String makeDisplayText(const juce::String& text) const;

    /** What of the button (in its own coordinates) its next paint covers when its top left lies
        at the position on a software renderer's device of the bounds: its kept face's (nothing
        when the face would be painted afresh). The painters take the button's state as a paint
        would. */
    PaintCache::Cover faceCover(juce::Point<int> positionOnDevice, juce::Rectangle<int> device);

    // juce::Button and juce::Component
    void paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    bool hitTest(int x, int y) override;
    void resized() override;
    void enablementChanged() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

protected:
    /** juce::Button's state hook: tells the listeners buttonStateChanged. */
    void buttonStateChanged() override;

private:
    class ValueMessage;
    enum MessageKind
    {
        valueMessage = 0,
        repaintMessage = 1,
        selectMessage = 2,
        enablementMessage = 3
    };

    // juce::Button::Listener (the button listens to itself)
    void buttonClicked(juce::Button*) override {}
    void buttonStateChanged(juce::Button*) override;
    void handleAsyncUpdate() override;
    void handleMessage(const juce::Message& message) override;

    void readParams(const juce::XmlElement& element);
    void readParam(const juce::String& name, const juce::String& value, const juce::XmlElement& param);
    void setBackgroundImage(const juce::String& value, const juce::String& enabled);
    void showTemplatedBackgroundImage();
    void resolveControlValueText();
    void applyOnOffText();
    void setToggleQuietly(bool on);
    void requestRepaint();
    template <typename Callback>
    void notifyListeners(Callback callback);

    Option* findOption(int number) const;
    int countTextEntries() const;
    void readOptions(const juce::XmlElement& element);
    void readPopover(const juce::XmlElement& element);
    void menuFinished(int result);
    void confirmEntryRemoval();
    void showSelectedIcons(const Option& entry);
    void ancestorVisibilityChanged();

    void press(const juce::MouseEvent& event);
    void flashDownState();
    juce::Component* findGroupSearchRoot() const;
    void reportLeftButton(juce::Component* button, bool down);
    /** The painters take the button's state; true when the text shows. */
    bool takeState(bool isMouseOver, bool isButtonDown);
    PaintCache::Key faceKey(bool withText) const;
    /** The backgrounds, the text and the border, clipped to a bordered outline. */
    void paintFace(juce::Graphics& g, bool withText);

    TextPainter textPainter;
    BorderPainter borderPainter;
    BackgroundPainter backgroundPainter;
    ButtonPainter buttonPainter;
    /** The face as last painted, drawn again while the painters, the state and the size stay. */
    PaintCache faceCache;
    /** The end of a flash of the down look. */
    task::DelayedCalls flashEnd;
    SkinSource* skinSource = nullptr;
    bool widthFollowsText = false;
    bool displayCurrentValue = true;
    bool selectable = true;
    bool editable = true;
    bool toggleable = false;
    bool displayIcons = false;
    bool displayText = true;
    int itemHeight = -1;
    int selectionOffset = 0;
    int controlOffset = 0;
    bool hideComboIfUnnecessary = false;
    juce::String mouseGroup;
    int maxDeepSearch = 1;
    bool dragCanBroadcastMouseUpEvent = true;
    bool isPressed = false;
    juce::Component::SafePointer<juce::Component> glideTarget;
    bool firstCharacterIsUpperCase = false;
    juce::String baseText;
    bool noSelection = false;
    juce::String onText, offText;
    std::unique_ptr<control::ControlValue> controlValue, stringControlValue, realControlValue;
    std::unique_ptr<control::ControlValue> controlValueDelta, realControlValueDelta, normalControlValueDelta;
    TemplatedString controlValueText;
    bool controlValueTextIsReal = false; // the slot was filled by "realControlValue"
    TemplatedString stringControlValueText;
    juce::String lastStringValue;
    double lastNormalValue = 0.0;
    int lastIntegerValue = 0;
    int numberOfDecimalPlaces = 2;
    TemplatedString backgroundImageValue, backgroundImageEnabled;
    bool popoverTriggeredByMouse = true;
    juce::Array<Listener*> listeners;
    juce::String preunit, unit;
    bool dynamicTooltipText = false;
    LayoutComponent::Listener* mouseReportListener = nullptr;
    float styleOpacity = 1.0f;

    juce::OwnedArray<Option> entries;
    std::set<int> selectedNumbers;
    juce::String selectedText;
    bool pendingSeparator = false;
    std::map<int, bool> pendingChildSeparators;
    std::unique_ptr<juce::PopupMenu> menu;
    bool menuShowing = false;
    int pendingRemoval = -1;
    // Built and deleted by the button; the layout manager can delete it too (a skin script that
    // removes the components of an id), and the button must not reach it afterwards.
    juce::Component::SafePointer<LayoutComponent> popoverHolder;
    LayoutComponentStyle popoverStyle;
    std::unique_ptr<StylableCalloutBox> popover;
    class VisibilityWatcher;
    std::unique_ptr<VisibilityWatcher> visibilityWatcher;

    JUCE_DECLARE_WEAK_REFERENCEABLE(StylableImageButtonComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StylableImageButtonComponent)
};

/** A menu item with an icon (a bitmap, or a drawable rendered to one) in front of its text. */
class IconItemComponent : public juce::PopupMenu::CustomComponent
{
public:
    IconItemComponent(const juce::String& text, bool enabled, bool ticked, const juce::Image& image,
                      const juce::Drawable* drawable, int itemHeight);

    void getIdealSize(int& idealWidth, int& idealHeight) override;
    void paint(juce::Graphics& g) override;

    const juce::Image& getImage() const noexcept { return image; }

private:
    juce::Image image;
    std::unique_ptr<juce::DrawableImage> imageDrawable;
    const juce::Drawable* drawable;
    bool ticked, enabled;
    int itemHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(IconItemComponent)
};

/** A menu item with a delete button "X": pressing it marks the entry for removal and chooses the
    item, so the menu finishes with the entry's number and the button asks for confirmation. */
class DeletableItemComponent : public juce::PopupMenu::CustomComponent, public juce::Button::Listener
{
public:
    /** standardHeight: the menu's standard item height, from which the ideal size grows. */
    DeletableItemComponent(const juce::String& text, int number, StylableImageButtonComponent& owner, bool ticked,
                           int standardHeight);

    void getIdealSize(int& idealWidth, int& idealHeight) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button*) override;

    juce::TextButton& getDeleteButton() noexcept { return deleteButton; }

private:
    juce::TextButton deleteButton { "X", "delete" };
    juce::String text;
    int number;
    juce::Component::SafePointer<StylableImageButtonComponent> owner;
    bool ticked;
    int standardHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeletableItemComponent)
};
} // namespace ormolay
