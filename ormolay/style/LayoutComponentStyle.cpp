#include "ormolay/style/LayoutComponentStyle.h"

#include "ormolay/layout/DeveloperConsole.h"
#include "platform/os/OsPolicy.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsManager.h"

#include <cstring>

namespace ormolay
{
namespace
{
/** The text itself when it is UTF-8; else its bytes read as a skin file's are when they are not
    UTF-8 (as Windows-1252). JUCE steps through a broken sequence by its first byte's length but
    back over it byte by byte: splitting such a text could end a token before it began, and the
    copy of minus one bytes wrote past its buffer. */
juce::String wellFormedText(const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    const auto size = static_cast<int>(std::strlen(bytes));
    if (juce::CharPointer_UTF8::isValidString(bytes, size))
        return text;
    return juce::String::createStringFromData(bytes, size);
}

const char* const styleShorthands[][5] = {
    { "border", "border-top", "border-bottom", "border-left", "border-right" },
    { "border-radius", "border-radius-top-left", "border-radius-bottom-left", "border-radius-top-right",
      "border-radius-bottom-right" },
    { "padding", "padding-top", "padding-bottom", "padding-left", "padding-right" },
    { "margin", "margin-top", "margin-bottom", "margin-left", "margin-right" },
};
} // namespace

bool LayoutComponentStyle::operator==(const LayoutComponentStyle& other) const
{
    if (classes.size() != other.classes.size())
        return false;
    for (int i = 0; i < classes.size(); ++i)
        if (classes.getReference(i).getText() != other.classes.getReference(i).getText())
            return false;
    bool equal = true;
    visitProperties([&](const char*, auto member) { equal = equal && this->*member == other.*member; });
    return equal;
}

void LayoutComponentStyle::reset(bool clearClasses)
{
    visitProperties([this](const char*, auto member) { (this->*member).setSet(false); });
    if (clearClasses)
        classes.clear();
}

void LayoutComponentStyle::mergeFrom(const LayoutComponentStyle& other, const juce::String& className)
{
    for (const auto& entry : other.classes)
    {
        classes.removeString(entry.getText(), false);
        int at = -1;
        if (className.isNotEmpty())
            for (int i = 0; i < classes.size() && at < 0; ++i)
                if (classes.getReference(i).getText() == className)
                    at = i;
        if (at >= 0)
            classes.insert(at, entry);
        else
            classes.add(entry);
    }
    visitProperties([&](const char* name, auto member) {
        const auto& theirs = other.*member;
        if (!theirs.isSet())
            return;
        if constexpr (std::is_same_v<std::decay_t<decltype(theirs)>, LayoutBool>)
        {
            if (std::strcmp(name, "visible") == 0)
            {
                visible.mergeFrom(other.visible);
                return;
            }
        }
        this->*member = theirs;
    });
}

bool LayoutComponentStyle::setProperty(const juce::String& name, const juce::String& givenValue)
{
    const auto value = wellFormedText(givenValue);
    for (const auto& shorthand : styleShorthands)
    {
        if (name == shorthand[0])
        {
            for (int side = 1; side < 5; ++side)
                setProperty(shorthand[side], value);
            return true;
        }
    }
    if (name == "background-drawable" || name == "background-drawable-active" || name.startsWithChar('_')
        || name.endsWithChar('_'))
        return true;
    bool found = false;
    visitProperties([&](const char* propertyName, auto member) {
        if (!found && name == propertyName)
        {
            this->*member = value;
            found = true;
        }
    });
    if (!found)
        DeveloperConsole::getInstance().log("Unsupported style property: " + name, 3);
    return found;
}

void LayoutComponentStyle::readStyleClass(const juce::XmlElement& element)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        setProperty(element.getAttributeName(i), element.getAttributeValue(i));
}

void LayoutComponentStyle::setClassNames(const juce::String& text, const StyleClassTable& table, bool add)
{
    if (add)
        classes.addTokens(wellFormedText(text), true);
    applyClasses(table);
}

void LayoutComponentStyle::addClassNames(const TemplatedStringArray& names, const StyleClassTable& table, bool add)
{
    if (add)
        classes.addArray(names);
    applyClasses(table);
}

void LayoutComponentStyle::applyClasses(const StyleClassTable& table)
{
    for (int i = 0; i < classes.size(); ++i)
    {
        auto& entry = classes.getReference(i);
        if (entry.isEmpty() || !entry.isResolved())
            continue;
        if (entry.getText().containsChar(':'))
        {
            if (!isConditionTrue(entry.getText().upToFirstOccurrenceOf(":", false, false)))
                continue;
            entry = entry.getText().fromFirstOccurrenceOf(":", false, false);
        }
        const auto name = classes.getReference(i).getText();
        if (const auto* style = table.find(name))
            mergeFrom(*style, name);
        else
            DeveloperConsole::getInstance().log("Using unknown style class: " + name, 3);
    }
}

bool LayoutComponentStyle::isConditionTrue(const juce::String& condition)
{
    if (condition.contains("osx"))
        return platform::getOsPolicy().isOsConditionTrue(condition);
    auto& services = tarvelion_program::getProgramServices();
    if (condition == "plugin-video")
    {
        if (!services.hasFeature("PluginSupport"))
            return false;
        auto* settings = services.getSettings();
        return settings != nullptr && settings->getValue(juce::String("Activate Video")).getBoolValue();
    }
    const bool positive = condition.startsWith("feature=");
    if (positive || condition.startsWith("!feature="))
    {
        const bool on = services.hasFeature(condition.fromFirstOccurrenceOf("feature=", false, true));
        return positive ? on : !on;
    }
    return false;
}

const juce::StringArray& LayoutComponentStyle::getPropertyNames()
{
    static const juce::StringArray names = [] {
        juce::StringArray all;
        visitProperties([&all](const char* name, auto) { all.add(name); });
        return all;
    }();
    return names;
}

const juce::StringArray& LayoutComponentStyle::getShorthandNames()
{
    static const juce::StringArray names { "border", "border-radius", "padding", "margin" };
    return names;
}

const LayoutComponentStyle* StyleClassTable::find(const juce::String& name) const
{
    const auto found = styles.find(name);
    return found == styles.end() ? nullptr : &found->second;
}

void StyleClassTable::set(const juce::String& name, const LayoutComponentStyle& style)
{
    if (styles.find(name) == styles.end())
        names.add(name);
    styles[name] = style;
}

void StyleClassTable::clear()
{
    styles.clear();
    names.clear();
}

void StyleClassTable::readStyleContainer(const juce::XmlElement& container)
{
    for (auto* element : container.getChildIterator())
    {
        LayoutComponentStyle style;
        style.readStyleClass(*element);
        set(element->getTagName(), style);
    }
    // Each inheriting class from its ancestors as they stand now; a chain defined out of order
    // completes with the rebuild after a later container.
    for (const auto& name : names)
    {
        const auto own = styles[name];
        if (!own.inheritFrom.isSet())
            continue;
        LayoutComponentStyle rebuilt;
        rebuilt.setClassNames(own.inheritFrom.getValue(), *this, true);
        rebuilt.mergeFrom(own, {});
        styles[name] = rebuilt;
    }
}

bool isElementEnabled(const juce::XmlElement& element)
{
    if (element.hasAttribute("feature")
        && !LayoutComponentStyle::isConditionTrue("feature=" + element.getStringAttribute("feature")))
        return false;
    if (element.hasAttribute("notFeature")
        && LayoutComponentStyle::isConditionTrue("feature=" + element.getStringAttribute("notFeature")))
        return false;
    return true;
}
} // namespace ormolay
