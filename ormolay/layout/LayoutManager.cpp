/*
 * Turns a skin document into a live component tree and takes it down again. loadSkin runs the
 * head's scripts and styles, builds or restyles the body and then runs its onLoad script;
 * reloadSkin is an unload followed by a load with the same source. The passes share the style
 * tables, the component registry, the current source and the body pointer. initialise comes before
 * a load that is to have a main component, scripts or a touch bar. Listening to the body and a
 * host feeds resizes and deletions back into the layout.
 */
#include "ormolay/layout/LayoutManager.h"

#include "control/DataSourceRegistry.h"
#include "foundation/core/DocumentReader.h"
#include "foundation/realtime/SharedInstance.h"
#include "ormolay/layout/ApplicationMainWindow.h"
#include "ormolay/layout/DeveloperConsole.h"
#include "ormolay/layout/SkinElements.h"
#include "ormolay/layout/SkinManager.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/style/LookAndFeelCatalog.h"
#include "ormolay/tools/DebugBodyProxyComponent.h"
#include "ormolay/tools/LayoutDebugWindow.h"
#include "ormolay/touchbar/TouchbarManager.h"
#include "platform/input/ForceTouch.h"
#include "platform/os/OsPolicy.h"

namespace ormolay
{
using LayoutManagerHolder = realtime::SharedInstance<LayoutManager>;

// Auto-registering goes to the process's manager, and makes it when there is none yet. A listener
// meant for a private manager passes false and has to be added to that manager separately.
LayoutManagerListener::LayoutManagerListener(bool autoRegister) : autoRegistered(autoRegister)
{
    if (autoRegistered)
        LayoutManager::getInstance().addListener(this);
}

LayoutManagerListener::~LayoutManagerListener()
{
    if (!autoRegistered)
        return;
    // The manager may have ended before its listener. Asking without creating keeps a late
    // destructor from making a new manager just to leave it.
    if (auto* manager = LayoutManager::getInstanceWithoutCreating())
        manager->removeListener(this);
}

LayoutManager& LayoutManager::getInstance()
{
    return *LayoutManagerHolder::get([] {
        auto* manager = new LayoutManager();
        // The layout components' relayout and restyle requests come to the process's manager.
        LayoutComponent::setHost(manager);
        return manager;
    });
}

LayoutManager* LayoutManager::getInstanceWithoutCreating() noexcept
{
    return LayoutManagerHolder::getWithoutCreating();
}

void LayoutManager::deleteInstance() { LayoutManagerHolder::end(); }

std::unique_ptr<LayoutManager> LayoutManager::createPrivateInstance()
{
    // The caller owns this manager. It is not made the host of the layout components, so their
    // relayout requests go on reaching the process's manager.
    return std::unique_ptr<LayoutManager>(new LayoutManager(true));
}

LayoutManager::LayoutManager(bool privateInstance) : isPrivate(privateInstance)
{
    // A private manager's skin is not the current skin: the skin manager keeps to the process's.
    if (!isPrivate)
    {
        auto& skins = SkinManager::getInstance();
        // The skin manager gets a pointer to a member of this object. The destructor therefore
        // ends the skin manager in its body, before the members go.
        skins.setInternalSettings(&internalSettings);
        addListener(&skins);
    }
    dataSourceRegistrar = std::make_unique<DataSourceRegistrar>();
    DeveloperConsole::getInstance().setShowOnLog(false);
    detectForceTouchTrackpad();
}

// The order matters. The skin is unloaded while the action manager, the factory and the touch bar
// still exist, the key listener is removed while the command manager that owns the mappings is
// alive, and an owned main window is deleted only after the body it showed.
LayoutManager::~LayoutManager()
{
    aliveToken.reset();
    // The host can be another manager by now, so it is cleared only when it is this one.
    if (LayoutComponent::getHost() == this)
        LayoutComponent::setHost(nullptr);
    if (!isPrivate)
        LayoutManagerHolder::forget(this);
    unloadSkin(true, true, true, !isPrivate);
    if (body != nullptr)
    {
        // The listener goes first. Otherwise deleting the body would come back through
        // componentBeingDeleted, which would unload the skin a second time.
        body->removeComponentListener(this);
        // A window showing the body as its content got it through setContentOwned and deletes it
        // when the content is cleared. In any other place, such as inside the debug proxy, the
        // body is deleted here. Doing both would delete it twice.
        if (auto* window = dynamic_cast<juce::ResizableWindow*>(mainComponent);
            window != nullptr && window->getContentComponent() == body)
            window->clearContentComponent();
        else
            delete body;
        body = nullptr;
    }
    // The body is gone by now, so endDebugTools finds nothing to move back into the window.
    endDebugTools();
    // Only a host passed to initialise has this listener; the window the manager opens itself is
    // not listened to.
    if (mainComponent != nullptr && !ownsMain)
        mainComponent->removeComponentListener(this);
    // The process's manager ends the shared action manager. A private one only detaches itself,
    // and only while the action manager still points to it, so that it does not unhook another
    // manager.
    if (guiActionManager != nullptr && !isPrivate)
    {
        guiActionManager = nullptr;
        GuiActionManager::deleteInstance();
    }
    else if (guiActionManager != nullptr && guiActionManager->getLayoutManager() == this)
        guiActionManager->setLayoutManager(nullptr, nullptr);
    if (commandManager != nullptr && mainComponent != nullptr)
        mainComponent->removeKeyListener(commandManager->getKeyMappings());
    commandManager.reset();
    dataSourceRegistrar.reset();
    componentFactory.reset();
    if (ownsMain)
        delete mainComponent;
    mainComponent = nullptr;
    touchbarManager.reset();
    if (!isPrivate)
    {
        if (auto* skins = SkinManager::getInstanceWithoutCreating())
        {
            // Taken off the listener list before it is deleted, so that the list does not keep a
            // dangling pointer.
            removeListener(skins);
            SkinManager::deleteInstance();
        }
    }
}

// With a host, the manager borrows that component and listens to it. Without one, it opens its own
// window if a JUCE application is running, and makes a command manager whose key mappings listen
// on that window.
void LayoutManager::initialise(juce::Component* host, settings::SettingsManager* settingsStore, int internalSettingId,
                               int dataSourceSettingId, bool createDebugWindow, bool createActionManager)
{
    // Ends debug tools that an earlier call may have started.
    if (!createDebugWindow)
        endDebugTools();
    if (componentFactory == nullptr)
        componentFactory = std::make_unique<LayoutComponentFactory>();
    if (settingsStore != nullptr)
    {
        internalSettings.bind(settingsStore, internalSettingId);
        DataSourceRegistry::getInstance().setSettingsStore(settingsStore, dataSourceSettingId);
    }
    if (createActionManager)
    {
        guiActionManager = &GuiActionManager::getInstance();
        // setAliasTranslator may have been called before there was an action manager to take the
        // translator, so the kept one is handed over here.
        guiActionManager->setAliasTranslator(aliasTranslator);
        if (settingsStore != nullptr)
            guiActionManager->setSettingsManager(settingsStore);
    }
    if (host != nullptr)
    {
        mainComponent = host;
        ownsMain = false;
        // No command manager is made for a host, so the action manager gets null in its place.
        if (guiActionManager != nullptr)
            guiActionManager->setLayoutManager(this, nullptr);
        // This brings the host's visibility changes, its native peer for the touch bar and its
        // deletion to the handlers further down.
        host->addComponentListener(this);
    }
    else
    {
        // Without a JUCE application no window is opened, and the steps below have to cope with a
        // null main component.
        if (juce::JUCEApplication::getInstance() != nullptr)
        {
            auto* window = new ApplicationMainWindow({}, juce::Colour(0xff000000), juce::DocumentWindow::allButtons);
            window->setUsingNativeTitleBar(true);
            window->setVisible(true);
            window->setResizable(true, false);
            mainComponent = window;
            ownsMain = true;
        }
        commandManager = std::make_unique<juce::ApplicationCommandManager>();
        // The debug window first: with it the reload commands get their keys.
        if (createDebugWindow)
            startDebugTools();
        commandManager->registerAllCommandsForTarget(this);
        commandManager->setFirstCommandTarget(this);
        if (guiActionManager != nullptr)
            guiActionManager->setLayoutManager(this, commandManager.get());
        if (mainComponent != nullptr)
            mainComponent->addKeyListener(commandManager->getKeyMappings());
    }
    if (createDebugWindow && host != nullptr)
        startDebugTools();
    if (touchbarManager == nullptr)
        touchbarManager = std::make_unique<TouchbarManager>(*this);
}

// Ends running tools first, so it can be called again. It does not move a body already on screen:
// buildBody is what places the body in the proxy.
void LayoutManager::startDebugTools()
{
    endDebugTools();
    debugWindow = std::make_unique<LayoutDebugWindow>(this, commandManager.get());
    // The proxy is given the window's raw pointer. It is therefore made after the window, and
    // endDebugTools drops it before the window.
    debugProxy = std::make_unique<DebugBodyProxyComponent>(debugWindow.get());
}

void LayoutManager::endDebugTools()
{
    if (debugProxy != nullptr)
    {
        // The proxy was set as non-owned content, so clearing the content only detaches it; the
        // unique_ptr deletes it below.
        auto* window = dynamic_cast<juce::ResizableWindow*>(mainComponent);
        if (window != nullptr && window->getContentComponent() == debugProxy.get())
            window->clearContentComponent();
        // The body shown in the proxy goes back where it is shown without the tools.
        if (body != nullptr && body->getParentComponent() == debugProxy.get())
        {
            // The body leaves the proxy before the proxy is destroyed. With a window,
            // setContentOwned then hands the body over, and from there on the window deletes it.
            debugProxy->removeChildComponent(body);
            if (window != nullptr)
                window->setContentOwned(body, true);
            else if (mainComponent != nullptr)
                mainComponent->addAndMakeVisible(body);
        }
        debugProxy.reset();
    }
    debugWindow.reset();
}

// Makes the factory on demand, so it can be used before initialise, which then keeps the same one.
LayoutComponentFactory& LayoutManager::getComponentFactory()
{
    if (componentFactory == nullptr)
        componentFactory = std::make_unique<LayoutComponentFactory>();
    return *componentFactory;
}

void LayoutManager::setAliasTranslator(const control::AliasTranslator* translator)
{
    // The translator is kept as well as passed on, because initialise and reloadSkin hand it to
    // the action manager again. Only the pointer is stored, so the translator must outlive its use
    // here.
    aliasTranslator = translator;
    if (guiActionManager != nullptr)
        guiActionManager->setAliasTranslator(translator);
    registry.setAliasTranslator(translator);
}

juce::String LayoutManager::runScript(const juce::String& script, const juce::String& sourceName, int delayMs)
{
    // Without an action manager the script is skipped and the result is empty, so the loading
    // steps can call this without a check.
    if (guiActionManager == nullptr)
        return {};
    juce::String result;
    guiActionManager->runScript(script, result, sourceName, delayMs, true);
    return result;
}

bool LayoutManager::isStyleDocumentEnabled(const juce::String& name) const
{
    const auto entry = styleDocumentEnabled.find(name);
    // A document with no entry counts as enabled. getStyleDocumentEnablement tells that case apart
    // by returning nullopt.
    return entry == styleDocumentEnabled.end() || entry->second;
}

std::optional<bool> LayoutManager::getStyleDocumentEnablement(const juce::String& name) const
{
    const auto entry = styleDocumentEnabled.find(name);
    return entry != styleDocumentEnabled.end() ? std::optional<bool>(entry->second) : std::nullopt;
}

void LayoutManager::setStyleDocumentEnabled(const juce::String& name, bool enabled)
{
    // Only records the choice. readStyles looks it up at its next pass, so the sheet's classes
    // come or go with a reload of the styles.
    styleDocumentEnabled[name] = enabled;
}

juce::String LayoutManager::getCurrentCase(const juce::String& switchId) const
{
    const auto entry = switches.find(switchId);
    // A switch without a recorded case gives an empty text, as do all switches right after
    // unloadSkin.
    return entry != switches.end() ? entry->second : juce::String();
}

void LayoutManager::saveState()
{
    // The skin manager works on the internal settings it was given by the constructor, so its
    // parameters are stored before those settings are written out below. A private manager leaves
    // them alone.
    if (!isPrivate)
        if (auto* skins = SkinManager::getInstanceWithoutCreating())
            skins->saveSkinParameters();
    // Components whose style keeps their state: their geometry and desktop mode, under their ids.
    std::vector<InternalSettings::PersistentState> states;
    for (auto* registered : registry.getPersistentComponents())
        if (auto* component = dynamic_cast<LayoutComponent*>(registered))
            states.push_back({ component->getId(), component->saveState() });
    internalSettings.save(states);
    // Asked for without creating: a registry that was never made has no states to save.
    if (auto* sources = DataSourceRegistry::getInstanceWithoutCreating())
        sources->saveStates();
}

void LayoutManager::notifyLayoutWillBeReInitialized(SkinSource* source)
{
    notify(this, core::UnaryNotification<LayoutManager, LayoutManagerListener, SkinSource*,
                                         &LayoutManagerListener::layoutWillBeReInitialized>(source));
}

void LayoutManager::notifyLayoutInitializationComplete()
{
    notify(this, core::NullaryNotification<LayoutManager, LayoutManagerListener,
                                           &LayoutManagerListener::layoutInitializationComplete>());
}

// --- loading ---------------------------------------------------------------------------------

int LayoutManager::loadSkin(SkinSource* source, int skinIndex, bool styles, bool scripts, bool buildBodyToo,
                            const SkinParameters* parameters)
{
    // The load, its scripts' onLoads and what they ask for are one batch, laid out once at its end.
    struct LoadBatch
    {
        explicit LoadBatch(LayoutManager& owner) : manager(owner) { manager.beginLoadBatch(); }
        // Ending the batch in a destructor covers the early returns with 3 as well as the normal
        // end, so that each begun batch is closed.
        ~LoadBatch() { manager.endLoadBatch(); }
        LayoutManager& manager;
    } batch(*this);
    loading = true;
    // A script file is loaded once per load. With the names of the previous load still in the set,
    // readScript would skip those files.
    loadedScriptSources.clear();
    damagedDocumentRead = false;
    if (parameters != nullptr && source != nullptr)
        source->setParameters(*parameters);

    // Without a display the area is empty and the desktop root is 0 x 0.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr
                          ? juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea
                          : juce::Rectangle<int>();
    const auto stamp = static_cast<int>(juce::Time::getMillisecondCounter());
    desktopRoot = std::make_unique<LayoutComponent>(nullptr, nullptr, source, false);
    auto& rootShown = desktopRoot->getDisplayedStyle();
    rootShown.visible = true;
    rootShown.x = 0;
    rootShown.y = 0;
    rootShown.width = area.getWidth();
    rootShown.height = area.getHeight();
    // The root's rectangle is set by hand and not by a layout pass, so its four values get one
    // common pass stamp here.
    for (auto* position : { &rootShown.x, &rootShown.y, &rootShown.width, &rootShown.height })
        position->setLayoutPass(stamp);

    layoutUpdatePrevented = true;
    // Listeners hear of the change while currentSource still names the previous skin; the argument
    // names the coming one. In a reload both are the same source.
    notifyLayoutWillBeReInitialized(source);
    currentSource = source;
    if (!isPrivate)
        SkinManager::getInstance().setCurrentSkin(source, skinIndex);

    // The result is 3 for a null source, an empty or unreadable root document, and a damaged
    // document met on the way; 0 means loaded.
    const auto text = source != nullptr ? source->getApplicationDocument() : juce::String();
    if (text.isEmpty())
        return 3;
    juce::String parseError;
    const auto document = core::readXml(text, &parseError);
    if (document == nullptr)
    {
        DeveloperConsole::getInstance().log("Skin root, " + parseError, 4);
        return 3;
    }

    // A style-only reload keeps the documents of the body it keeps.
    if (buildBodyToo)
        includedDocuments.add({});
    const auto* head = getChildElementByPath(document.get(), "head");
    // The script context comes first, so that the inline scripts of the style pass, the element
    // onLoads and the handlers of the body find the skin's scripts loaded.
    if (head != nullptr && scripts)
    {
        // Loaded ahead of the skin's own scripts, so that operating_system is defined when their
        // top-level code runs.
        if (guiActionManager != nullptr)
            guiActionManager->loadScript("var operating_system = '" + platform::getOsPolicy().operatingSystem + "';",
                                         "env");
        readScripts(*head, "application");
    }
    if (head != nullptr && styles)
    {
        // These passes get the whole document and not just the head. readStyles and
        // readLookAndFeels go down through every level, so matching elements inside the body count
        // too.
        readStyles(*document);
        readLookAndFeels(*document);
        readTouchbars(*document);
    }
    // readTouchbars looks at direct children only. The call above finds elements right under the
    // root, this one those in the head, so no element is read twice.
    if (head != nullptr && scripts)
        readTouchbars(*head);
    if (buildBodyToo)
        buildBody(getChildElementByPath(document.get(), "body"));
    else if (styles)
        restyleBody();
    // The new components' alias addresses are bound to their controls before any state arrives.
    registry.resolveReferences();
    // A damaged style sheet, module or other document fails the load as a damaged root does.
    if (damagedDocumentRead)
        return 3;

    skinLoaded = true;
    if (debugWindow != nullptr)
        debugWindow->layoutReloaded();
    // The order counts. Listeners are told while layout updates are still held back. The onLoad
    // script then runs with updates allowed but with loading still set, so a script that deletes
    // the body does not set off the unload in componentBeingDeleted.
    notifyLayoutInitializationComplete();
    layoutUpdatePrevented = false;
    if (onLoadScript.isNotEmpty())
        runScript(onLoadScript, "onLoad", 0);
    if (guiActionManager != nullptr)
        guiActionManager->refreshStates();
    loading = false;
    return 0;
}

// Returns true when the load failed. False stands for success and also for a call made while
// another reload is running, which is ignored.
bool LayoutManager::reloadSkin(bool styles, bool scripts, bool rebuildBody, int skinIndex, bool keepParameters)
{
    if (reloading)
        return false;
    reloading = true;
    notifyLayoutWillBeReInitialized(currentSource);
    SkinParameters kept;
    if (currentSource != nullptr)
        kept = currentSource->getParameters();
    // The index has to be read now, because unloadSkin sets the skin manager's index to -1. A
    // private manager has no index and keeps -1.
    if (skinIndex == -1)
        skinIndex = isPrivate ? -1 : SkinManager::getInstance().getCurrentSkinIndex();
    if (rebuildBody && body != nullptr)
    {
        // As in the destructor, the listener comes off first and the side that owns the body
        // deletes it. Here it happens before unloadSkin clears the registry.
        body->removeComponentListener(this);
        if (auto* window = dynamic_cast<juce::ResizableWindow*>(mainComponent);
            window != nullptr && window->getContentComponent() == body)
            window->clearContentComponent();
        else
            delete body;
        body = nullptr;
    }
    // Drops the source's cached documents, so that files edited since the last load are read anew.
    if (currentSource != nullptr)
        currentSource->clearDocumentCache();
    auto* source = currentSource;
    // The last argument keeps the skin from being released, so the source pointer stays usable for
    // the load that follows.
    unloadSkin(styles, scripts, rebuildBody, false);
    const bool failed =
        loadSkin(source, skinIndex, styles, scripts, rebuildBody, keepParameters ? &kept : nullptr) != 0;
    if (guiActionManager != nullptr)
        guiActionManager->setAliasTranslator(aliasTranslator);
    registry.resolveReferences();
    reloading = false;
    return failed;
}

// Clears the parts the flags ask for. Animations, switch cases, the touch bar's documents, the
// look-and-feels and the desktop root go whatever the flags say. The body is not deleted here: its
// removal is up to the destructor, reloadSkin or buildBody.
void LayoutManager::unloadSkin(bool clearStyles, bool clearScripts, bool clearComponents, bool releaseSkin)
{
    // With false, the animated components stay where they are and do not jump to their final
    // positions.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations(false);
    switches.clear();
    if (touchbarManager != nullptr)
        touchbarManager->clear();
    if (componentFactory != nullptr)
        componentFactory->resetPrebuiltComponents();
    if (clearStyles)
    {
        // styleDocumentEnabled is left out on purpose of this clearing's scope: it outlives the
        // reload, and readStyles uses it to keep a sheet on or off.
        styleClassOrder.clear();
        styleClasses.clear();
        styleDocuments.clear();
    }
    if (clearScripts)
    {
        loadedScriptSources.clear();
        if (guiActionManager != nullptr)
            guiActionManager->resetScripting();
    }
    if (clearComponents)
    {
        registry.clear();
        includedDocuments.clear();
        deleteDesktopComponents();
    }
    // Drops only images that nothing else refers to, so it comes after the components that held
    // some have been cleared.
    juce::ImageCache::releaseUnusedImages();
    LookAndFeelCatalog::getInstance().clear();
    if (!isPrivate)
    {
        if (releaseSkin)
        {
            SkinManager::getInstance().releaseCurrentSkin();
            currentSource = nullptr;
        }
        SkinManager::getInstance().setCurrentSkinIndex(-1);
    }
    desktopRoot.reset();
    skinLoaded = false;
}

void LayoutManager::deleteDesktopComponents()
{
    for (auto* component : desktopComponents)
    {
        component->removeFromDesktop();
        // The listener is removed from all of them before any is deleted. Otherwise
        // componentBeingDeleted could take entries out of the array while the loop below walks it.
        component->removeComponentListener(this);
    }
    // Only components without a parent are deleted here; one that sits in another component is
    // left to the component tree.
    for (int index = desktopComponents.size(); --index >= 0;)
        if (desktopComponents[index]->getParentComponent() == nullptr)
            delete desktopComponents[index];
    // The two arrays run in parallel, a component and its parent at the same index, so they are
    // emptied together.
    desktopComponents.clear();
    desktopComponentParents.clear();
}

// --- the head ----------------------------------------------------------------------------------

void LayoutManager::readStyles(const juce::XmlElement& element)
{
    // The walk recurses through every element: each document is listed once.
    styleDocuments.addIfNotAlreadyThere(currentDocumentName);
    styleDocumentEnabled[currentDocumentName] = true;
    for (const auto* child : element.getChildIterator())
    {
        if (child->hasTagName("style"))
        {
            // The continue also skips the recursion at the end of the loop, so nothing inside a
            // disabled style element is read.
            if (!isElementEnabled(*child))
                continue;
            // Starts as the element itself, for classes written inline. Once an external sheet has
            // been read it points into that sheet instead, and is null when the sheet has no
            // head/style.
            const juce::XmlElement* classes = child;
            std::unique_ptr<juce::XmlElement> styleDocument;
            juce::String afterScript;
            auto documentName = currentDocumentName;
            if (child->hasAttribute("source") && currentSource != nullptr)
            {
                const auto url = child->getStringAttribute("source");
                juce::int64 bytes = 0;
                // The source may hand over the document already parsed. Only when it does not is
                // the text fetched and parsed here.
                const bool copied = currentSource->getEvaluatedElement(url, styleDocument, bytes);
                const auto text = copied ? juce::String() : currentSource->getEvaluatedDocument(url);
                if (copied || text.isNotEmpty())
                {
                    juce::String parseError;
                    if (!copied)
                        styleDocument = core::readXml(text, &parseError);
                    if (styleDocument != nullptr)
                    {
                        documentName = url;
                        // A recorded choice wins over the attribute. The first read records the
                        // attribute's value, so with enable="false" the sheet is off until
                        // setStyleDocumentEnabled records true; the next style pass then reads it
                        // although the attribute still says false.
                        const auto known = styleDocumentEnabled.find(documentName);
                        const bool enabled = known != styleDocumentEnabled.end()
                                                 ? known->second
                                                 : child->getBoolAttribute("enable", true);
                        classes = getChildElementByPath(styleDocument.get(), "head/style");
                        if (const auto* script = getChildElementByPath(styleDocument.get(), "head/script"))
                            afterScript = script->getAllSubText();
                        // Listed and recorded before the test below, so that a disabled sheet
                        // still shows up among the style documents and can be turned on by name.
                        styleDocuments.addIfNotAlreadyThere(documentName);
                        styleDocumentEnabled[documentName] = enabled;
                        if (!enabled)
                            continue;
                    }
                    else
                    {
                        DeveloperConsole::getInstance().log(url + ", " + parseError, 4);
                        // Each unreadable sheet is logged, but only an error that core::isRefusal
                        // recognises makes loadSkin return 3. The flag is never lowered here, so a
                        // later good sheet does not hide an earlier damaged one.
                        damagedDocumentRead = damagedDocumentRead || core::isRefusal(parseError);
                    }
                }
            }
            if (classes != nullptr)
                styleClasses.readStyleSheet(*classes, styleClassOrder);
            // The sheet's own script runs after its classes have been read, so it finds them in
            // place.
            if (afterScript.isNotEmpty())
                runScript(afterScript, documentName, 0);
        }
        else if (child->hasTagName("script") && !element.hasTagName("head"))
        {
            // The head's own scripts are the script pass's to load; run here as well they would
            // run twice.
            const auto text = child->getAllSubText();
            if (text.isNotEmpty())
                runScript(text, currentDocumentName, 0);
        }
        readStyles(*child);
    }
}

void LayoutManager::readScripts(const juce::XmlElement& element, const juce::String& contextUrl)
{
    for (const auto* child : element.getChildIterator())
    {
        if (child->hasTagName("script"))
            readScript(*child, contextUrl);
        // Looks inside the child for nested style elements. A style element that is itself a
        // direct child is not read by this call; that takes a readStyles call on the parent.
        readStyles(*child);
    }
}

void LayoutManager::readScript(const juce::XmlElement& element, const juce::String& contextUrl)
{
    const bool disabled = element.hasAttribute("disabled") && element.getBoolAttribute("disabled");
    if (disabled || !isElementEnabled(element))
        return;
    if (!element.hasAttribute("source"))
    {
        // An XML document's plus signs.
        if (guiActionManager != nullptr)
            guiActionManager->loadScript(SkinSource::withPlusSigns(element.getAllSubText()), contextUrl);
        return;
    }
    const auto name = element.getStringAttribute("source");
    // insert reports whether the name is new. A file named by several elements is loaded the first
    // time only, and the name stays in the set even when the text is refused below.
    if (!loadedScriptSources.insert(name).second)
        return;
    const auto text = currentSource != nullptr ? currentSource->getEvaluatedDocument(name) : juce::String();
    // The first character that is not white space decides: "  <skin>" is refused, "var a" goes on.
    // An empty text ends at its terminator and is not refused.
    if (*text.getCharPointer().findEndOfWhitespace() == '<')
    {
        DeveloperConsole::getInstance().log(name + ", refused: an XML document is not a script", 4);
        return;
    }
    if (guiActionManager != nullptr)
        guiActionManager->loadScript(text, name);
}

void LayoutManager::readLookAndFeels(const juce::XmlElement& element)
{
    for (const auto* child : element.getChildIterator())
    {
        if (child->hasTagName("lookAndFeel") && child->hasAttribute("source") && currentSource != nullptr)
        {
            const auto url = child->getStringAttribute("source");
            const auto text = currentSource->getEvaluatedDocument(url);
            // The check comes before the load, so a damaged document is logged under its url and
            // never reaches the catalogue.
            if (text.isNotEmpty() && !refusedAsDamaged(url, text))
                LookAndFeelCatalog::getInstance().load(text);
        }
        readLookAndFeels(*child);
    }
}

// Reads direct children only, unlike readStyles and readLookAndFeels, which recurse. Without a
// touch bar manager or a source it does nothing.
void LayoutManager::readTouchbars(const juce::XmlElement& element)
{
    if (touchbarManager == nullptr || currentSource == nullptr)
        return;
    for (const auto* child : element.getChildIterator())
        if (child->hasTagName("touchbar") && child->hasAttribute("source"))
        {
            const auto url = child->getStringAttribute("source");
            const auto text = currentSource->getEvaluatedDocument(url);
            if (text.isNotEmpty() && !refusedAsDamaged(url, text))
                touchbarManager->addDocument(text);
        }
}

// A well-formed text gives false and changes nothing. Otherwise the error is logged and
// damagedDocumentRead is raised; reading goes on, so that further damaged documents are logged
// too, and loadSkin returns 3 after the passes.
bool LayoutManager::refusedAsDamaged(const juce::String& url, const juce::String& text)
{
    const auto check = core::checkXml(text);
    if (check.wasOk())
        return false;
    DeveloperConsole::getInstance().log(url + ", " + check.getErrorMessage(), 4);
    damagedDocumentRead = true;
    return true;
}

void LayoutManager::readHead(const juce::XmlElement& head, const juce::String& contextUrl, bool styles, bool scripts)
{
    if (styles)
        readStyles(head);
    if (scripts)
        readScripts(head, contextUrl);
    // Look-and-feels and touch bars are read whatever the two flags say.
    readLookAndFeels(head);
    readTouchbars(head);
}

// --- the body ----------------------------------------------------------------------------------

void LayoutManager::resolveStyle(LayoutComponentStyle& style, const juce::String& classNames) const
{
    style.setClassNames(classNames, styleClasses, true);
}

void LayoutManager::setDropHighlightClass(LayoutComponent& component, const juce::String& classNames)
{
    // A component without a drop highlight is left as it is; this call does not give it one.
    if (!component.hasDropHighlight())
        return;
    LayoutComponentStyle style;
    resolveStyle(style, classNames);
    component.setDropHighlightStyle(style, currentSource);
}

void LayoutManager::setDragHighlightClass(LayoutComponent& component, const juce::String& classNames)
{
    if (!component.hasDragHighlight())
        return;
    LayoutComponentStyle style;
    resolveStyle(style, classNames);
    component.setDragHighlightStyle(style, currentSource);
}

namespace
{
/** The size of a window whose content area is width x height: its border and content border around. */
juce::Point<int> windowSizeAroundContent(juce::ResizableWindow& window, int width, int height)
{
    // With a 4-pixel border all round and a content border of 30 at the top only, 800 x 600 of
    // content needs a window of 808 x 638.
    return {
        width + window.getBorderThickness().getLeftAndRight() + window.getContentComponentBorder().getLeftAndRight(),
        height + window.getBorderThickness().getTopAndBottom() + window.getContentComponentBorder().getTopAndBottom()
    };
}
} // namespace

void LayoutManager::sizeMainComponent(int width, int height)
{
    if (mainComponent == nullptr)
        return;
    if (auto* window = dynamic_cast<juce::ResizableWindow*>(mainComponent))
    {
        // The window's content area takes the size; its frame comes around it.
        const auto outer = windowSizeAroundContent(*window, width, height);
        window->centreWithSize(outer.x, outer.y);
    }
    else
        mainComponent->centreWithSize(width, height);
}

// Creates and registers the body, sizes it, shows it, and only then builds and lays out the
// children, which need the body's size. Without a body element it returns before touching the
// existing body.
void LayoutManager::buildBody(const juce::XmlElement* bodyElement)
{
    if (bodyElement == nullptr)
        return;
    LayoutComponentStyle style;
    resolveStyle(style, bodyElement->getStringAttribute("class"));
    // Only kept here; loadSkin runs it at the end. A style-only reload does not come through here,
    // so it runs the text kept from the last build.
    onLoadScript = SkinSource::withPlusSigns(bodyElement->getStringAttribute("onLoad"));

    // reloadSkin has removed the old body already. This covers a load made directly over an
    // existing one.
    if (body != nullptr)
    {
        body->removeComponentListener(this);
        if (auto* window = dynamic_cast<juce::ResizableWindow*>(mainComponent);
            window != nullptr && window->getContentComponent() == body)
            window->clearContentComponent();
        else
            delete body;
        body = nullptr;
    }
    auto created = getComponentFactory().createLayoutComponent("body", "body", {}, style, currentSource, nullptr, true);
    if (created == nullptr)
        return;
    // A raw pointer from here on. Once the window has taken the body through setContentOwned the
    // window deletes it, otherwise the teardown code of this class does.
    body = created.release();
    body->setName("body");
    body->getStyle() = style;
    registry.setRootComponent(body);
    registry.registerComponent(*body, false);

    int width = 0, height = 0;
    // Both sides have to be set. A style with a width of 800 and no height takes width and height
    // from the main component, and the 800 is overwritten below.
    if (style.width.isSet() && style.height.isSet())
    {
        width = style.width.getValue();
        height = style.height.getValue();
        sizeMainComponent(width, height);
    }
    else
    {
        if (mainComponent != nullptr)
        {
            auto size = mainComponent->getBounds();
            if (auto* window = dynamic_cast<juce::ResizableWindow*>(mainComponent))
                size = window->getContentComponentBorder().subtractedFrom(
                    window->getBorderThickness().subtractedFrom(size));
            // The window this manager opened has no size of its own until a body gave it one
            // (the toolkit's placeholder size does not count).
            if (ownsMain && !ownWindowSized)
                size = {};
            width = size.getWidth();
            height = size.getHeight();
            // Only the missing side gets its default: 0 x 500 becomes 1280 x 500, and 0 x 0
            // becomes 1280 x 720.
            if (width == 0 || height == 0)
            {
                width = width == 0 ? 1280 : width;
                height = height == 0 ? 720 : height;
                if (auto* window = dynamic_cast<juce::ResizableWindow*>(mainComponent))
                {
                    const auto outer = windowSizeAroundContent(*window, width, height);
                    window->setSize(outer.x, outer.y);
                }
                else
                    mainComponent->setSize(width, height);
            }
        }
        body->getStyle().width = width;
        body->getStyle().height = height;
    }
    body->setBounds(0, 0, width, height);
    // From now on the manager's own window has a size that counts, so a later body without a size
    // takes over the window's present size and not the default.
    ownWindowSized = ownsMain;
    const auto stamp = static_cast<int>(juce::Time::getMillisecondCounter());
    auto& shown = body->getDisplayedStyle();
    shown.width = body->getStyle().width;
    shown.height = body->getStyle().height;
    shown.width.setLayoutPass(stamp);
    shown.height.setLayoutPass(stamp);

    if (debugProxy != nullptr)
    {
        // Debug mode: the body sits in the proxy, under the overlay, and the proxy is shown.
        debugProxy->setBodyComponent(dynamic_cast<LayoutComponentThatIsDragAndDropContainer*>(body));
        // Sized before it becomes the content, because the window fits itself to its content's
        // size. The window does not own the proxy; debugProxy does.
        debugProxy->setSize(width, height);
        if (auto* window = dynamic_cast<juce::ResizableWindow*>(mainComponent))
            window->setContentNonOwned(debugProxy.get(), true);
        else if (mainComponent != nullptr)
            mainComponent->addAndMakeVisible(debugProxy.get());
    }
    else if (auto* window = dynamic_cast<juce::ResizableWindow*>(mainComponent))
        window->setContentOwned(body, true);
    else if (mainComponent != nullptr)
        mainComponent->addAndMakeVisible(body);

    // The map goes along through the building of the tree and is applied last, when the components
    // a switch may act on exist and have been laid out.
    CaseMap defaults;
    buildComponentTree(bodyElement, body, defaults, true, -1, true);
    // Listening starts only now. Earlier, the size changes above would have started layout passes
    // on a tree that was not yet built.
    body->addComponentListener(this);
    ++layoutPassCount;
    for (auto& child : getLayoutChildrenNow(*body))
        if (child != nullptr)
            layoutComponent(0, child, false, body, true, true);
    applyDefaultCases(defaults);
}

// Resolves the body's present class names again, against the style tables just reread, and applies
// the result. The body and its children stay the same objects.
void LayoutManager::restyleBody()
{
    if (body == nullptr || body->getStylableComponent() == nullptr)
        return;
    juce::StringArray names;
    for (const auto& name : body->getStyle().classes)
        names.add(name.getText());
    LayoutComponentStyle style;
    resolveStyle(style, names.joinIntoString(" "));
    sizeMainComponent(style.width.getValue(), style.height.getValue());
    // When this changes the size, it comes back through componentMovedOrResized, which lays the
    // children out again.
    body->setBounds(0, 0, style.width.getValue(), style.height.getValue());
    body->getStyle() = style;
    body->applyStyle(currentSource);
}

void LayoutManager::applyDefaultCases(const CaseMap& defaults)
{
    if (guiActionManager == nullptr)
        return;
    for (const auto& [switchId, caseId] : defaults)
        if (getCurrentCase(switchId) != caseId)
            guiActionManager->switchCase(switchId, caseId);
}

// --- listening -----------------------------------------------------------------------------------

void LayoutManager::componentMovedOrResized(juce::Component& component, bool, bool wasResized)
{
    const auto stamp = juce::Time::getMillisecondCounter();
    if (&component == body)
    {
        // Children are placed relative to the body, so a mere move changes nothing inside it.
        if (!wasResized)
            return;
        // The size the component really has is taken over and stamped with the number of the pass
        // that follows, so that displayed values and pass agree.
        auto& shown = body->getDisplayedStyle();
        shown.width = body->getWidth();
        shown.height = body->getHeight();
        shown.width.setLayoutPass(static_cast<int>(stamp));
        shown.height.setLayoutPass(static_cast<int>(stamp));
        updateLayout(body, false, false, false, stamp);
        return;
    }
    // A plain component inside the layout is handled through its nearest layout ancestor. A host
    // that is not part of a layout has none, and its moves and resizes end here.
    auto* layout = LayoutComponent::asLayoutComponent(&component);
    if (layout == nullptr)
        layout = getParentLayoutComponent(&component);
    if (layout == nullptr)
        return;
    if (wasResized)
    {
        auto& shown = layout->getDisplayedStyle();
        shown.width = layout->getWidth();
        shown.height = layout->getHeight();
        shown.width.setLayoutPass(static_cast<int>(stamp));
        shown.height.setLayoutPass(static_cast<int>(stamp));
    }
    updateLayout(layout, false, false, false, stamp);
}

void LayoutManager::componentVisibilityChanged(juce::Component& component)
{
    if (&component == mainComponent)
        updateLayout(body, false, false, false, juce::Time::getMillisecondCounter());
}

void LayoutManager::componentParentHierarchyChanged(juce::Component& component)
{
    // A native peer is there once the component is showing. The touch bar takes the first one;
    // while it has a peer, later hierarchy changes are ignored.
    if (&component == mainComponent && touchbarManager != nullptr && component.isShowing()
        && !touchbarManager->hasPeer())
        touchbarManager->setPeer(component.getPeer());
}

void LayoutManager::componentBeingDeleted(juce::Component& component)
{
    if (&component == body)
    {
        // A skin script or a widget deleting the body ends the layout, unless a load is replacing it.
        const bool quitting = juce::MessageManager::getInstance()->hasStopMessageBeenSent();
        // Cleared before the unload below, so that nothing reaches the half-destroyed component
        // through this pointer.
        body = nullptr;
        if (!quitting && !loading && !reloading)
        {
            // Only the components are cleared; the style tables and the script context stay.
            unloadSkin(false, false, true, false);
            if (!isPrivate)
                if (auto* skins = SkinManager::getInstanceWithoutCreating();
                    skins != nullptr && skins->getSkinSource() != nullptr
                    && skins->getSkinSource() != skins->getDefaultSkinSource())
                {
                    skins->releaseCurrentSkin();
                    currentSource = nullptr;
                }
        }
    }
    if (&component == mainComponent && !ownsMain)
        mainComponent = nullptr;
    const int index = desktopComponents.indexOf(dynamic_cast<LayoutComponent*>(&component));
    if (index >= 0)
    {
        desktopComponents.remove(index);
        desktopComponentParents.remove(index);
    }
}

// --- force touch ---------------------------------------------------------------------------------

void LayoutManager::detectForceTouchTrackpad() { forceTouchAvailable = platform::isForceTouchTrackpadPresent(); }

void LayoutManager::performHapticFeedback()
{
    // Silent during a load or while layout updates are held back, when components move without the
    // user dragging them.
    if (forceTouchAvailable && !loading && !layoutUpdatePrevented)
        platform::performTrackpadAlignmentFeedback();
}

// --- small helpers -------------------------------------------------------------------------------

const juce::XmlElement* LayoutManager::getChildElementByPath(const juce::XmlElement* element, const juce::String& path)
{
    return skinElements::getChildElementByPath(element, path);
}

LayoutComponent* LayoutManager::getParentLayoutComponent(const juce::Component* component)
{
    // The search starts at the parent, so a layout component never gets itself back. A null
    // component gives null.
    for (auto* parent = component != nullptr ? component->getParentComponent() : nullptr; parent != nullptr;
         parent = parent->getParentComponent())
        if (auto* layout = LayoutComponent::asLayoutComponent(parent))
            return layout;
    return nullptr;
}

juce::String LayoutManager::trimWhitespace(const juce::String& text) { return skinElements::trimWhitespace(text); }
} // namespace ormolay
