#pragma once

#include "foundation/core/RefCounted.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/style/SharedDrawables.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace ormolay
{
class InternalSettings;
class SkinSource;

/** The process-wide keeper of skin sources: the built-in one the program hands over at start-up
    and the current one, the source the layout manager loaded last, through which everything that
    reads skin files reaches the skin. The layout manager registers it as its listener and hands it
    the internal settings store. Message thread, but for getInstance. */
class SkinManager : public juce::ChangeListener, public LayoutManagerListener
{
public:
    static SkinManager& getInstance();
    static SkinManager* getInstanceWithoutCreating() noexcept;
    static void deleteInstance();
    ~SkinManager() override;

    void setInternalSettings(InternalSettings* store) noexcept { internalSettings = store; }
    InternalSettings* getInternalSettings() const noexcept { return internalSettings; }
    /** Takes the built-in source over. */
    void setDefaultSkinSource(std::unique_ptr<SkinSource> source);
    SkinSource* getDefaultSkinSource() const noexcept { return defaultSource.get(); }
    /** The built-in source with its default skin becomes current. */
    void selectInitialSkin();
    /** The layout manager loads the current source and skin index; false without a source or when
        the load fails. A skin other than the built-in one that fails to load gives way to the
        built-in source's default skin (false all the same). */
    bool loadCurrentSkin();

    /** source becomes current with that skin index (owned from now on unless it is the built-in
        source). A source it replaces is kept until the skin is released, as the components of the
        skin shown until the new one is built still read from it. */
    void setCurrentSkin(SkinSource* source, int skinIndex);
    void setCurrentSkinIndex(int index) noexcept { currentSkinIndex = index; }
    int getCurrentSkinIndex() const noexcept { return currentSkinIndex; }
    /** The current source; null before the first skin and after a release. */
    SkinSource* getSkinSource() const noexcept { return currentSource; }
    /** Deletes the current source unless it is the built-in one; no current source, index -1. */
    void releaseCurrentSkin();

    /** The document's text (the application document for an empty name); empty without a source. */
    juce::String getDocument(const juce::String& name) const;
    /** Null image without a source or for an empty path. */
    juce::Image getImage(const juce::String& path) const;
    std::unique_ptr<juce::Drawable> getDrawable(const juce::String& path) const;

    // Icons of the look-and-feel catalogue, drawn from the current skin.
    /** The icon's drawable, cached for the current skin (the cache keeps it); null when the skin
        has none. Any thread. */
    RefCountedDrawable* getCachedIcon(const juce::String& name);
    /** The same drawable, new and the caller's, without the cache. */
    std::unique_ptr<juce::Drawable> getIconDrawable(const juce::String& name) const;
    /** The newest cached drawable under the hash of its name (juce::String::hashCode64). */
    RefCountedDrawable* findCachedDrawable(juce::int64 hash) const;
    /** Adds an entry unless the drawable or its drawing is missing. */
    void addCachedDrawable(RefCountedDrawable* drawable, juce::int64 hash);

    /** A new folder source on the path (the built-in source for an empty path) becomes current. */
    void setSkin(const juce::String& path, int skinIndex);

    /** Stores the current skin's keyword and script parameters under its identifier. */
    void saveSkinParameters();
    /** Merges the stored parameters over the current skin's (declared defaults stay for names
        saved before they were declared) and runs the script parameters. */
    void restoreSkinParameters();
    /** Runs each script parameter's function with its value (a script value, never source). */
    void layoutInitializationComplete(const LayoutManager*) override;

    // The skin list: the built-in package's skins, then the user skins.
    int getNumSkins() const;
    /** "Invalid Skin" for a position without a skin. */
    juce::String getSkinName(int position) const;
    /** Of a temporary folder source on the path, or of the built-in skin for an empty path. */
    juce::String getSkinName(const juce::String& path, int skinIndex) const;
    juce::String getSkinDescription(int position) const;
    juce::Image getSkinPreview(int position) const;
    bool isUserSkin(int position) const;
    /** True; a path listed already is not added twice. */
    bool addUserSkin(const juce::String& path);
    bool removeUserSkin(int position);
    /** Exports the current skin into the folder and lists the folder; false when nothing was
        exported (no current skin, or a package without files such as the compiled-in one). */
    bool saveCurrentSkinAsUserSkin(const juce::File& folder);
    /** Loads the skin at the position; the load's result. A user skin that fails to load gives way
        to the built-in source's default skin. */
    bool selectSkin(int position);
    int getCurrentSkinListIndex() const;
    juce::String getCurrentSkinPath() const;
    bool isCurrentSkinBuiltIn() const;
    bool isUsingCustomSkin() const { return currentSource != nullptr && currentSource != defaultSource.get(); }

    /** One row per visible parameter of the current skin (colour, check box or button), in one
        open section "Properties"; false when there is no current skin. */
    bool addParameterEditors(juce::PropertyPanel& panel);
    /** One button per button preset, in one open section "Presets"; false without a current skin. */
    bool addPresetEditors(juce::PropertyPanel& panel);
    /** An edited row: the parameter changes and the skin is built again with it (a script check
        box runs its function instead). */
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    /** The element name a text gives in the saved parameter document: letters, digits, "_", "-"
        and "." stay, anything else (and a leading digit, "-" or ".") becomes "_". */
    static juce::String toXmlName(const juce::String& text);

private:
    int getNumBuiltInSkins() const;
    juce::StringArray getUserSkinList() const;
    void runScriptParameter(const juce::String& name, const juce::String& value);
    void clearDrawableCache();
    /** After a failed load of a skin other than the built-in one: the built-in default skin. */
    void loadDefaultSkinInstead();
    SkinManager();

    InternalSettings* internalSettings = nullptr;
    std::unique_ptr<SkinSource> defaultSource;
    SkinSource* currentSource = nullptr;
    int currentSkinIndex = -1;
    juce::CriticalSection cacheLock; // guards the drawable cache
    std::vector<std::pair<core::Ref<RefCountedDrawable>, juce::int64>> drawableCache;
    // Sources this manager owns: the current one (unless built-in) and the ones it replaced.
    std::vector<std::unique_ptr<SkinSource>> ownedSources;

    JUCE_DECLARE_NON_COPYABLE(SkinManager)
};
} // namespace ormolay
