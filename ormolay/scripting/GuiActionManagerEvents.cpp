/*
 * Turns user actions on a skin's components, and the control calls its scripts make, into queued
 * scripts and control commands. A widget's event is traced to its LayoutComponent holder, whose
 * event bindings go to the script queue through queueText or queueHandler and whose address texts
 * become commands that leave through perform. Script calls that arrive before the alias translator
 * are held in tables and sent on by flushPendingDispatches. The handler tables are shared under
 * handlerLock and read out as copies, so handlers are queued with the lock released.
 */
#include "control/ControlCommand.h"
#include "control/Modifiers.h"
#include "ormolay/components/ComponentAdditionalBehaviour.h"
#include "ormolay/layout/DeveloperConsole.h"
#include "ormolay/scripting/GuiActionManager.h"

namespace ormolay
{
namespace
{
using control::ControlAction;
using control::ControlAddress;
using control::ControlValue;

// The holder of a widget's event: its parent, when that is a layout component.
LayoutComponent* holderOf(juce::Component* widget)
{
    // The cast gives null for a parent of another type and for a missing parent, so callers need a
    // single null check for a null widget, an orphan and a foreign parent.
    return widget != nullptr ? dynamic_cast<LayoutComponent*>(widget->getParentComponent()) : nullptr;
}

/** The holder of an editor: its parent, or its parent's when the editor is a widget's part (the
    skin's edit makes its editor as a child of its own). */
LayoutComponent* holderOfEditor(juce::TextEditor& editor)
{
    // The direct parent is tried first; the behaviour test below is reached only when that parent
    // is no layout component.
    if (auto* holder = holderOf(&editor))
        return holder;
    if (dynamic_cast<ComponentAdditionalBehaviour*>(editor.getParentComponent()) != nullptr)
        return holderOf(editor.getParentComponent());
    return nullptr;
}

// The click and mouse-up bindings come through here because they are TemplatedStrings; the other
// bindings go to the queue functions directly.
juce::String handlerText(const TemplatedString& text) { return text.getText(); }

// The ";"-separated address texts of a list, double quotes grouping.
juce::StringArray addressList(const juce::StringArray& texts)
{
    juce::StringArray list;
    for (const auto& text : texts)
    {
        juce::StringArray parts;
        parts.addTokens(text, ";", "\"");
        for (auto part : parts)
        {
            // The tokens still carry their quotes, and unquoted strips them only at the very ends,
            // so the trim has to come first. The single text a; "b;c" ;; d gives the three entries
            // a, b;c and d.
            part = part.trim().unquoted();
            if (part.isNotEmpty())
                list.add(part);
        }
    }
    return list;
}

// Only an empty argument list with its semicolon counts: "go();" is a call, while "go(1);" and
// "go()" are not.
bool endsAsCall(const juce::String& text) { return text.trimEnd().endsWith("();"); }
} // namespace

// Moves this object's three listener roles from the old centre to the new one. The old centre is
// left while the pointer still names it. Null is accepted and detaches: perform then drops its
// commands and valueTypeOf answers -1.
void GuiActionManager::setControlCenter(control::ControlCenter* centre)
{
    // Setting the same centre again must not repeat the registrations.
    if (centre == controlCenter)
        return;
    if (controlCenter != nullptr)
    {
        controlCenter->removeRegistrationListener(*this);
        controlCenter->removeTakeOverListener(*this);
        controlCenter->removeStateChangeListener(*this);
    }
    controlCenter = centre;
    if (controlCenter != nullptr)
    {
        controlCenter->addStateChangeListener(*this);
        controlCenter->addTakeOverListener(*this);
        // Comes last: should the callback arrive at once, controllablesRegistered posts the
        // current states, and by then this object already listens for states and the pointer is
        // set.
        controlCenter->callWhenRegistered(*this);
    }
}

// --- addresses and commands ----------------------------------------------------------------------

control::ControlAddress GuiActionManager::resolve(const juce::String& text) const
{
    ControlAddress address;
    // The canonical form is tried first, so a text that is a valid address is never looked up as
    // an alias, even if an alias is spelt the same.
    address.fromString(text);
    if (!address.isValid() && aliasTranslator != nullptr)
        aliasTranslator->translate(text, address);
    return address;
}

// Reads the text as an alias only, where resolve also takes canonical addresses. Without a
// translator the address comes back as it was constructed.
control::ControlAddress GuiActionManager::translate(const juce::String& text) const
{
    ControlAddress address;
    if (aliasTranslator != nullptr)
        aliasTranslator->translate(text, address);
    return address;
}

// Answers -1 when there is no centre or the address is invalid. The callers' switches and
// comparisons match no type then, so they send nothing and need no validity check of their own.
int GuiActionManager::valueTypeOf(const control::ControlAddress& address) const
{
    return controlCenter != nullptr && address.isValid() ? controlCenter->getControlValueType(address) : -1;
}

// The single way out for commands in this file. Without a centre the command is dropped, not kept
// for later. The origin lets the script functions mark their commands apart from those of user
// events.
void GuiActionManager::perform(const control::ControlAddress& address, const control::ControlAction& action,
                               control::CommandOrigin origin)
{
    if (controlCenter == nullptr)
        return;
    control::ControlCommand command(address, action);
    command.origin = origin;
    controlCenter->performCommand(command, control::Modifiers());
}

void GuiActionManager::queueText(const juce::String& text, const juce::String& name)
{
    if (text.trim().isEmpty())
        return;
    // The script's result lands in this local string and is not read: an event has no use for an
    // answer.
    juce::String ignored;
    runScript(text, ignored, name, 0, false);
}

void GuiActionManager::queueHandler(const juce::String& handler, const juce::Array<juce::var>& arguments,
                                    const juce::String& name)
{
    // A binding that is empty or only blanks means that the skin has no handler, so nothing is
    // queued.
    if (handler.trim().isNotEmpty())
        runHandler(handler, arguments, name, false);
}

// A text that already calls ("...();") runs as it stands; a handler name gets the text as its argument.
void GuiActionManager::queueSubmitLike(const juce::String& handler, const juce::String& text, const juce::String& name)
{
    // An empty handler does not count as a call, so it goes on to queueHandler, which drops it.
    if (endsAsCall(handler))
        queueText(handler, name);
    else
        queueHandler(handler, { text }, name);
}

// --- keys and component geometry -----------------------------------------------------------------

bool GuiActionManager::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // The matching handlers are copied under the lock and queued after it is released, so a
    // registration made meanwhile cannot disturb the loop. One key may have several handlers, and
    // all of them are queued.
    juce::StringArray handlers;
    {
        const juce::ScopedLock guard(handlerLock);
        const auto range = keyPressHandlers.equal_range(key);
        for (auto entry = range.first; entry != range.second; ++entry)
            handlers.add(entry->second);
    }
    for (const auto& handler : handlers)
        queueHandler(handler, { key.getTextDescription() }, "keyPressed");
    // False tells JUCE that the key was not consumed, so it still reaches the other listeners and
    // components even when a handler was queued for it.
    return false;
}

