#include "plinth/zip/ZipPassword.h"

namespace plinth
{
namespace
{
// The one place of the default value; the settings provider registers it under settingKey.
constexpr const char* defaultPackPassword = "Trv7Pk2Qx9";

struct SourceHolder
{
    juce::CriticalSection lock;
    std::function<juce::String()> source;
};

SourceHolder& holder()
{
    static SourceHolder h;
    return h;
}
} // namespace

juce::String ZipPassword::getDefaultValue() { return defaultPackPassword; }

juce::String ZipPassword::getPackPassword()
{
    std::function<juce::String()> source;
    {
        const juce::ScopedLock sl(holder().lock);
        source = holder().source;
    }
    return source ? source() : getDefaultValue();
}

void ZipPassword::setSource(std::function<juce::String()> source)
{
    const juce::ScopedLock sl(holder().lock);
    holder().source = std::move(source);
}
} // namespace plinth
