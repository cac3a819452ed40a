#include "ormolay/style/LayoutComponentStyle.h"

#include "foundation/core/Utf8.h"

#include "ormolay/layout/DeveloperConsole.h"
#include "platform/os/OsPolicy.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsManager.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ormolay
{
namespace
{
/** A class list being edited, as a linked list with its entries found by text, so that moving a
    style's classes in front of a name costs the classes moved rather than the list's length.
    While a list is walked (applyClasses), the entries in front of the walk's entry are marked
    behind: a move that adds or removes entries there shifts the walk as it shifted the index of
    the array walk it stands for. */
class ClassListEditor
{
public:
    explicit ClassListEditor(const TemplatedStringArray& classes)
    {
        for (const auto& entry : classes)
            add(nodes.end(), entry, false);
    }

    using Position = std::list<std::pair<TemplatedString, bool>>::iterator; // the entry, behind

    Position begin() { return nodes.begin(); }
    Position end() { return nodes.end(); }
    /** The entry at index in the list's order. */
    Position at(int index) { return std::next(nodes.begin(), index); }

    /** Gives the entry another text; entries of that text in front of the walk stay in front of it. */
    void setText(Position position, const juce::String& text)
    {
        forget(position);
        position->first = text;
        auto& sameText = byText[position->first.getText()];
        const auto after =
            std::partition_point(sameText.begin(), sameText.end(), [](Position other) { return other->second; });
        sameText.insert(after, position);
    }

    /** Each of the classes in turn: every entry of its text removed, then the class put in front of
        the first entry named className (at the end when there is none, or className is empty). */
    void moveInFront(const TemplatedStringArray& classes, const juce::String& className)
    {
        for (const auto& entry : classes)
        {
            if (const auto found = byText.find(entry.getText()); found != byText.end())
            {
                for (const auto position : found->second)
                {
                    if (position->second)
                        --behindChange;
                    nodes.erase(position);
                }
                byText.erase(found);
            }
            auto anchor = nodes.end();
            if (className.isNotEmpty())
                if (const auto found = byText.find(className); found != byText.end())
                    anchor = found->second.front();
            const bool behind = anchor != nodes.end() && anchor->second;
            if (behind)
                ++behindChange;
            add(anchor, entry, behind);
        }
    }

    /** moveInFront for the walk's entry, then the entry the walk goes on with: the one whose index
        is one more than the walked entry's was. */
    Position moveInFrontAndStep(Position walked, const TemplatedStringArray& classes, const juce::String& className)
    {
        walked->second = true;
        // A mark after the walked entry: what a move put in front of it counts against the index.
        const auto mark = nodes.insert(std::next(walked), { TemplatedString(), false });
        behindChange = 0;
        moveInFront(classes, className);
        auto next = mark;
        if (behindChange > 0)
        {
            for (int step = 0; step < behindChange; ++step)
                (--next)->second = false;
        }
        else
        {
            ++next;
            for (int step = 0; step < -behindChange && next != nodes.end(); ++step)
                (next++)->second = true;
        }
        nodes.erase(mark);
        return next;
    }

    void writeTo(TemplatedStringArray& classes) const
    {
        classes.clearQuick();
        classes.ensureStorageAllocated(static_cast<int>(nodes.size()));
        for (const auto& node : nodes)
            classes.add(node.first);
    }

private:
    void add(Position before, const TemplatedString& entry, bool behind)
    {
        const auto position = nodes.insert(before, { entry, behind });
        byText[entry.getText()].push_back(position);
    }

    void forget(Position position)
    {
        const auto found = byText.find(position->first.getText());
        auto& sameText = found->second;
        sameText.erase(std::find(sameText.begin(), sameText.end(), position));
        if (sameText.empty())
            byText.erase(found);
    }

    std::list<std::pair<TemplatedString, bool>> nodes;
    // Each text's entries in the list's order.
    std::unordered_map<juce::String, std::vector<Position>> byText;
    int behindChange = 0;
};

/** The text itself when it is UTF-8; else its bytes read as a skin file's are when they are not
    UTF-8 (as Windows-1252). JUCE steps through a broken sequence by its first byte's length but
    back over it byte by byte: splitting such a text could end a token before it began, and the
    copy of minus one bytes wrote past its buffer. */
juce::String wellFormedText(const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    const auto size = static_cast<int>(std::strlen(bytes));
    if (core::isWellFormedUtf8(bytes, static_cast<size_t>(size)))
        return text;
    auto decoded = juce::String::createStringFromData(bytes, size);
    if (core::isWellFormedUtf8(decoded.toRawUTF8(), std::strlen(decoded.toRawUTF8())))
        return decoded;
    // An overlong form passes the framework's check and stays as it was: byte by byte instead.
    juce::String latin;
    for (int i = 0; i < size; ++i)
        latin += static_cast<juce::juce_wchar>(static_cast<unsigned char>(bytes[i]));
    return latin;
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
    if (!other.classes.isEmpty())
    {
        const auto moved = other.classes; // the other style may be this one
        ClassListEditor editor(classes);
        editor.moveInFront(moved, className);
        editor.writeTo(classes);
    }
    mergeProperties(other);
}

void LayoutComponentStyle::mergeProperties(const LayoutComponentStyle& other)
{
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
    // The walk runs on the array until a class moves others in front of its name; from there on
    // it runs on an editor of the list, written back at the end.
    std::optional<ClassListEditor> editor;
    ClassListEditor::Position position;
    for (int i = 0; editor ? position != editor->end() : i < classes.size();)
    {
        auto& entry = editor ? position->first : classes.getReference(i);
        bool stepped = false;
        const bool conditional = entry.isNotEmpty() && entry.isResolved() && entry.getText().containsChar(':');
        if (conditional)
            table.noteConditionTested();
        if (entry.isNotEmpty() && entry.isResolved()
            && (!conditional || isConditionTrue(entry.getText().upToFirstOccurrenceOf(":", false, false))))
        {
            if (entry.getText().containsChar(':'))
            {
                const auto unconditional = entry.getText().fromFirstOccurrenceOf(":", false, false);
                if (editor)
                    editor->setText(position, unconditional);
                else
                    entry = unconditional;
            }
            const auto name = entry.getText();
            if (const auto* style = table.find(name))
            {
                mergeProperties(*style);
                if (!style->classes.isEmpty())
                {
                    if (!editor)
                    {
                        editor.emplace(classes);
                        position = editor->at(i);
                        for (auto before = editor->begin(); before != position; ++before)
                            before->second = true;
                    }
                    position = editor->moveInFrontAndStep(position, style->classes, name);
                    stepped = true;
                }
            }
            else
                DeveloperConsole::getInstance().log("Using unknown style class: " + name, 3);
        }
        if (!stepped)
        {
            if (editor)
                (position++)->second = true;
            else
                ++i;
        }
    }
    if (editor)
        editor->writeTo(classes);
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
    if (lookups != nullptr)
    {
        lookups->push_back(name);
        lookupsLeaveTheTable = lookupsLeaveTheTable || found == styles.end();
    }
    return found == styles.end() ? nullptr : &found->second.style;
}

void StyleClassTable::set(const juce::String& name, const LayoutComponentStyle& style)
{
    const auto [entry, added] = styles.try_emplace(name);
    if (added)
        names.add(name);
    entry->second.style = style;
    entry->second.setAt = ++sets;
}

void StyleClassTable::clear()
{
    styles.clear();
    names.clear();
}

void StyleClassTable::readStyleSheet(const juce::XmlElement& container, juce::StringArray& order)
{
    for (const auto* element : container.getChildIterator())
    {
        LayoutComponentStyle style;
        style.readStyleClass(*element);
        const auto name = element->getTagName();
        order.add(name);
        set(name, style);
    }
    rebuildInheritingClasses(order);
}

bool StyleClassTable::isRebuilt(const Entry& entry) const
{
    if (entry.rebuildAlways || entry.rebuiltAt == 0 || entry.setAt != entry.rebuiltAt)
        return false;
    for (const auto& name : entry.lookedUp)
    {
        const auto found = styles.find(name);
        if (found == styles.end() || found->second.setAt > entry.rebuiltAt)
            return false;
    }
    return true;
}

void StyleClassTable::rebuildInheritingClasses(const juce::StringArray& order)
{
    for (const auto& name : order)
    {
        const auto found = styles.find(name);
        if (found == styles.end() || !found->second.style.inheritFrom.isSet())
            continue;
        auto& entry = found->second; // finds alone run meanwhile: the entry stays where it is
        if (isRebuilt(entry))
            continue;
        std::vector<juce::String> lookedUp;
        lookups = &lookedUp;
        lookupsLeaveTheTable = false;
        LayoutComponentStyle rebuilt;
        rebuilt.setClassNames(entry.style.inheritFrom.getValue(), *this, true);
        lookups = nullptr;
        rebuilt.mergeProperties(entry.style);
        entry.style = rebuilt;
        entry.setAt = ++sets;
        entry.rebuiltAt = entry.setAt;
        entry.lookedUp = std::move(lookedUp);
        entry.rebuildAlways = lookupsLeaveTheTable;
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