bool GuiActionManager::keyStateChanged(bool isKeyDown, juce::Component*) { return isKeyDown; }

void GuiActionManager::componentMovedOrResized(juce::Component& component, bool, bool wasResized)
{
    // A mere move queues nothing; the binding is for size changes.
    if (auto* holder = dynamic_cast<LayoutComponent*>(&component); holder != nullptr && wasResized)
        queueText(holder->getEventBindings().onResized, "componentMovedOrResized");
}

void GuiActionManager::componentVisibilityChanged(juce::Component& component)
{
    if (auto* holder = dynamic_cast<LayoutComponent*>(&component))
        queueText(holder->getEventBindings().onVisibilityChanged, "componentVisibilityChanged");
}

// --- buttons -------------------------------------------------------------------------------------

void GuiActionManager::buttonClicked(juce::Button* button)
{
    auto* holder = holderOf(button);
    if (holder == nullptr)
        return;
    // The click script is queued before the address is looked at, so a holder with no address, or
    // with one that does not resolve, still gets its script.
    queueText(handlerText(holder->getEventBindings().onClick), "clicked");
    const auto text = holder->addresses.click;
    if (text.isEmpty())
        return;
    const auto address = resolve(text);
    if (!address.isValid())
    {
        DeveloperConsole::getInstance().log("buttonClicked, invalid address=" + text, 3);
        return;
    }
    // An application address is triggered without asking the centre for its type, so it does not
    // depend on the switch below.
    if (address.getSpace() == ControlAddress::applicationSpace)
    {
        perform(address, ControlAction::triggerAction);
        return;
    }
    // This may be null. Trigger and logic controls need no value and work with any button; the
    // other types take their value from the image button and send nothing without one.
    auto* image = dynamic_cast<StylableImageButtonComponent*>(button);
    switch (valueTypeOf(address))
    {
        case ControlValue::triggerType: perform(address, ControlAction::triggerAction); break;
        case ControlValue::logicType: perform(address, ControlAction::toggleLogicAction); break;
        case ControlValue::integerType:
            if (image == nullptr)
                break;
            // A button with a delta steps the control from where it stands; one without a delta
            // sets an absolute value. The normal and real cases below follow the same pattern.
            if (const auto* delta = image->getControlValueDelta())
                perform(address, ControlAction(ControlAction::addIntegerKind, *delta));
            else
            {
                // The button's value for this address is used when it is an integer; otherwise the
                // index of the first selected state stands in for it.
                const auto value = image->getControlValue(address);
                perform(address,
                        ControlAction(ControlAction::setIntegerKind,
                                      ControlValue::integer(value.isInteger() ? value.getInteger()
                                                                              : image->getFirstSelectedIndex())));
            }
            break;
        case ControlValue::normalType:
            if (image == nullptr)
                break;
            if (const auto* delta = image->getNormalControlValueDelta())
            {
                // The delta may be stored as a normal or as a real value. The action carries only
                // a size from 0 to 1, so the sign picks the action: -0.25 becomes a subtraction of
                // 0.25, and a real 3.0 becomes an addition limited to 1.0.
                const auto d = delta->isNormal() ? delta->getNormal() : delta->getReal();
                const auto size = juce::jlimit(0.0, 1.0, std::abs(d));
                perform(address, ControlAction(d > 0 ? ControlAction::addNormalKind : ControlAction::subNormalKind,
                                               ControlValue::normal(size)));
            }
            else
                perform(address, ControlAction(ControlAction::setNormalKind, image->getControlValue(address)));
            break;
        case ControlValue::realType:
            if (image == nullptr)
                break;
            if (const auto* delta = image->getRealControlValueDelta())
                perform(address, ControlAction(ControlAction::addRealKind, *delta));
            else
                perform(address, ControlAction(ControlAction::setRealKind, image->getControlValue(address)));
            break;
        case ControlValue::stringType:
            // Strings have no delta, and a value of another type is not converted: nothing is sent
            // then.
            if (image != nullptr)
                if (const auto value = image->getControlValue(address); value.isString())
                    perform(address, ControlAction(ControlAction::setStringKind, value));
            break;
        default: break;
    }
}

