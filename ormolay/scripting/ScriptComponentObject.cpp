/*
 * Builds the objects and global functions through which scripts read and change layout components.
 * A single table, made on first use, pairs each property name with a reader, a writer and the
 * value to answer once the component is gone; each component object gets one accessor per row.
 * Reads run on the message thread while the script waits for the answer, whereas writes are posted
 * there and the script goes on. A component object holds a weak pointer to one component, but a
 * group object keeps only an id text and looks its components up at each access.
 */
#include "ormolay/scripting/ScriptComponentObject.h"

#include "ormolay/components/LayoutComponent.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/scripting/GuiActionManager.h"

#include <memory>

namespace ormolay
{
namespace componentobject
{
using v8host::ObjectCall;
using v8host::ScriptObject;
using v8host::Value;

// Takes the text member whatever the kind of the value, so the writers for texts and colours need
// no check of their own. The length is passed along, so nothing depends on a terminating zero.
juce::String textOf(const Value& value)
{
    return juce::String::fromUTF8(value.text.data(), static_cast<int>(value.text.size()));
}

Value valueOf(const juce::String& text) { return Value::ofString(text.toStdString()); }

// A value marked as an object does not count as a string even if its kind says so; positions and
// spacings then take the toInt32 path for it.
bool isString(const Value& value) { return value.kind == Value::Kind::string && !value.isObject; }

/** What an object refers to: its component, weakly, and the manager whose message thread serves it.
    Made on the message thread; the reference is only followed there. */
struct Target
{
    // JUCE clears this pointer when the component is deleted, which is how an object that outlives
    // its component notices. It has to be tested inside the message thread call, since a test made
    // earlier could be out of date by then.
    juce::Component::SafePointer<LayoutComponent> component;
    // A plain pointer that each read and write follows without a check, so the manager has to
    // outlive the script objects made for it.
    GuiActionManager* manager = nullptr;
};

using Reader = std::function<Value(LayoutComponent&)>;
using Writer = std::function<void(LayoutComponent&, const Value&, GuiActionManager&)>;

// A position: a text is parsed (an empty one leaves it unset), anything else is whole pixels.
LayoutPosition positionOf(const Value& value)
{
    // The position starts unset and gets its content by assignment, where the type assigned picks
    // the meaning: the string "40" goes through the text assignment, the number 40 through the
    // integer one.
    LayoutPosition position;
    if (isString(value))
        position = textOf(value);
    else
        position = value.toInt32();
    return position;
}

// A limit: undefined removes it, else as a position.
LayoutPosition limitOf(const Value& value)
{
    // Only undefined takes this way out. Any other value, zero included, goes on to positionOf and
    // is set as a limit, so 0 is a real limit and not the absence of one.
    if (value.kind == Value::Kind::undefined && !value.isObject)
        return LayoutPosition();
    return positionOf(value);
}

// Makes the same split between text and number as positionOf, but for the integer type that the
// margin and padding setters take. Undefined has no special meaning here and goes through toInt32.
LayoutInt spacingOf(const Value& value)
{
    LayoutInt spacing;
    if (isString(value))
        spacing = textOf(value);
    else
        spacing = value.toInt32();
    return spacing;
}

LayoutColor colourOf(const Value& value)
{
    // Black is only the starting value; the text of the script's value is then assigned over it. A
    // number is not treated as a packed colour, because its text is used as well.
    LayoutColor colour(juce::Colours::black);
    colour = textOf(value);
    return colour;
}

LayoutString stringOf(const Value& value)
{
    LayoutString text;
    text = textOf(value);
    return text;
}

Value number(int value) { return Value::ofNumber(value); }

// One row of the property table. The reader and writer get a live component and run on the message
// thread; whenGone needs no component, so it can be copied on the calling thread before the
// component has been looked for.
struct Property
{
    std::string name;
    Reader read;
    Writer write;
    Value whenGone; // what reads once the component is deleted
};

// Visibility goes through the layout manager rather than straight to the component. While the
// manager has no layout, the request is dropped silently.
void showOrHide(GuiActionManager& manager, LayoutComponent& component, bool visible, bool animate)
{
    if (auto* layout = manager.getLayoutManager())
        layout->setComponentVisibility(&component, visible, animate);
}

// The new x (or y) relative to the parent for a screen position; false outside a window.
bool parentPositionFor(LayoutComponent& component, int screen, bool horizontal, int& position)
{
    // Both a parent and a window peer are needed: the result is relative to the parent, and
    // without a window there is no screen position to convert from. On false the output argument
    // is left as it was.
    auto* parent = component.getParentComponent();
    if (parent == nullptr || component.getPeer() == nullptr)
        return false;
    // A null source makes JUCE read the point as screen coordinates. Only the requested axis
    // carries a value and only that axis is read back. With the parent's left edge at screen x
    // 200, unscaled, a screen x of 250 gives a local x of 50.
    const auto local =
        parent->getLocalPoint(nullptr, horizontal ? juce::Point<int>(screen, 0) : juce::Point<int>(0, screen));
    position = horizontal ? local.x : local.y;
    return true;
}

// Fills the table with the help of small factories, so that a row only names a style field and a
// setter. The factories return lambdas that capture by value, because those are called long after
// this function has returned. The order of the rows is also the order in which getPropertyNames
// lists them.
std::vector<Property> makeProperties()
{
    // The answers for a deleted component. They match the type of the property, so a script that
    // adds up widths or joins texts still gets a number or a text.
    const Value noNumber = number(0), noFlag = Value::ofBoolean(false), noText = Value::ofString({});
    // Geometry is read from the displayed style, while the limits, margins, paddings and colours
    // below come from the component's own style. A position that was just written therefore need
    // not read back as the same number.
    const auto geometry = [](LayoutPosition LayoutComponentDisplayedStyle::*field) {
        return [field](LayoutComponent& c) { return number((c.getDisplayedStyle().*field).getValue()); };
    };
    const auto styleNumber = [](LayoutPosition LayoutComponentStyle::*field) {
        return [field](LayoutComponent& c) { return number((c.getStyle().*field).getValue()); };
    };
    const auto styleInt = [](LayoutInt LayoutComponentStyle::*field) {
        return [field](LayoutComponent& c) { return number((c.getStyle().*field).getValue()); };
    };
    const auto styleColour = [](LayoutColor LayoutComponentStyle::*field) {
        return [field](LayoutComponent& c) { return valueOf((c.getStyle().*field).toString()); };
    };
    // Both variants of a property share one setter and differ only in the animate flag: writing
    // "x" calls setX with false, writing "animatedX" calls it with true. Their readers are the
    // same.
    const auto place = [](void (LayoutComponent::*setter)(const LayoutPosition&, bool), bool animate) {
        return [setter, animate](LayoutComponent& c, const Value& v, GuiActionManager&) {
            (c.*setter)(positionOf(v), animate);
        };
    };
    // Uses limitOf instead of positionOf, which is what lets a script take a limit away again by
    // assigning undefined.
    const auto limit = [](void (LayoutComponent::*setter)(const LayoutPosition&)) {
        return [setter](LayoutComponent& c, const Value& v, GuiActionManager&) { (c.*setter)(limitOf(v)); };
    };
    const auto spacing = [](void (LayoutComponent::*setter)(const LayoutInt&)) {
        return [setter](LayoutComponent& c, const Value& v, GuiActionManager&) { (c.*setter)(spacingOf(v)); };
    };
    const auto colour = [](void (LayoutComponent::*setter)(const LayoutColor&)) {
        return [setter](LayoutComponent& c, const Value& v, GuiActionManager&) { (c.*setter)(colourOf(v)); };
    };
    // Reads the component's own style, whereas "visible" of a group object asks the displayed
    // style, so the two can give different answers for the same component.
    const auto visibility = [](LayoutComponent& c) { return Value::ofBoolean(c.getStyle().visible.getValue()); };
    // The viewport position is asked for only after hasViewport; a component without one reads 0,
    // the same number as one scrolled to its start.
    const auto viewportX = [](LayoutComponent& c) { return number(c.hasViewport() ? c.getViewportX() : 0); };
    const auto viewportY = [](LayoutComponent& c) { return number(c.hasViewport() ? c.getViewportY() : 0); };
    // The duration in milliseconds is the only difference between the plain and the animated rows:
    // 0 for "viewportX", 300 for "animateViewportX". Writes to a component without a viewport are
    // ignored.
    const auto scroll = [](bool horizontal, int durationMs) {
        return [horizontal, durationMs](LayoutComponent& c, const Value& v, GuiActionManager&) {
            if (!c.hasViewport())
                return;
            if (horizontal)
                c.setViewportX(v.toInt32(), durationMs, {});
            else
                c.setViewportY(v.toInt32(), durationMs, {});
        };
    };
    // The counterpart of reading the screen position: the screen pixel is turned into a position
    // in the parent, then set like an ordinary x or y without animation. Strings are ignored here,
    // since only a pixel number can be converted.
    const auto screenMove = [](bool horizontal) {
        return [horizontal](LayoutComponent& c, const Value& v, GuiActionManager&) {
            int position = 0;
            if (isString(v) || !parentPositionFor(c, v.toInt32(), horizontal, position))
                return;
            LayoutPosition pixels;
            pixels = position;
            if (horizontal)
                c.setX(pixels, false);
            else
                c.setY(pixels, false);
        };
    };

    using C = LayoutComponent;
    using S = LayoutComponentStyle;
    using D = LayoutComponentDisplayedStyle;
    // Flags take the boolean member of the value without looking at its kind. A new row needs
    // nothing else: the accessors and the list of names are both derived from this table.
    return {
        { "text", [](C& c) { return valueOf(c.getText()); },
          [](C& c, const Value& v, GuiActionManager&) { c.setText(textOf(v)); }, noText },
        { "tooltip", [](C& c) { return valueOf(c.getTooltip()); },
          [](C& c, const Value& v, GuiActionManager&) { c.setTooltip(textOf(v)); }, noText },
        { "visible", visibility,
          [](C& c, const Value& v, GuiActionManager& owner) { showOrHide(owner, c, v.boolean, false); }, noFlag },
        { "animateVisible", visibility,
          [](C& c, const Value& v, GuiActionManager& owner) { showOrHide(owner, c, v.boolean, true); }, noFlag },
        { "enabled", [](C& c) { return Value::ofBoolean(c.isEnabled()); },
          [](C& c, const Value& v, GuiActionManager&) { c.setEnabled(v.boolean); }, noFlag },
        { "isOnDesktop", styleInt(&S::isOnDesktop),
          [](C& c, const Value& v, GuiActionManager&) { c.setOnDesktop(v.toInt32(), false); }, noNumber },
        { "desktopFlags", styleInt(&S::desktopFlags),
          [](C& c, const Value& v, GuiActionManager&) {
              LayoutInt flags;
              flags = v.toInt32();
              c.setDesktopFlags(flags);
          },
          noNumber },
        { "active",
          [](C& c) {
              // "active" and "value" look at the same component value, each accepting only its own
              // type. If it holds the integer 5, "value" reads 5 and "active" reads false; if it
              // holds logic true, "active" reads true and "value" reads 0.
              const auto value = c.getComponentValue(control::ControlAddress());
              return Value::ofBoolean(value.isLogic() && value.getLogic());
          },
          [](C& c, const Value& v, GuiActionManager&) {
              c.setComponentValue(control::ControlAddress(), control::ControlValue::logic(v.boolean));
          },
          noFlag },
        { "value",
          [](C& c) {
              const auto value = c.getComponentValue(control::ControlAddress());
              return number(value.isInteger() ? value.getInteger() : 0);
          },
          [](C& c, const Value& v, GuiActionManager&) {
              // Stores an integer even if the component held a logic value before, so the write
              // also decides which of the two properties can read the result.
              c.setComponentValue(control::ControlAddress(), control::ControlValue::integer(v.toInt32()));
          },
          noNumber },
        { "x", geometry(&D::x), place(&C::setX, false), noNumber },
        { "animatedX", geometry(&D::x), place(&C::setX, true), noNumber },
        { "minX", styleNumber(&S::minX), limit(&C::setMinX), noNumber },
        { "maxX", styleNumber(&S::maxX), limit(&C::setMaxX), noNumber },
        { "xRelativeToScreen", [](C& c) { return number(c.getScreenX()); }, screenMove(true), noNumber },
        { "y", geometry(&D::y), place(&C::setY, false), noNumber },
        { "animatedY", geometry(&D::y), place(&C::setY, true), noNumber },
        { "minY", styleNumber(&S::minY), limit(&C::setMinY), noNumber },
        { "maxY", styleNumber(&S::maxY), limit(&C::setMaxY), noNumber },
        { "yRelativeToScreen", [](C& c) { return number(c.getScreenY()); }, screenMove(false), noNumber },
        { "width", geometry(&D::width), place(&C::setWidth, false), noNumber },
        { "animatedWidth", geometry(&D::width), place(&C::setWidth, true), noNumber },
        { "minWidth", styleNumber(&S::minWidth), limit(&C::setMinWidth), noNumber },
        { "maxWidth", styleNumber(&S::maxWidth), limit(&C::setMaxWidth), noNumber },
        { "height", geometry(&D::height), place(&C::setHeight, false), noNumber },
        { "animatedHeight", geometry(&D::height), place(&C::setHeight, true), noNumber },
        { "minHeight", styleNumber(&S::minHeight), limit(&C::setMinHeight), noNumber },
        { "maxHeight", styleNumber(&S::maxHeight), limit(&C::setMaxHeight), noNumber },
        { "marginTop", styleInt(&S::marginTop), spacing(&C::setMarginTop), noNumber },
        { "marginBottom", styleInt(&S::marginBottom), spacing(&C::setMarginBottom), noNumber },
        { "marginLeft", styleInt(&S::marginLeft), spacing(&C::setMarginLeft), noNumber },
        { "marginRight", styleInt(&S::marginRight), spacing(&C::setMarginRight), noNumber },
        { "viewportX", viewportX, scroll(true, 0), noNumber },
        { "animateViewportX", viewportX, scroll(true, 300), noNumber },
        { "viewportY", viewportY, scroll(false, 0), noNumber },
        { "animateViewportY", viewportY, scroll(false, 300), noNumber },
        { "paddingTop", styleInt(&S::paddingTop), spacing(&C::setPaddingTop), noNumber },
        { "paddingBottom", styleInt(&S::paddingBottom), spacing(&C::setPaddingBottom), noNumber },
        { "paddingLeft", styleInt(&S::paddingLeft), spacing(&C::setPaddingLeft), noNumber },
        { "paddingRight", styleInt(&S::paddingRight), spacing(&C::setPaddingRight), noNumber },
        { "borderColor", styleColour(&S::borderColor), colour(&C::setBorderColor), noText },
        { "borderColorOver", styleColour(&S::borderColorOver), colour(&C::setBorderColorOver), noText },
        { "backgroundColor", styleColour(&S::backgroundColor), colour(&C::setBackgroundColor), noText },
        { "backgroundColorActive", styleColour(&S::backgroundColorActive), colour(&C::setBackgroundColorActive),
          noText },
        { "backgroundOverlayColor", styleColour(&S::backgroundOverlayColor), colour(&C::setBackgroundOverlayColor),
          noText },
        { "backgroundOverlayColorActive", styleColour(&S::backgroundOverlayColorActive),
          colour(&C::setBackgroundOverlayColorActive), noText },
        { "backgroundImage", [](C& c) { return valueOf(c.getStyle().backgroundImage.getValue()); },
          [](C& c, const Value& v, GuiActionManager&) { c.setBackgroundImage(stringOf(v)); }, noText },
        { "dropHighlightClass", [](C&) { return Value::ofString({}); },
          [](C& c, const Value& v, GuiActionManager& owner) {
              // The class is handed to the layout manager together with the component, and the
              // reader of this row does not ask for it back. Without a layout the write has no
              // effect.
              if (auto* layout = owner.getLayoutManager())
                  layout->setDropHighlightClass(c, textOf(v));
          },
          noText },
    };
}

// Made once and shared by every object.
const std::vector<Property>& getProperties()
{
    // The accessors keep pointers to the elements of this vector, so it must never be changed or
    // moved once built. C++ initialises a local static once even if several threads arrive
    // together.
    static const std::vector<Property> properties = makeProperties();
    return properties;
}

// For the message thread only, as it walks the registry. Registered entries that are not layout
// components are skipped. The pointers returned are plain, so a caller that may cause deletions
// while using them has to wrap them first, as the group's writer does.
std::vector<LayoutComponent*> componentsUnder(GuiActionManager& manager, const juce::String& ids)
{
    std::vector<LayoutComponent*> found;
    if (auto* layout = manager.getLayoutManager())
        for (auto* registered : layout->getRegistry().getComponentsById(ids))
            if (auto* component = dynamic_cast<LayoutComponent*>(registered))
                found.push_back(component);
    return found;
}
} // namespace componentobject

using namespace componentobject;

v8host::Value ScriptComponentObject::makeObject(GuiActionManager& manager, LayoutComponent& component)
{
    // Shared by both accessors of every row, by the object's slot and by each posted write, so the
    // target lives until the last of them is gone.
    auto target = std::make_shared<Target>();
    target->component = &component;
    target->manager = &manager;
    auto object = std::make_shared<ScriptObject>();
    object->slots.push_back(target);
    for (const auto& property : getProperties())
    {
        // Points into the static table, which is why the lambdas can keep it after the loop has
        // ended.
        const auto* described = &property;
        object->accessors.push_back({ property.name,
                                      [target, described](const ObjectCall&) {
                                          // Starting with the answer for a deleted component means
                                          // the lambda only has to act when the component is still
                                          // there. It writes to this local by reference, so
                                          // callOnMessageThread must not return while the lambda
                                          // could still run.
                                          auto result = described->whenGone;
                                          target->manager->callOnMessageThread([&] {
                                              if (auto* holder = target->component.getComponent())
                                                  result = described->read(*holder);
                                          });
                                          return result;
                                      },
                                      // A write answers nothing: it is posted, and a later question
                                      // (a read included) sees it done.
                                      [target, described](const ObjectCall&, const Value& value) {
                                          // Captures copies, not references, because the accessor
                                          // has returned by the time this runs. The component may
                                          // be deleted between the write and its turn, hence the
                                          // check inside the posted function.
                                          target->manager->postToMessageThread([target, described, value] {
                                              if (auto* holder = target->component.getComponent())
                                                  described->write(*holder, value, *target->manager);
                                          });
                                      } });
    }
    return Value::ofObject(std::move(object));
}

// Does not touch the layout, which is why any thread may call it and why ids that match nothing
// still give a group.
v8host::Value ScriptComponentObject::makeGroup(GuiActionManager& manager, const juce::String& ids)
{
    auto* const owner = &manager;
    auto object = std::make_shared<ScriptObject>();
    object->slots.push_back(nullptr); // nothing of its own: the components are looked up on each access
    object->properties.emplace_back("ids", valueOf(ids));
    // Reads the ids from the object itself at each access instead of capturing the text given at
    // creation. If the property cannot be read, the group's "visible" answers false and a write to
    // it does nothing.
    const auto idsOf = [](const ObjectCall& call, juce::String& text) {
        Value value;
        if (!call.getProperty("ids", value))
            return false;
        text = textOf(value);
        return true;
    };
    object->accessors.push_back({ "visible",
                                  // True when there are components under the id and every one is shown.
                                  [owner, idsOf](const ObjectCall& call) {
                                      bool visible = false;
                                      juce::String text;
                                      if (idsOf(call, text))
                                          owner->callOnMessageThread([&] {
                                              const auto components = componentsUnder(*owner, text);
                                              // Starting from "not empty" keeps an empty match
                                              // from counting as visible. With three components of
                                              // which one is hidden the result is false; with no
                                              // component at all it is false too.
                                              visible = !components.empty();
                                              for (auto* component : components)
                                                  visible =
                                                      visible && component->getDisplayedStyle().visible.getValue();
                                          });
                                      return Value::ofBoolean(visible);
                                  },
                                  [owner, idsOf](const ObjectCall& call, const Value& value) {
                                      juce::String text;
                                      if (!idsOf(call, text))
                                          return;
                                      // The ids are fixed when the script writes, but the
                                      // components are looked up when the posted function runs, so
                                      // components registered in between are included.
                                      owner->postToMessageThread([owner, text, visible = value.boolean] {
                                          // Showing or hiding one component can lead to the
                                          // deletion of another in the list. Weak pointers are
                                          // therefore taken for all of them first and each is
                                          // checked just before its turn.
                                          std::vector<juce::Component::SafePointer<LayoutComponent>> components;
                                          for (auto* component : componentsUnder(*owner, text))
                                              components.emplace_back(component);
                                          for (auto& component : components)
                                              if (auto* holder = component.getComponent())
                                                  showOrHide(*owner, *holder, visible, false);
                                      });
                                  } });
    return Value::ofObject(std::move(object));
}

v8host::GlobalFunction ScriptComponentObject::makeGetComponent(GuiActionManager& manager)
{
    auto* const owner = &manager;
    return { "getComponent", [owner](const std::vector<Value>& arguments) {
                // The engine's text of a missing argument, as of undefined.
                const auto id = arguments.empty() ? juce::String("undefined") : textOf(arguments[0]);
                // Answers with a default value at once, sparing the wait for the message thread.
                if (id.isEmpty())
                    return Value();
                // Stays a default value if there is no layout, nothing is registered under the id,
                // or what is registered is not a layout component.
                Value result;
                owner->callOnMessageThread([&] {
                    // The object is made inside the call because the lookup and makeObject both
                    // belong to the message thread, and the component found cannot be deleted by
                    // that thread in between. Each call makes a new object, so two calls with one
                    // id give two objects for the same component.
                    if (auto* layout = owner->getLayoutManager())
                        if (auto* found =
                                dynamic_cast<LayoutComponent*>(layout->getRegistry().getComponentById(id, false)))
                            result = makeObject(*owner, *found);
                });
                return result;
            } };
}

v8host::GlobalFunction ScriptComponentObject::makeGetComponents(GuiActionManager& manager)
{
    // Captured as a plain pointer, so the function must not be called after the manager is gone.
    // No message thread call is needed here, as the group does its lookups later.
    auto* const owner = &manager;
    return { "getComponents", [owner](const std::vector<Value>& arguments) {
                return makeGroup(*owner, arguments.empty() ? juce::String("undefined") : textOf(arguments[0]));
            } };
}

std::vector<v8host::GlobalFunction> ScriptComponentObject::makeGlobalFunctions(GuiActionManager& manager)
{
    return { makeGetComponent(manager), makeGetComponents(manager) };
}

const std::vector<std::string>& ScriptComponentObject::getPropertyNames()
{
    // Derived from the property table once and then kept, so the names cannot drift from the
    // accessors that makeObject creates.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const auto& property : getProperties())
            all.push_back(property.name);
        return all;
    }();
    return names;
}
} // namespace ormolay
