#include "control/KeyboardEvent.h"
#include "platform/windows/KeyRepeat.h"

#include <cstdint>

namespace control
{
int KeyboardEvent::getId() const
{
    const auto flags = static_cast<uint32_t>(keyPress.getModifiers().getRawFlags());
    // The X server reports a letter key as its lower-case character, while a key's text description
    // reads back upper case: a letter counts in either case alike.
    int code = keyPress.getKeyCode();
    if (code >= 'a' && code <= 'z')
        code += 'A' - 'a';
    return static_cast<int>((flags << 24) + static_cast<uint32_t>(code));
}

juce::String KeyboardEvent::toDisplayString(bool localise) const
{
    const juce::String description = keyPress.getTextDescription();
    if (!localise || description.indexOfChar('+') <= 0)
        return description;

    // The modifier names before each "+" are translated; the key's own name stays as it is. A "+"
    // with nothing but white space before it is the "+" key itself, not a separator.
    juce::String result, rest = description;
    bool first = true;
    for (int plus = rest.indexOfChar('+'); plus > 0; plus = rest.indexOfChar('+'))
    {
        const juce::String modifier = rest.substring(0, plus).trim();
        if (modifier.isEmpty())
            break;
        result << (first ? "" : "+ ") << juce::translate(modifier) << " ";
        first = false;
        rest = rest.substring(plus + 1);
    }
    return result + "+ " + rest.trimStart();
}

std::unique_ptr<juce::XmlElement> KeyboardEvent::toXml() const
{
    auto element = std::make_unique<juce::XmlElement>("keyboard");
    element->setAttribute("keys", keyPress.getTextDescription());
    return element;
}

bool KeyboardEvent::fromXml(const juce::XmlElement& element)
{
    if (!element.hasTagName("keyboard"))
        return false;
    const juce::String keys = element.getStringAttribute("keys");
    if (keys.isEmpty())
        return false;
    keyPress = juce::KeyPress::createFromDescription(keys);
    return keyPress.getKeyCode() != 0;
}

void KeyboardEventPin::setEvent(const KeyboardEvent& newEvent)
{
    setEventSilently(newEvent);
    traverse();
}

bool KeyboardEventPin::isCompatibleWith(const mapping::ChipPin* other) const
{
    return dynamic_cast<const KeyboardEventPin*>(other) != nullptr;
}

bool KeyboardEventPin::copyFrom(const mapping::ChipPin* other)
{
    const auto* source = dynamic_cast<const KeyboardEventPin*>(other);
    if (source == nullptr)
        return false;
    setEvent(source->event);
    return true;
}

bool KeyboardEventPin::setValueFromString(const juce::String& text, bool shouldTraverse)
{
    event.setKeyPress(juce::KeyPress::createFromDescription(text));
    event.setKeyState(KeyboardEvent::KeyState::unknown);
    if (shouldTraverse)
        traverse();
    return event.getKeyPress().getKeyCode() != 0;
}

bool KeyboardEventPin::getValueAsString(juce::String& text) const
{
    text = event.getKeyPress().getTextDescription();
    return true;
}

KeyboardEventPool::KeyboardEventPool() : output(mapping::addOutput<KeyboardEventPin>(*this, "output"))
{
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

KeyboardEventPool::~KeyboardEventPool() { juce::Desktop::getInstance().removeFocusChangeListener(this); }

namespace
{
KeyboardEvent makeKeyEvent(const juce::KeyPress& key, KeyboardEvent::KeyState state)
{
    KeyboardEvent event(key);
    event.setKeyState(state);
    return event;
}
} // namespace

bool KeyboardEventPool::keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent)
{
    if (originatingComponent != nullptr)
        window = originatingComponent->getTopLevelComponent();
    if (!held.emplace(key.getKeyCode(), key).second)
        return true; // a system repeat, or the same key again with other modifiers
    // From here on, a held key's repeats come as presses alone, which the set of held keys passes
    // over: the releases the server sends between them by default read as real ones whenever the
    // repeated press is late. Asked on each connection to the server once, before the key repeats.
    platform::sendKeyRepeatsAsPresses();
    output->setEvent(makeKeyEvent(key, KeyboardEvent::KeyState::down));
    return true;
}

bool KeyboardEventPool::keyStateChanged(bool, juce::Component*)
{
    for (auto entry = held.begin(); entry != held.end(); ++entry)
    {
        if (juce::KeyPress::isKeyCurrentlyDown(entry->first))
            continue;
        const auto release = makeKeyEvent(entry->second, KeyboardEvent::KeyState::up);
        held.erase(entry);
        output->setEvent(release);
        return true;
    }
    return false;
}

void KeyboardEventPool::releaseAllKeys()
{
    // Taken out first: a mapping run by a release may press or release keys itself.
    auto released = std::move(held);
    held.clear();
    for (const auto& entry : released)
        output->setEvent(makeKeyEvent(entry.second, KeyboardEvent::KeyState::up));
}

void KeyboardEventPool::globalFocusChanged(juce::Component* focusedComponent)
{
    if (held.empty())
        return;
    auto* keyWindow = window.getComponent();
    const bool stillInWindow = keyWindow != nullptr && focusedComponent != nullptr
                               && (focusedComponent == keyWindow || keyWindow->isParentOf(focusedComponent));
    if (!stillInWindow)
        releaseAllKeys();
}

KeyboardEventSource::KeyboardEventSource()
    : input(mapping::addInput<KeyboardEventPin>(*this, "input")),
      prototype(mapping::addInput<KeyboardEventPin>(*this, "prototype")),
      output(mapping::addOutput<mapping::LogicPin>(*this, "output"))
{
}

void KeyboardEventSource::inputChanged(mapping::ChipPin*) { output->setValue(input->getEvent().isDown()); }
} // namespace control