// Sends a zero-based index in the form the control takes. Index 2 sets an integer control to 2 and
// a logic control to true; index 0 gives 0 and false. Other types, and the -1 of an unknown
// address, are ignored.
void GuiActionManager::sendSelectedIndex(int index, const control::ControlAddress& address)
{
    switch (valueTypeOf(address))
    {
        case ControlValue::logicType:
            perform(address, ControlAction(ControlAction::setLogicKind, ControlValue::logic(index > 0)));
            break;
        case ControlValue::integerType:
            perform(address, ControlAction(ControlAction::setIntegerKind, ControlValue::integer(index)));
            break;
        default: break;
    }
}

void GuiActionManager::buttonValueChanged(StylableImageButtonComponent* button)
{
    auto* holder = holderOf(button);
    if (holder == nullptr)
        return;
    const int selected = button->getFirstSelectedIndex();
    // Both bindings get the same index, onValueChanged first, since choosing a state on a button
    // is a change and a submission at once.
    queueHandler(holder->getEventBindings().onValueChanged, { selected }, "buttonValueChanged");
    queueHandler(holder->getEventBindings().onSubmit, { selected }, "buttonValueChanged");
    if (aliasTranslator == nullptr)
        return;
    // State 0 sends nothing through the click address, and the later states are counted from 0:
    // selected 1 sends 0, which a logic control reads as false, and selected 3 sends 2, which it
    // reads as true.
    if (holder->addresses.click.isNotEmpty() && selected != 0)
        sendSelectedIndex(selected - 1, resolve(holder->addresses.click));
    for (const auto& text : addressList(holder->addresses.valueChanged))
    {
        const auto address = resolve(text);
        // Here the button supplies a value for each listed address, so one change can send
        // different integers to different controls. An address for which it has no integer value
        // is passed over.
        if (const auto value = button->getControlValue(address); value.isInteger())
            sendSelectedIndex(value.getInteger(), address);
    }
}

// --- sliders and text editors --------------------------------------------------------------------

