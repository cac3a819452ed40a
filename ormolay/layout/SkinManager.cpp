/*
 * Keeps one current skin source with its index and answers requests for documents, images, icons,
 * parameters and the skin list. A switch goes through setCurrentSkin(): the outgoing skin's
 * parameters are saved, the pointer is swapped, the icon cache is emptied and stored parameters
 * are merged into the incoming skin. Edited rows come back through changeListenerCallback(), which
 * changes the source and then reloads the layout or calls a script function. List positions count
 * the built-in skins first, so a user skin's index is its position minus the built-in count.
 */
#include "ormolay/layout/SkinManager.h"

#include "foundation/core/DocumentReader.h"
#include "foundation/realtime/SharedInstance.h"
#include "ormolay/layout/DeveloperConsole.h"
#include "ormolay/layout/InternalSettings.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/style/LayoutProperties.h"
#include "ormolay/style/LookAndFeelCatalog.h"
#include "ormolay/tools/SkinParameterRows.h"

namespace ormolay
{
using SkinManagerHolder = realtime::SharedInstance<SkinManager>;

SkinManager& SkinManager::getInstance()
{
    // The constructor is private, so the creating lambda has to stand inside a member function.
    return *SkinManagerHolder::get([] { return new SkinManager(); });
}

SkinManager* SkinManager::getInstanceWithoutCreating() noexcept { return SkinManagerHolder::getWithoutCreating(); }

void SkinManager::deleteInstance() { SkinManagerHolder::end(); }

SkinManager::SkinManager() : LayoutManagerListener(false) {}

SkinManager::~SkinManager()
{
    SkinManagerHolder::forget(this);
    // Asks for an existing layout manager only, so that tearing down does not bring a new one into
    // being.
    if (auto* layout = LayoutManager::getInstanceWithoutCreating())
        layout->removeListener(this);
    // The raw pointer may refer to the built-in source or to an owned one, so it is dropped before
    // either is destroyed.
    currentSource = nullptr;
    ownedSources.clear();
    defaultSource.reset();
    clearDrawableCache();
}

// The previous built-in source is destroyed by the assignment while currentSource is left as it
// is, so this belongs before selectInitialSkin().
void SkinManager::setDefaultSkinSource(std::unique_ptr<SkinSource> source) { defaultSource = std::move(source); }

// Marks the skin as current without laying anything out; loadCurrentSkin() does that. On a fresh
// manager without a built-in source the arguments equal the initial null and -1, and
// setCurrentSkin() returns at once.
void SkinManager::selectInitialSkin() { setCurrentSkin(defaultSource.get(), -1); }

bool SkinManager::loadCurrentSkin()
{
    if (currentSource == nullptr)
        return false;
    // loadSkin() reports success as 0. After a failure the result stays false even if the built-in
    // skin then loads, so the caller learns that the requested skin is not the one shown.
    if (LayoutManager::getInstance().loadSkin(currentSource, currentSkinIndex, true, true, true, nullptr) == 0)
        return true;
    loadDefaultSkinInstead();
    return false;
}

void SkinManager::loadDefaultSkinInstead()
{
    // When the source that failed is the built-in one there is nothing left to fall back on, and
    // trying it again would only repeat the failure.
    if (defaultSource == nullptr || currentSource == defaultSource.get())
        return;
    DeveloperConsole::getInstance().log("The skin did not load: the default skin is loaded instead", 4);
    auto& layout = LayoutManager::getInstance();
    layout.unloadSkin(true, true, true, true);
    layout.loadSkin(defaultSource.get(), -1, true, true, true, nullptr);
}

void SkinManager::setCurrentSkin(SkinSource* source, int skinIndex)
{
    // The same source with the same index is left alone: its parameters are not read back from the
    // store and the cached icons stay. A new index on the same source goes through the whole
    // switch.
    if (source == currentSource && skinIndex == currentSkinIndex)
        return;
    // Has to come before the pointer changes, because saving reads the identifier and the
    // parameters from currentSource.
    saveSkinParameters();
    if (source != nullptr && source != defaultSource.get())
    {
        // A source that is owned already can come in again, for instance with another index. A
        // second unique_ptr to it would delete it twice.
        const bool owned = std::any_of(ownedSources.begin(), ownedSources.end(),
                                       [source](const auto& entry) { return entry.get() == source; });
        if (!owned)
            ownedSources.emplace_back(source);
    }
    currentSource = source;
    currentSkinIndex = skinIndex;
    // Cache entries are keyed by the icon name's hash alone, so an entry left over from the old
    // skin would be returned for the new one.
    clearDrawableCache();
    if (currentSource != nullptr)
    {
        // The source learns its index first, since the restore then asks it for its identifier and
        // parameters.
        currentSource->setCurrentSkin(skinIndex);
        restoreSkinParameters();
    }
}

void SkinManager::releaseCurrentSkin()
{
    // Saving needs the current source, so it comes first. Clearing the list then deletes the
    // replaced sources as well, so no component that reads from them may be left by now. The
    // built-in source lives in defaultSource and survives.
    saveSkinParameters();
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

void SkinManager::setSkin(const juce::String& path, int skinIndex)
{
    // A new source object never has the address of the current one, so setting the same path again
    // is still a full switch: parameters are saved from the old object and restored into the new
    // one.
    setCurrentSkin(path.isEmpty() ? defaultSource.get() : new SkinSourceFile(path, skinIndex), skinIndex);
}

// --- icons --------------------------------------------------------------------------------------

void SkinManager::clearDrawableCache()
{
    const juce::ScopedLock guard(cacheLock);
    while (!drawableCache.empty())
        drawableCache.pop_back(); // newest first
}

RefCountedDrawable* SkinManager::findCachedDrawable(juce::int64 hash) const
{
    const juce::ScopedLock guard(cacheLock);
    // Goes from the back because addCachedDrawable() does not look for duplicates; of two entries
    // with one hash the later wins. The lock covers the search only, so whoever keeps the pointer
    // beyond the next clearing of the cache needs a reference of its own.
    for (auto entry = drawableCache.rbegin(); entry != drawableCache.rend(); ++entry)
        if (entry->second == hash)
            return entry->first.get();
    return nullptr;
}

void SkinManager::addCachedDrawable(RefCountedDrawable* drawable, juce::int64 hash)
{
    if (drawable == nullptr || drawable->getDrawable() == nullptr)
        return;
    const juce::ScopedLock guard(cacheLock);
    drawableCache.emplace_back(drawable, hash);
}

std::unique_ptr<juce::Drawable> SkinManager::getIconDrawable(const juce::String& name) const
{
    if (currentSource == nullptr || name.isEmpty())
        return nullptr;
    // The catalogue turns the icon name into a path, and the current source turns that path into a
    // drawing. A name without a path ends here with null.
    const auto path = LookAndFeelCatalog::getInstance().getIcon(name);
    return path.isEmpty() ? nullptr : currentSource->getDrawable(path);
}

RefCountedDrawable* SkinManager::getCachedIcon(const juce::String& name)
{
    // The lock is taken separately for the search and for the insertion, not while the icon is
    // being drawn. Two threads that miss together may thus both add an entry; both entries stay
    // until the cache is cleared.
    const auto hash = name.hashCode64();
    if (auto* cached = findCachedDrawable(hash); cached != nullptr && cached->getDrawable() != nullptr)
        return cached;
    auto drawable = getIconDrawable(name);
    if (drawable == nullptr)
        return nullptr;
    // The wrapper takes over the drawing, and the reference held by the cache entry keeps the
    // returned pointer alive.
    auto* shared = new RefCountedDrawable(drawable.release());
    addCachedDrawable(shared, hash);
    return shared;
}

// --- parameters ---------------------------------------------------------------------------------

juce::String SkinManager::toXmlName(const juce::String& text)
{
    juce::String name;
    for (auto character : text)
    {
        // Letters beyond ASCII count as letters for isLetterOrDigit(), so the limit of 128 is what
        // turns them into "_".
        const bool plain = juce::CharacterFunctions::isLetterOrDigit(character) && character < 128;
        const bool kept = plain || character == '_' || character == '-' || character == '.';
        name += juce::String::charToString(kept ? character : static_cast<juce::juce_wchar>('_'));
    }
    // The first character is replaced, not prefixed: "My Skin/2" gives "My_Skin_2", "2nd" gives
    // "_nd" and an empty text gives "_".
    if (name.isEmpty() || juce::CharacterFunctions::isDigit(name[0]) || name[0] == '-' || name[0] == '.')
        name = "_" + name.substring(1);
    return name;
}

namespace
{
/** A parameter map as the XML text of a property set named elementName (one line). */
juce::String skinParameterMapText(const juce::String& elementName, const juce::StringPairArray& values)
{
    // Keys are matched without regard to case here and in skinParameterMapFrom(), so "Size" and
    // "size" are one parameter and the later value stays.
    juce::PropertySet set(true);
    for (int index = 0; index < values.size(); ++index)
        set.setValue(values.getAllKeys()[index], values.getAllValues()[index]);
    const auto xml = set.createXml(elementName);
    return xml->toString(juce::XmlElement::TextFormat().singleLine());
}

/** The "name"/"val" pairs of a property set's XML, in document order. */
juce::StringPairArray skinParameterMapFrom(const juce::XmlElement* element)
{
    // A null element gives an empty map, which lets restoreSkinParameters() pass on the result of
    // a failed parse without a test of its own.
    juce::StringPairArray values(true);
    if (element != nullptr)
        for (auto* child : element->getChildWithTagNameIterator("VALUE"))
            if (child->hasAttribute("name"))
                values.set(child->getStringAttribute("name"), child->getStringAttribute("val"));
    return values;
}

// A saved parameter's text as the script sees it: true and false as booleans, a plain number as a
// number, anything else as the text itself.
juce::var skinScriptValue(const juce::String& value)
{
    // Examples: "true" gives a boolean, "-1.5" the number -1.5 and "007" the number 7. "1-2"
    // (minus not in front), "1.2.3" (two points), " 5" (blank) and "1e5" (a letter) stay text, as
    // does an empty value.
    if (value == "true" || value == "false")
        return value == "true";
    const auto number = value.trim();
    if (number == value && number.isNotEmpty() && number.containsOnly("0123456789.-")
        && number.lastIndexOfChar('-') <= 0 && number.indexOfChar('.') == number.lastIndexOfChar('.') && number != "-"
        && number != "." && number != "-.")
        return number.getDoubleValue();
    return value;
}

bool isScriptIdentifier(const juce::String& name)
{
    // Accepts a bare ASCII name such as "setMode2" or "$init"; "2x", "a.b" and "f()" are refused,
    // so a parameter name cannot carry an expression to runHandler().
    if (name.isEmpty() || juce::CharacterFunctions::isDigit(name[0]))
        return false;
    for (auto character : name)
        if (!(character < 128
              && (juce::CharacterFunctions::isLetterOrDigit(character) || character == '_' || character == '$')))
            return false;
    return true;
}
} // namespace

void SkinManager::saveSkinParameters()
{
    if (currentSource == nullptr || internalSettings == nullptr)
        return;
    const auto identifier = currentSource->getIdentifier();
    // The element name can be the same for two identifiers ("a b" and "a/b" both give "a_b"), but
    // the store's key below is the unchanged identifier, which keeps their entries apart.
    const auto elementName = toXmlName(identifier);
    const auto parameters = currentSource->getParameters();
    // The saved form is nested: an outer property set with the two entries "keyword" and "script",
    // each holding a whole inner property set as XML text. restoreSkinParameters() therefore
    // parses twice, and both methods must change together.
    juce::PropertySet document(false);
    document.setValue("keyword", skinParameterMapText(elementName, parameters.keywords));
    document.setValue("script", skinParameterMapText(elementName, parameters.scripts));
    const auto xml = document.createXml(elementName);
    internalSettings->setString(identifier, xml->toString());
}

void SkinManager::restoreSkinParameters()
{
    if (currentSource == nullptr || internalSettings == nullptr)
        return;
    // A skin that was never saved has no entry and keeps the parameters it declares.
    const auto stored = internalSettings->getXml(currentSource->getIdentifier());
    if (stored == nullptr)
        return;
    const auto saved = skinParameterMapFrom(stored.get());
    // Merged over what the skin has now (its declared defaults): a parameter declared after the
    // save keeps its default.
    auto parameters = currentSource->getParameters();
    const auto keywordXml = core::readXml(saved["keyword"]);
    // Same names are overwritten and the others stay: a skin with a=1 and b=2 and a saved b=5 ends
    // with a=1 and b=5.
    parameters.keywords.addArray(skinParameterMapFrom(keywordXml.get()));
    const auto scriptXml = core::readXml(saved["script"]);
    const auto scripts = skinParameterMapFrom(scriptXml.get());
    parameters.scripts.addArray(scripts);
    // Runs the stored script values alone, not the merged set. The merged set is a local copy that
    // reaches the source after this loop.
    for (int index = 0; index < scripts.size(); ++index)
        runScriptParameter(scripts.getAllKeys()[index], scripts.getAllValues()[index]);
    currentSource->setParameters(parameters);
}

void SkinManager::runScriptParameter(const juce::String& name, const juce::String& value)
{
    // Names come from skin files and the store, so one that cannot be a function name is logged
    // and skipped, and the remaining parameters still run.
    if (!isScriptIdentifier(name))
    {
        DeveloperConsole::getInstance().log("Skin parameter, not a function name: " + name, 3);
        return;
    }
    auto* layout = LayoutManager::getInstanceWithoutCreating();
    // Without a layout manager or its action manager the call is dropped silently. During a
    // restore that loses nothing for good, as layoutInitializationComplete() runs the script
    // parameters again.
    auto* actions = layout != nullptr ? layout->getGuiActionManager() : nullptr;
    if (actions != nullptr)
        actions->runHandler(name, { skinScriptValue(value) }, "skinParameter", true);
}

void SkinManager::layoutInitializationComplete(const LayoutManager*)
{
    if (currentSource == nullptr)
        return;
    // Takes the source's whole script set, declared defaults included. The loop walks a copy, so a
    // function that changes a script parameter does not disturb it.
    const auto scripts = currentSource->getParameters().scripts;
    for (int index = 0; index < scripts.size(); ++index)
        runScriptParameter(scripts.getAllKeys()[index], scripts.getAllValues()[index]);
}

// --- the editor rows ---------------------------------------------------------------------------

bool SkinManager::addParameterEditors(juce::PropertyPanel& panel)
{
    const auto* info = currentSource != nullptr ? currentSource->getSkinInfo(currentSkinIndex) : nullptr;
    if (info == nullptr)
        return false;
    juce::Array<juce::PropertyComponent*> rows;
    for (const auto& parameter : info->parameters)
    {
        if (!parameter.visible)
            continue;
        // The row opens with the value in force, and with the declared default when the source
        // holds none under that name.
        const auto value = currentSource->hasParameter(parameter.paramName)
                               ? currentSource->getParameterValue(parameter.paramName)
                               : parameter.defaultParamValue;
        const auto& type = parameter.paramEditorType;
        juce::PropertyComponent* row = nullptr;
        juce::ChangeBroadcaster* broadcaster = nullptr;
        if (type.startsWith("colorSwatches:") || type == "color")
        {
            auto* colourRow =
                new ColourPropertyComponent(parameter.displayName, true, value, parameter.defaultParamValue);
            if (type.startsWith("colorSwatches:"))
            {
                colourRow->getEditor().setSwatchesMode(true);
                juce::StringArray tokens;
                // The part after the prefix is a list split at semicolons:
                // "colorSwatches:FF0000;00FF00" gives two swatches. A semicolon inside double
                // quotes does not split, and the quotes are removed before the colour is parsed.
                tokens.addTokens(type.fromLastOccurrenceOf("colorSwatches:", false, false), ";", "\"");
                juce::Array<juce::Colour> swatches;
                for (const auto& token : tokens)
                    swatches.add(LayoutColor::parseColour(token.trim().unquoted()));
                colourRow->getEditor().setSwatchColours(swatches);
            }
            row = colourRow;
            broadcaster = colourRow;
        }
        else if (type == "button")
        {
            auto* buttonRow = new ComponentButtonProperty(parameter.displayName);
            row = buttonRow;
            broadcaster = buttonRow;
        }
        else if (type == "boolean")
        {
            auto* checkRow = new ComponentCheckProperty(parameter.displayName, value == "true");
            row = checkRow;
            broadcaster = checkRow;
        }
        // An editor type not handled above gives no row. Each branch sets row and broadcaster
        // together, so past this test both are there.
        if (row == nullptr)
            continue;
        // The component ID and the "parameterType" property are all that ties a row to its
        // parameter; changeListenerCallback() reads both back.
        row->setComponentID(parameter.paramName);
        row->getProperties().set("parameterType", parameter.kind);
        broadcaster->addChangeListener(this);
        rows.add(row);
    }
    // The panel takes ownership of the rows. Without rows no empty section is added, yet the
    // result is true, as it tells whether there is a skin and not whether rows were made.
    if (!rows.isEmpty())
        panel.addSection("Properties", rows, true);
    return true;
}

bool SkinManager::addPresetEditors(juce::PropertyPanel& panel)
{
    const auto* info = currentSource != nullptr ? currentSource->getSkinInfo(currentSkinIndex) : nullptr;
    if (info == nullptr)
        return false;
    juce::Array<juce::PropertyComponent*> rows;
    for (const auto& preset : info->presets)
    {
        if (preset.paramEditorType != "button")
            continue;
        auto* row = new ComponentButtonProperty(preset.displayName);
        // The ID carries the preset's name. No "parameterType" is set, because the button branch
        // of changeListenerCallback() does not look at it.
        row->setComponentID(preset.presetName);
        row->addChangeListener(this);
        rows.add(row);
    }
    if (!rows.isEmpty())
        panel.addSection("Presets", rows, true);
    return true;
}

void SkinManager::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    // The broadcaster and the component are separate bases of a row, so this cast crosses from one
    // to the other and gives null for a sender that is no component.
    auto* component = dynamic_cast<juce::Component*>(source);
    if (component == nullptr || currentSource == nullptr)
        return;
    const auto name = component->getComponentID();
    const auto kind = component->getProperties()["parameterType"].toString();
    const auto reload = [] {
        if (auto* layout = LayoutManager::getInstanceWithoutCreating())
            layout->reloadSkin(true, true, true, -1, true);
    };
    if (auto* colourRow = dynamic_cast<ColourPropertyComponent*>(component))
    {
        if (kind != "keyword")
            return;
        // The length of the declared default decides the format: more than six characters, as in
        // "FF336699", means that alpha is written too.
        const bool withAlpha = currentSource->getDefaultParameterValue(name).length() > 6;
        const auto argb = colourRow->getColour().getARGB();
        // Padding to eight digits keeps alpha in the first two places. The transparent colour
        // 0x00336699 prints as "336699" and becomes "00336699"; without the padding substring(2)
        // would cut off red instead of alpha. For 0x80336699 the result is "80336699" with alpha
        // and "336699" without.
        const auto digits = juce::String::toHexString(static_cast<juce::int64>(argb)).paddedLeft('0', 8).toUpperCase();
        currentSource->setKeywordParameter(name, withAlpha ? digits : digits.substring(2));
        reload();
    }
    else if (dynamic_cast<ComponentButtonProperty*>(component) != nullptr)
    {
        currentSource->applyPreset(name);
        reload();
    }
    else if (auto* checkRow = dynamic_cast<ComponentCheckProperty*>(component))
    {
        const juce::String state = checkRow->getState() ? "true" : "false";
        // A keyword takes effect through a reload, while a script parameter is stored and its
        // function called on the running layout.
        if (kind == "keyword")
        {
            currentSource->setKeywordParameter(name, state);
            reload();
        }
        else if (kind == "script")
        {
            currentSource->setScriptParameter(name, state);
            runScriptParameter(name, state);
        }
    }
}

// --- the skin list ------------------------------------------------------------------------------

int SkinManager::getNumBuiltInSkins() const { return defaultSource != nullptr ? defaultSource->getNumSkins() : 0; }

juce::StringArray SkinManager::getUserSkinList() const
{
    // A store that is missing or not bound counts as an empty list, so the built-in skins can
    // still be listed.
    return internalSettings != nullptr && internalSettings->isBound() ? internalSettings->getUserSkins()
                                                                      : juce::StringArray();
}

int SkinManager::getNumSkins() const { return getNumBuiltInSkins() + getUserSkinList().size(); }

bool SkinManager::isUserSkin(int position) const
{
    // With 3 built-in and 2 user skins, positions 0 to 2 are built-in, 3 and 4 are user skins 0
    // and 1, and 5 is refused.
    return position >= getNumBuiltInSkins() && position < getNumSkins();
}

juce::String SkinManager::getSkinName(int position) const
{
    const int builtIn = getNumBuiltInSkins();
    if (position >= 0 && position < builtIn)
    {
        const auto* info = defaultSource->getSkinInfo(position);
        return info != nullptr && info->name.isNotEmpty() ? info->name : "Invalid Skin";
    }
    const auto users = getUserSkinList();
    const int user = position - builtIn;
    // A negative position also gets past the built-in branch, so it is tested here before
    // users[user] is read. A listed path stands for one entry, the skin with index 0 in its
    // package.
    return position >= 0 && user < users.size() ? getSkinName(users[user], 0) : "Invalid Skin";
}

juce::String SkinManager::getSkinName(const juce::String& path, int skinIndex) const
{
    if (path.isEmpty())
    {
        const auto* info = defaultSource != nullptr ? defaultSource->getSkinInfo(skinIndex) : nullptr;
        return info != nullptr && info->name.isNotEmpty() ? info->name : "Invalid Skin";
    }
    const SkinSourceFile source(path, skinIndex);
    const auto* info = source.getSkinInfo(skinIndex);
    return info != nullptr && info->name.isNotEmpty() ? info->name : "Invalid Skin";
}

juce::String SkinManager::getSkinDescription(int position) const
{
    const int builtIn = getNumBuiltInSkins();
    if (position >= 0 && position < builtIn)
    {
        const auto* info = defaultSource->getSkinInfo(position);
        return info != nullptr ? info->description : juce::String();
    }
    const auto users = getUserSkinList();
    const int user = position - builtIn;
    if (position < 0 || user >= users.size())
        return "Invalid Skin";
    const SkinSourceFile source(users[user], 0);
    const auto* info = source.getSkinInfo(0);
    // An empty description counts as invalid for a user skin, whereas a built-in skin returns it
    // as it is.
    return info != nullptr && info->description.isNotEmpty() ? info->description : "Invalid Skin";
}

juce::Image SkinManager::getSkinPreview(int position) const
{
    const int builtIn = getNumBuiltInSkins();
    if (position >= 0 && position < builtIn)
    {
        const auto* info = defaultSource->getSkinInfo(position);
        return info != nullptr ? defaultSource->getImage(info->preview, position) : juce::Image();
    }
    const auto users = getUserSkinList();
    const int user = position - builtIn;
    if (position < 0 || user >= users.size())
        return {};
    // The listed path may be a folder or a file inside it. Both "skins/a" and "skins/a/skin.xml"
    // lead to "skins/a/preview.png", which is read from disk without opening a skin source.
    const juce::File listed(users[user]);
    const auto preview = (listed.isDirectory() ? listed : listed.getParentDirectory()).getChildFile("preview.png");
    return preview.existsAsFile() ? juce::ImageCache::getFromFile(preview) : juce::Image();
}

bool SkinManager::addUserSkin(const juce::String& path)
{
    if (internalSettings != nullptr)
        internalSettings->addUserSkin(path);
    return true;
}

bool SkinManager::removeUserSkin(int position)
{
    if (!isUserSkin(position) || internalSettings == nullptr)
        return false;
    // The store counts user skins from 0. The check above has ruled out built-in positions, so the
    // difference cannot be negative.
    internalSettings->removeUserSkin(position - getNumBuiltInSkins());
    return true;
}

bool SkinManager::saveCurrentSkinAsUserSkin(const juce::File& folder)
{
    // The index -1 names no particular skin, so there is nothing definite to export after
    // selectInitialSkin() until a real index is set.
    if (currentSource == nullptr || currentSkinIndex == -1)
        return false;
    if (!currentSource->exportSkin(currentSkinIndex, folder))
        return false;
    // A package without files (the compiled-in one) exports nothing: no skin to list.
    if (folder.findChildFiles(juce::File::findFiles, true).isEmpty())
        return false;
    return addUserSkin(folder.getFullPathName());
}

bool SkinManager::selectSkin(int position)
{
    auto& layout = LayoutManager::getInstance();
    if (isUserSkin(position))
    {
        // The path is fetched before the unload, and the list index is the position without the
        // built-in skins.
        const auto path = getUserSkinList()[position - getNumBuiltInSkins()];
        layout.unloadSkin(true, true, true, true);
        if (layout.loadSkin(new SkinSourceFile(path, 0), 0, true, true, true, nullptr) == 0)
            return true;
        loadDefaultSkinInstead();
        return false;
    }
    // Null is tested separately because two missing sources would compare equal. With the built-in
    // source current, a reload at the new position is enough. Both layout calls give zero for
    // success, hence the negation here and the comparison below. Positions refused by
    // isUserSkin(), out-of-range ones included, end up here or in the load below.
    if (currentSource == defaultSource.get() && currentSource != nullptr)
        return !layout.reloadSkin(true, true, true, position, false);
    layout.unloadSkin(true, true, true, true);
    return layout.loadSkin(defaultSource.get(), position, true, true, true, nullptr) == 0;
}

int SkinManager::getCurrentSkinListIndex() const
{
    if (currentSource == nullptr)
        return -1;
    // For the built-in source the index is the list position, and it is -1 while the default skin
    // is selected by that value.
    if (currentSource == defaultSource.get())
        return currentSkinIndex;
    // The path is looked up as text, so a skin set from an unlisted path gives -1. With 3 built-in
    // skins, the second user skin gives 3 + 1 = 4.
    const int listed = getUserSkinList().indexOf(currentSource->getPath());
    return listed >= 0 ? getNumBuiltInSkins() + listed : -1;
}

juce::String SkinManager::getCurrentSkinPath() const
{
    return currentSource != nullptr && currentSource != defaultSource.get() ? currentSource->getPath() : juce::String();
}

bool SkinManager::isCurrentSkinBuiltIn() const
{
    // Having no source counts as built-in too. isBuiltIn() is asked as well because a source other
    // than defaultSource may report itself as such.
    return currentSource == nullptr || currentSource->isBuiltIn() || currentSource == defaultSource.get();
}
} // namespace ormolay
