#include "sharing/ServiceRecords.h"

#include "sharing/AccentLookAndFeel.h"
#include "sharing/Service.h"

namespace remote_media
{
ServiceInfos::ServiceInfos(const juce::String& serviceName, juce::Colour accent, juce::Colour second)
    : name(serviceName), accentLookAndFeel(accent == second ? std::make_unique<AccentLookAndFeel>(accent)
                                                            : std::make_unique<AccentLookAndFeel>(accent, second)),
      strongAccentLookAndFeel(std::make_unique<StrongAccentLookAndFeel>(accent, second)), accentColour(accent),
      secondColour(second)
{
}

ServiceInfos::~ServiceInfos() = default;

const UploadResult UploadResult::failedResult(false);

RemoteItem::RemoteItem() = default;
RemoteItem::RemoteItem(const RemoteItem& other) = default;
RemoteItem& RemoteItem::operator=(const RemoteItem& other) = default;
RemoteItem::~RemoteItem() = default;
} // namespace remote_media