void GuiActionManager::sliderValueChanged(juce::Slider* slider) { handleSliderValue(slider, true, true); }

// Shared by user moves, which ask for both script and commands, and by applyState, which turns
// sendControl off so that a value coming from a control is not sent back to it. The slider must
// also be a ComponentAdditionalBehaviour, as the values are read through that type.
void GuiActionManager::handleSliderValue(juce::Slider* slider, bool runScriptToo, bool sendControl)
{
    auto* behaviour = dynamic_cast<ComponentAdditionalBehaviour*>(slider);
    auto* holder = holderOf(slider);
    if (behaviour == nullptr || holder == nullptr)
        return;
    if (sendControl && aliasTranslator != nullptr)
        for (const auto& text : addressList(holder->addresses.valueChanged))
            if (const auto address = resolve(text); address.isValid())
                perform(address, ControlAction(ControlAction::setNormalKind, behaviour->getControlValue(address)));
    // The script's value is read with an empty address, so it is tied to none of the listed
    // controls. The holder's id follows as the second argument, which lets one handler serve
    // several sliders.
    if (runScriptToo)
        queueHandler(holder->getEventBindings().onValueChanged,
                     { behaviour->getControlValue(ControlAddress()).getNormal(), holder->getId() },
                     "sliderValueChanged");
}

// Sends the holder's value to each listed address whose control is real or string. Other types are
// skipped, and so is an address that does not resolve, because its type is -1.
void GuiActionManager::sendEditorText(LayoutComponent& holder)
{
    for (const auto& text : addressList(holder.addresses.valueChanged))
    {
        const auto address = resolve(text);
        const auto value = holder.getComponentValue(address);
        const auto type = valueTypeOf(address);
        if (type == ControlValue::realType)
            perform(address, ControlAction(ControlAction::setRealKind, value));
        else if (type == ControlValue::stringType)
            perform(address, ControlAction(ControlAction::setStringKind, value));
    }
}

void GuiActionManager::textEditorTextChanged(juce::TextEditor& editor)
{
    auto* holder = holderOfEditor(editor);
    if (holder == nullptr)
        return;
    // The script gets the editor's own text, while the controls get what the holder reports as its
    // component value for their address.
    queueHandler(holder->getEventBindings().onValueChanged, { editor.getText() }, "textEditorTextChanged");
    sendEditorText(*holder);
}

void GuiActionManager::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    auto* holder = holderOfEditor(editor);
    if (holder == nullptr)
        return;
    // Return counts as a submission: the binding may be a whole call or a handler name, and the
    // controls are sent the value again after it.
    queueSubmitLike(holder->getEventBindings().onSubmit, editor.getText(), "textEditorReturnKeyPressed");
    if (aliasTranslator != nullptr)
        sendEditorText(*holder);
}

void GuiActionManager::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    // Escape queues only the script; no control command is sent, in contrast to the return key.
    if (auto* holder = holderOfEditor(editor))
        queueSubmitLike(holder->getEventBindings().onEscape, editor.getText(), "textEditorEscapeKeyPressed");
}

// --- the holders' mouse events -------------------------------------------------------------------

void GuiActionManager::performMouseOutput(const juce::String& addressText, bool down)
{
    if (addressText.isEmpty())
        return;
    ControlAddress address;
    // The text is read as a canonical address, with no alias lookup. If it cannot be read, the
    // type is -1 and nothing is sent.
    address.fromString(addressText);
    const auto type = valueTypeOf(address);
    // A logic control takes the state of the button, whereas a trigger control fires once for the
    // event, whichever direction it was.
    if (type == ControlValue::logicType)
        perform(address, ControlAction(ControlAction::setLogicKind, ControlValue::logic(down)));
    else if (type == ControlValue::triggerType)
        perform(address, ControlAction::triggerAction);
}

// The four button functions keep one order: the holder's script is queued, then the output for
// that event is sent, with true for down and false for up. When the down and up addresses name the
// same logic control, it is on for as long as the button is held.
void GuiActionManager::leftButtonDown(LayoutComponent* holder)
{
    if (holder == nullptr)
        return;
    queueText(holder->getEventBindings().onLeftMouseDown, "LMouseDown");
    performMouseOutput(holder->addresses.leftDown, true);
}

void GuiActionManager::leftButtonUp(LayoutComponent* holder)
{
    if (holder == nullptr)
        return;
    queueText(handlerText(holder->getEventBindings().onLeftMouseUp), "LMouseUp");
    performMouseOutput(holder->addresses.leftUp, false);
}

