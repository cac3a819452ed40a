#pragma once

#include "ormolay/components/StylableGenericComponent.h"

namespace ormolay
{
/** The skin's "fileIcon": a block showing the system's icon of a file as its background, centred
    under its text and border. The path comes from the "filePath" param, from a String value or
    from template arguments; the icon is rendered at the pixels the component needs on its display
    and again when it is resized or restyled. Message thread. */
class StylableFileIconComponent : public StylableGenericComponent
{
public:
    static constexpr const char* typeName = "fileIcon";

    StylableFileIconComponent();

    juce::String getTypeName() const override { return typeName; }
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    void applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow) override;
    /** A String value is the path (none: the empty path); other kinds are the block's. */
    void setControlValue(const control::ControlAddress& address, const control::ControlValue& value) override;
    /** A String value of the path as it reads now. */
    control::ControlValue getControlValue(const control::ControlAddress& address) const override;
    bool setTemplateArguments(const juce::StringPairArray& arguments) override;
    bool usesTemplateArguments() const override;
    void getTemplateArgumentNames(juce::StringArray& names) const override;
    void resized() override;

    /** Renders the path's icon at the component's size (32 pixels for a side that has none) times
        its display's scale; an empty path, or one with a placeholder left, shows no icon. */
    void setFilePath(const juce::String& path);
    const juce::Image& getIcon() const noexcept { return icon; }
    /** The icon's side for a component of that size on a display of that scale: the smaller side
        (32 for one that is not positive) times the scale, truncated. */
    static int getIconSize(int width, int height, float scale);
    const TemplatedString& getFilePath() const noexcept { return filePath; }

private:
    float getDisplayScale() const;

    juce::Image icon;
    TemplatedString filePath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StylableFileIconComponent)
};
} // namespace ormolay
