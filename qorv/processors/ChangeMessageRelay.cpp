#include "qorv/processors/ChangeMessageRelay.h"

namespace qorv
{
// sendChangeMessage only posts; the listeners run later, outside the relay's delivery.
ChangeMessageRelay::Client::Client(juce::ChangeBroadcaster& target) : relay([&target] { target.sendChangeMessage(); })
{
}
} // namespace qorv