void GuiActionManager::rightButtonDown(LayoutComponent* holder)
{
    if (holder == nullptr)
        return;
    queueText(holder->getEventBindings().onRightMouseDown, "RMouseDown");
    performMouseOutput(holder->addresses.rightDown, true);
}

void GuiActionManager::rightButtonUp(LayoutComponent* holder)
{
    if (holder == nullptr)
        return;
    queueText(handlerText(holder->getEventBindings().onRightMouseUp), "RMouseUp");
    performMouseOutput(holder->addresses.rightUp, false);
}

namespace
{
// Reads canonical text only. The hover, drag and double-click outputs use it, while click and
// value-changed addresses go through resolve and may be aliases.
ControlAddress parsed(const juce::String& text)
{
    ControlAddress address;
    address.fromString(text);
    return address;
}
} // namespace

// A hover output switches its control on while the mouse is over the holder; item-drag outputs
// switch it on, on the way in and on the way out alike.
void GuiActionManager::mouseEntered(LayoutComponent* holder)
{
    if (holder == nullptr)
        return;
    queueText(holder->getEventBindings().onMouseEnter, "MouseEnter");
    // The set-logic action goes out without asking for the control's type, where
    // performMouseOutput looks it up first.
    if (const auto& text = holder->getEventBindings().mouseEnterAddressOut; text.isNotEmpty())
        perform(parsed(text), ControlAction(ControlAction::setLogicKind, ControlValue::logic(true)));
}

void GuiActionManager::mouseExited(LayoutComponent* holder)
{
    if (holder == nullptr)
        return;
    queueText(holder->getEventBindings().onMouseExit, "MouseExit");
    if (const auto& text = holder->getEventBindings().mouseExitAddressOut; text.isNotEmpty())
        perform(parsed(text), ControlAction(ControlAction::setLogicKind, ControlValue::logic(false)));
}

void GuiActionManager::mouseDoubleClicked(LayoutComponent* holder)
{
    if (holder == nullptr)
        return;
    queueText(holder->getEventBindings().onDblClick, "MouseDoubleClick");
    if (holder->addresses.doubleClick.isEmpty())
        return;
    const auto address = parsed(holder->addresses.doubleClick);
    // A double click does not toggle: a logic control is switched on each time, and an integer
    // control is reset instead of being given a value.
    switch (valueTypeOf(address))
    {
        case ControlValue::logicType:
            perform(address, ControlAction(ControlAction::setLogicKind, ControlValue::logic(true)));
            break;
        case ControlValue::triggerType: perform(address, ControlAction::triggerAction); break;
        case ControlValue::integerType: perform(address, ControlAction::resetAction); break;
        default: break;
    }
}

void GuiActionManager::mouseDragged(LayoutComponent* holder)
{
    // The position is divided by the width and height below, so an empty holder has to be turned
    // away first.
    if (holder == nullptr || holder->getWidth() <= 0 || holder->getHeight() <= 0)
        return;
    const auto mouse = holder->getMouseXYRelative().toDouble();
    // Positions become fractions of the holder, with y turned over so that it grows upwards. In a
    // holder of 200 by 100, a mouse at (50, 25) gives x = 0.25 and y = 0.75.
    const double x = mouse.x / holder->getWidth();
    const double y = 1.0 - mouse.y / holder->getHeight();
    // The script gets the raw fractions, which fall below 0 or rise above 1 once the drag leaves
    // the holder; only the control values are limited.
    queueHandler(holder->getEventBindings().onMouseDrag, { x, y }, "MouseDrag");
    juce::StringArray texts;
    texts.addTokens(holder->addresses.drag, ";", "\"");
    // Empty entries must go before the loop, because the position in the list decides the axis:
    // ";a" leaves a as the first entry, so it receives x.
    texts.removeEmptyStrings();
    // The first address gets x, and any later one gets y.
    for (int index = 0; index < texts.size(); ++index)
        perform(parsed(texts[index].trim()),
                ControlAction(ControlAction::setNormalKind,
                              ControlValue::normal(juce::jlimit(0.0, 1.0, index == 0 ? x : y))));
}

void GuiActionManager::itemDragEntered(LayoutComponent* holder)
{
    if (holder == nullptr)
        return;
    queueText(holder->getEventBindings().onItemDragEnter, "ItemDragEnter");
    if (const auto& text = holder->getEventBindings().itemDragEnterAddressOut; text.isNotEmpty())
        perform(parsed(text), ControlAction(ControlAction::setLogicKind, ControlValue::logic(true)));
}

