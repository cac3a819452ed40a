#include "foundation/slyde/Style.h"

#include "plinth/text/TextMeasurement.h"

#include <atomic>

namespace slyde
{
namespace
{
std::atomic<const Style*> defaultStyle { nullptr };

// The built-in default lives until JUCE shuts down, so that its font (and the typeface the font
// caches) goes before the framework does; a use after that creates it again.
class BuiltInDefaultStyle : public juce::DeletedAtShutdown
{
public:
    BuiltInDefaultStyle() = default;
    ~BuiltInDefaultStyle() override
    {
        const Style* expected = &style;
        defaultStyle.compare_exchange_strong(expected, nullptr);
        clearSingletonInstance();
    }

    Style style;

    JUCE_DECLARE_SINGLETON(BuiltInDefaultStyle, false)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BuiltInDefaultStyle)
};

JUCE_IMPLEMENT_SINGLETON(BuiltInDefaultStyle)

// Installs the built-in style unless another default got there first; answers the default.
const Style& installBuiltIn()
{
    const Style* builtIn = &BuiltInDefaultStyle::getInstance()->style;
    const Style* expected = nullptr;
    if (defaultStyle.compare_exchange_strong(expected, builtIn, std::memory_order_acq_rel))
        return *builtIn;
    return *expected;
}
} // namespace

Style::Style() = default;

bool Style::operator!=(const Style& other) const noexcept
{
    return font != other.font || heightFactors != other.heightFactors || colour != other.colour
           || justification != other.justification || lookAndFeel != other.lookAndFeel || firstFlag != other.firstFlag;
}

juce::LookAndFeel& Style::getLookAndFeel() const
{
    if (lookAndFeel != nullptr)
        return *lookAndFeel;
    return juce::Desktop::getInstance().getDefaultLookAndFeel();
}

void Style::draw(juce::Graphics& g, const juce::String& text, const juce::Rectangle<int>& area) const
{
    g.setFont(font);
    g.setColour(colour);
    g.drawText(text, area, juce::Justification(justification), true);
}

void Style::measure(const juce::String& text, DrawnSize& size) const
{
    int smallest = 0;
    int preferred = 0;
    int largest = 0;
    plinth::measureTextWidths(text, font, smallest, preferred, largest, heightFactors.smallest, heightFactors.largest);
    if (preferred != 0)
        size = DrawnSize(smallest, preferred, largest);
}

const Style& Style::getDefault()
{
    if (const Style* style = defaultStyle.load(std::memory_order_acquire))
        return *style;
    return installBuiltIn();
}

void Style::setDefault(const Style* style) noexcept { defaultStyle.store(style, std::memory_order_release); }
} // namespace slyde
