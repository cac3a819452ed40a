#include "ormolay/components/StylableFileIconComponent.h"

#include "platform/fileicon/FileIcons.h"

namespace ormolay
{
StylableFileIconComponent::StylableFileIconComponent() { setPaintingIsUnclipped(true); }

void StylableFileIconComponent::initialise(const LayoutComponentStyle& style, const juce::String& text,
                                           SkinSource* source, const juce::XmlElement* element)
{
    StylableGenericComponent::initialise(style, text, source, element);
    if (element == nullptr)
        return;
    for (const auto* param : element->getChildWithTagNameIterator("param"))
        if (param->hasAttribute("name") && param->hasAttribute("value")
            && param->getStringAttribute("name") == "filePath")
            setFilePath(param->getStringAttribute("value"));
}

void StylableFileIconComponent::applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow)
{
    StylableGenericComponent::applyStyle(style, source, repaintNow);
    if (filePath.isNotEmpty())
        setFilePath(filePath.getText());
}

void StylableFileIconComponent::resized()
{
    StylableGenericComponent::resized();
    if (filePath.isNotEmpty())
        setFilePath(filePath.getText());
}

float StylableFileIconComponent::getDisplayScale() const
{
    if (!isShowing())
        return 1.0f;
    const auto centre = getTopLevelComponent()->getScreenBounds().getCentre();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(centre);
    return display != nullptr ? static_cast<float>(display->scale) : 1.0f;
}

int StylableFileIconComponent::getIconSize(int width, int height, float scale)
{
    width = width > 0 ? width : 32;
    height = height > 0 ? height : 32;
    return static_cast<int>(scale * static_cast<float>(juce::jmin(width, height)));
}

void StylableFileIconComponent::setFilePath(const juce::String& path)
{
    const float scale = getDisplayScale();
    if (path.isEmpty() || path.contains("{{"))
        icon = juce::Image();
    else
        icon = platform::createFileIcon(path, getIconSize(getWidth(), getHeight(), scale));
    // The same text keeps the source with its placeholders (set ignores it).
    filePath.set(path, false);
    backgroundPainter.setNormalImage(icon);
    backgroundPainter.setImagePlacement(juce::RectanglePlacement::centred);
    requestRepaint();
}

void StylableFileIconComponent::setControlValue(const control::ControlAddress& address,
                                                const control::ControlValue& value)
{
    if (value.isString())
        setFilePath(value.getString());
    else
        StylableGenericComponent::setControlValue(address, value);
}

control::ControlValue StylableFileIconComponent::getControlValue(const control::ControlAddress&) const
{
    return control::ControlValue::string(filePath.getText());
}

bool StylableFileIconComponent::setTemplateArguments(const juce::StringPairArray& arguments)
{
    const bool blockChanged = StylableGenericComponent::setTemplateArguments(arguments);
    const bool pathTemplated = filePath.setTemplateArguments(arguments);
    if (pathTemplated)
        setFilePath(filePath.getText());
    return blockChanged || pathTemplated;
}

bool StylableFileIconComponent::usesTemplateArguments() const
{
    return StylableGenericComponent::usesTemplateArguments() || filePath.hasTemplateArguments();
}

void StylableFileIconComponent::getTemplateArgumentNames(juce::StringArray& names) const
{
    StylableGenericComponent::getTemplateArgumentNames(names);
    names.addArray(filePath.getTemplateArgumentNames());
}
} // namespace ormolay