void GuiActionManager::itemDragExited(LayoutComponent* holder)
{
    if (holder == nullptr)
        return;
    queueText(holder->getEventBindings().onItemDragExit, "ItemDragExit");
    if (const auto& text = holder->getEventBindings().itemDragExitAddressOut; text.isNotEmpty())
        perform(parsed(text), ControlAction(ControlAction::setLogicKind, ControlValue::logic(true)));
}

// --- the scripts' control functions --------------------------------------------------------------

bool GuiActionManager::heldForTranslator(const std::function<void()>& hold)
{
    // Until the translator arrives the scripts' addresses cannot be read: the dispatch waits.
    const juce::ScopedLock guard(handlerLock);
    // The test and the insertion share the lock that flushPendingDispatches takes for its swap, so
    // an entry cannot slip into a table while it is being emptied.
    if (aliasTranslator != nullptr)
        return false;
    hold();
    return true;
}

// Pattern of the dispatch functions: without a translator the call is stored with its address text
// and repeated later, otherwise the alias is translated and the command is sent marked as a
// script's. The tables are multimaps, so two calls for one address are both kept, in the order in
// which they came.
void GuiActionManager::dispatchLogicControl(const juce::String& address, bool value)
{
    if (heldForTranslator([&] { pendingLogicDispatches.emplace(address, value); }))
        return;
    perform(translate(address), ControlAction(ControlAction::setLogicKind, ControlValue::logic(value)),
            control::CommandOrigin::script);
}

void GuiActionManager::dispatchStringControl(const juce::String& address, const juce::String& value)
{
    if (heldForTranslator([&] { pendingStringDispatches.emplace(address, value); }))
        return;
    perform(translate(address), ControlAction(ControlAction::setStringKind, ControlValue::string(value)),
            control::CommandOrigin::script);
}

void GuiActionManager::dispatchIntegerControl(const juce::String& address, int value)
{
    if (heldForTranslator([&] { pendingIntegerDispatches.emplace(address, value); }))
        return;
    perform(translate(address), ControlAction(ControlAction::setIntegerKind, ControlValue::integer(value)),
            control::CommandOrigin::script);
}

void GuiActionManager::dispatchRealControl(const juce::String& address, double value)
{
    if (heldForTranslator([&] { pendingRealDispatches.emplace(address, value); }))
        return;
    perform(translate(address), ControlAction(ControlAction::setRealKind, ControlValue::real(value)),
            control::CommandOrigin::script);
}

void GuiActionManager::dispatchTriggerControl(const juce::String& address)
{
    // The table needs some value; only the address is read back when it is flushed.
    if (heldForTranslator([&] { pendingTriggerDispatches.emplace(address, true); }))
        return;
    perform(translate(address), ControlAction::triggerAction, control::CommandOrigin::script);
}

void GuiActionManager::dispatchNormalControl(const juce::String& address, double value)
{
    if (heldForTranslator([&] { pendingNormalDispatches.emplace(address, value); }))
        return;
    // A held value is stored as given and limited when it is sent, so 1.5 reaches the control as
    // 1.0 on either path.
    perform(translate(address),
            ControlAction(ControlAction::setNormalKind, ControlValue::normal(juce::jlimit(0.0, 1.0, value))),
            control::CommandOrigin::script);
}

void GuiActionManager::dispatchAppControl(const juce::String& address)
{
    if (heldForTranslator([&] { pendingAppDispatches.add(address); }))
        return;
    auto target = translate(address);
    ControlAddress canonical;
    // A canonical address takes precedence over the alias translation; the alias result is used
    // only when the text cannot be read as an address.
    if (canonical.fromString(address))
        target = canonical;
    perform(target, ControlAction::triggerAction, control::CommandOrigin::script);
}

void GuiActionManager::toggleLogicControl(const juce::String& address)
{
    // A toggle is not held like the dispatches above: without a translator it is dropped.
    if (aliasTranslator != nullptr)
        perform(translate(address), ControlAction::toggleLogicAction, control::CommandOrigin::script);
}

