#include "ormolay/layout/SkinManager.h"

#include "foundation/realtime/SharedInstance.h"
#include "ormolay/layout/SkinSource.h"

namespace ormolay
{
using SkinManagerHolder = realtime::SharedInstance<SkinManager>;

SkinManager& SkinManager::getInstance()
{
    return *SkinManagerHolder::get([] { return new SkinManager(); });
}

SkinManager* SkinManager::getInstanceWithoutCreating() noexcept { return SkinManagerHolder::getWithoutCreating(); }

void SkinManager::deleteInstance() { SkinManagerHolder::end(); }

SkinManager::SkinManager() : LayoutManagerListener(false) {}

SkinManager::~SkinManager()
{
    SkinManagerHolder::forget(this);
    if (auto* layout = LayoutManager::getInstanceWithoutCreating())
        layout->removeListener(this);
    currentSource = nullptr;
    ownedSources.clear();
    defaultSource.reset();
}

void SkinManager::setDefaultSkinSource(std::unique_ptr<SkinSource> source) { defaultSource = std::move(source); }

void SkinManager::selectInitialSkin() { setCurrentSkin(defaultSource.get(), -1); }

bool SkinManager::loadCurrentSkin()
{
    if (currentSource == nullptr)
        return false;
    return LayoutManager::getInstance().loadSkin(currentSource, currentSkinIndex, true, true, true, nullptr) == 0;
}

void SkinManager::setCurrentSkin(SkinSource* source, int skinIndex)
{
    if (source == currentSource && skinIndex == currentSkinIndex)
        return;
    if (source != nullptr && source != defaultSource.get())
    {
        const bool owned = std::any_of(ownedSources.begin(), ownedSources.end(),
                                       [source](const auto& entry) { return entry.get() == source; });
        if (!owned)
            ownedSources.emplace_back(source);
    }
    currentSource = source;
    currentSkinIndex = skinIndex;
    if (currentSource != nullptr)
        currentSource->setCurrentSkin(skinIndex);
}

void SkinManager::releaseCurrentSkin()
{
    currentSource = nullptr;
    currentSkinIndex = -1;
    ownedSources.clear();
}

juce::String SkinManager::getDocument(const juce::String& name) const
{
    if (currentSource == nullptr)
        return {};
    return name.isEmpty() ? currentSource->getApplicationDocument() : currentSource->getDocument(name);
}

juce::Image SkinManager::getImage(const juce::String& path) const
{
    if (currentSource == nullptr || path.isEmpty())
        return {};
    return currentSource->getImage(path, -1);
}

std::unique_ptr<juce::Drawable> SkinManager::getDrawable(const juce::String& path) const
{
    if (currentSource == nullptr || path.isEmpty())
        return nullptr;
    return currentSource->getDrawable(path);
}
} // namespace ormolay
