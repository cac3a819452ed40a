/*
 * Makes the session's video object through a registered factory, and detaches it from its
 * broadcasters before releasing it.
 */
#include "engine/session/Session.h"
#include "settings/TarvelionSettingsProvider.h"

namespace tarvelion_engine
{
namespace
{
Video::Factory& videoFactory()
{
    // Built on first use, so setFactory works even from another file's static initialiser.
    static Video::Factory factory;
    return factory;
}
} // namespace

void Video::setFactory(Factory factory) { videoFactory() = std::move(factory); }

// Calling an empty std::function would throw, hence the test.
Video* Video::create(DeviceMapper& router) { return videoFactory() ? videoFactory()(router) : nullptr; }

void Session::createVideo()
{
    if (!TarvelionSettingsProvider::getProductFeatures().sorrelcast)
        return;
    video = Video::create(router);
    if (video != nullptr)
        addSessionListener(video);
}

void Session::releaseVideo()
{
    if (video == nullptr)
        return;
    removeSessionListener(video);
    for (auto& pad : mainPads)
        pad->removeListener(video);
    for (auto& channel : mixerChannels)
        channel->removeListener(video);
    if (transport != nullptr)
        transport->removeListener(video);
    for (auto& slot : fxSlots)
        slot->removeListener(video);
    if (focusedFx != nullptr)
        focusedFx->removeListener(video);
    // The member is null before release runs, so a nested or repeated releaseVideo returns at its
    // first check.
    auto* going = std::exchange(video, nullptr);
    going->release();
}
} // namespace tarvelion_engine