void GuiActionManager::flushPendingDispatches()
{
    // The tables are moved into locals so that the dispatch functions, which take the lock and may
    // store entries again if there is still no translator, do not touch what is being looped over.
    std::multimap<juce::String, bool> logic, trigger;
    std::multimap<juce::String, juce::String> strings;
    std::multimap<juce::String, int> integers;
    std::multimap<juce::String, double> reals, normals;
    juce::StringArray apps;
    {
        const juce::ScopedLock guard(handlerLock);
        logic.swap(pendingLogicDispatches);
        strings.swap(pendingStringDispatches);
        integers.swap(pendingIntegerDispatches);
        reals.swap(pendingRealDispatches);
        trigger.swap(pendingTriggerDispatches);
        normals.swap(pendingNormalDispatches);
        apps.swapWith(pendingAppDispatches);
    }
    // Calls are sent table by table, not in the order the scripts made them across types. Within a
    // multimap they follow the address text, and calls for one address keep their order, so its
    // last value is sent last. Application calls keep their original order.
    for (const auto& [address, value] : logic)
        dispatchLogicControl(address, value);
    for (const auto& [address, value] : strings)
        dispatchStringControl(address, value);
    for (const auto& [address, value] : integers)
        dispatchIntegerControl(address, value);
    for (const auto& [address, value] : reals)
        dispatchRealControl(address, value);
    for (const auto& entry : trigger)
        dispatchTriggerControl(entry.first);
    for (const auto& [address, value] : normals)
        dispatchNormalControl(address, value);
    for (const auto& address : apps)
        dispatchAppControl(address);
}

namespace
{
// Without a centre or a valid address the value stays as constructed, and the state getters below
// read their answer from that.
ControlValue valueAt(control::ControlCenter* centre, const ControlAddress& address)
{
    ControlValue value;
    if (centre != nullptr && address.isValid())
        centre->getControlValue(address, value);
    return value;
}
} // namespace

double GuiActionManager::getNormalControlState(const juce::String& address)
{
    // Before the translator arrives a script reads 0.0 here; the other getters likewise give
    // false, an empty string or 0. A query is answered at once, not held as a dispatch is.
    return aliasTranslator != nullptr ? valueAt(controlCenter, translate(address)).getNormal() : 0.0;
}

bool GuiActionManager::getLogicControlState(const juce::String& address)
{
    return aliasTranslator != nullptr && valueAt(controlCenter, translate(address)).getLogic();
}

juce::String GuiActionManager::getStringControlState(const juce::String& address)
{
    if (aliasTranslator == nullptr)
        return {};
    const auto value = valueAt(controlCenter, translate(address));
    // A control of another type gives an empty string; its value is not turned into text.
    return value.isString() ? value.getString() : juce::String();
}

int GuiActionManager::getIntegerControlState(const juce::String& address)
{
    return aliasTranslator != nullptr ? valueAt(controlCenter, translate(address)).getInteger() : 0;
}

// --- handler registrations -----------------------------------------------------------------------

void GuiActionManager::registerKeyPressHandler(const juce::String& keyText, const juce::String& handler)
{
    const auto key = juce::KeyPress::createFromDescription(keyText);
    // A key code of 0 means that the description named no key; storing it would leave an entry
    // that fits no real key.
    if (key.getKeyCode() == 0)
        return;
    const juce::ScopedLock guard(handlerLock);
    // Duplicates are kept: a handler registered twice for a key is queued twice.
    keyPressHandlers.emplace(key, handler);
}

void GuiActionManager::unregisterKeyPressHandler(const juce::String& keyText, const juce::String& handler)
{
    const auto key = juce::KeyPress::createFromDescription(keyText);
    if (key.getKeyCode() == 0)
        return;
    const juce::ScopedLock guard(handlerLock);
    // The whole table is walked and every entry with this key and handler goes, so one call undoes
    // repeated registrations. erase returns the following entry, which keeps the loop valid.
    for (auto entry = keyPressHandlers.begin(); entry != keyPressHandlers.end();)
        entry = entry->first == key && entry->second == handler ? keyPressHandlers.erase(entry) : std::next(entry);
}

namespace
{
// Removes every entry of the key that has this handler and leaves the key's other handlers alone.
// The caller must hold handlerLock. Erasing from a multimap invalidates only the erased entry, so
// the end of the range stays usable.
void eraseEqual(std::multimap<juce::String, juce::String>& table, const juce::String& key, const juce::String& handler)
{
    const auto range = table.equal_range(key);
    for (auto entry = range.first; entry != range.second;)
        entry = entry->second == handler ? table.erase(entry) : std::next(entry);
}
} // namespace

void GuiActionManager::registerSettingHandler(const juce::String& key, const juce::String& handler)
{
    const juce::ScopedLock guard(handlerLock);
    settingHandlers.emplace(key, handler);
}

void GuiActionManager::unregisterSettingHandler(const juce::String& key, const juce::String& handler)
{
    const juce::ScopedLock guard(handlerLock);
    eraseEqual(settingHandlers, key, handler);
}

void GuiActionManager::registerDatasourceSelectionHandler(const juce::String& uri, const juce::String& handler)
{
    {
        const juce::ScopedLock guard(handlerLock);
        // The handler is stored before the source is followed, so the first selection change
        // reported already finds it.
        selectionHandlers.emplace(uri, handler);
    }
    // The registry belongs to the message thread: the source is followed from there.
    postToMessageThread([this, uri] { watchSelection(uri); });
}

void GuiActionManager::unregisterDatasourceSelectionHandler(const juce::String& uri, const juce::String& handler)
{
    const juce::ScopedLock guard(handlerLock);
    // Only the handler goes; the watcher of the URI stays, and a later selection change simply
    // finds no handler to queue.
    eraseEqual(selectionHandlers, uri, handler);
}

void GuiActionManager::registerCommandHandler(const juce::String& address, const juce::String& handler)
{
    const juce::ScopedLock guard(handlerLock);
    // An alias can be translated only with a translator, and while the centre is still registering
    // its controls the result may not be final. Until then the handler waits under its address
    // text for resolvePendingCommandHandlers.
    if (aliasTranslator == nullptr || (controlCenter != nullptr && controlCenter->isRegistering()))
        pendingCommandHandlers.emplace(address, handler);
    else
    {
        commandHandlers.emplace(translate(address), handler);
        // Tells handlersFor that its per-address lists are out of date; any change to
        // commandHandlers has to move this on.
        ++commandHandlersVersion;
    }
}

void GuiActionManager::unregisterCommandHandler(const juce::String& address, const juce::String& handler)
{
    const juce::ScopedLock guard(handlerLock);
    const auto target = translate(address);
    // Addresses are compared by the table's own order: neither being less than the other means
    // equal. All entries with this address and handler are removed.
    for (auto entry = commandHandlers.begin(); entry != commandHandlers.end();)
        entry = !(entry->first < target) && !(target < entry->first) && entry->second == handler
                    ? commandHandlers.erase(entry)
                    : std::next(entry);
    ++commandHandlersVersion;
}

void GuiActionManager::resolvePendingCommandHandlers()
{
    // The states are gathered under the lock and posted after its release, because posting can
    // lead back into functions that use the handler tables.
    std::vector<control::ControlState> states;
    {
        const juce::ScopedLock guard(handlerLock);
        if (aliasTranslator == nullptr)
            return;
        for (auto entry = pendingCommandHandlers.begin(); entry != pendingCommandHandlers.end();)
        {
            const auto address = translate(entry->first);
            // An address that is still unknown keeps its place in the table and is tried again at
            // the next call.
            if (!address.isValid())
            {
                ++entry;
                continue;
            }
            commandHandlers.emplace(address, entry->second);
            ++commandHandlersVersion;
            // A handler that had to wait may have missed the control's changes, so the present
            // value is posted as a state. Two waiting handlers of one address post it twice.
            if (ControlValue value; controlCenter != nullptr && controlCenter->getControlValue(address, value))
                states.emplace_back(address, value);
            entry = pendingCommandHandlers.erase(entry);
        }
    }
    if (controlCenter != nullptr)
        for (const auto& state : states)
            controlCenter->postState(state);
}

// Returns a copy made under the lock, so the caller can queue the handlers without holding it.
juce::StringArray GuiActionManager::getCommandHandlers(const control::ControlAddress& address) const
{
    juce::StringArray handlers;
    const juce::ScopedLock guard(handlerLock);
    const auto range = commandHandlers.equal_range(address);
    for (auto entry = range.first; entry != range.second; ++entry)
        handlers.add(entry->second);
    return handlers;
}

juce::StringArray GuiActionManager::getSettingHandlers(const juce::String& key) const
{
    juce::StringArray handlers;
    const juce::ScopedLock guard(handlerLock);
    const auto range = settingHandlers.equal_range(key);
    for (auto entry = range.first; entry != range.second; ++entry)
        handlers.add(entry->second);
    return handlers;
}
} // namespace ormolay
