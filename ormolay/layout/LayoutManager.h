#pragma once

#include "control/AliasTranslator.h"
#include "foundation/core/Notifier.h"
#include "foundation/task/DelayedCalls.h"
#include "ormolay/components/LayoutComponent.h"
#include "ormolay/components/LayoutComponentFactory.h"
#include "ormolay/layout/ComponentRegistry.h"
#include "ormolay/layout/InternalSettings.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/style/LayoutComponentStyle.h"
#include "plinth/events/MessageListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace settings
{
class SettingsManager;
}

namespace ormolay
{
class ApplicationMainWindow;
class DataSourceRegistrar;
class DebugBodyProxyComponent;
class GuiActionManager;
class LayoutDebugWindow;
class LayoutManager;
class TouchbarManager;

/** A yes-or-no question skin scripts ask by name; the program derives one class per question and
    registers an object with the layout manager. Message thread. */
class Request
{
public:
    explicit Request(const juce::String& requestName) : name(requestName) {}
    virtual ~Request() = default;

    juce::String getName() const { return name; }
    /** The answer to the question for that parameter. */
    virtual bool answer(const juce::String& parameter) = 0;

private:
    const juce::String name;

    JUCE_DECLARE_NON_COPYABLE(Request)
};

/** Learns that a skin is about to be loaded again and that a load has finished, to drop or rebuild
    what it holds of the component tree. Message thread. */
class LayoutManagerListener
{
public:
    /** With autoRegister the listener enters the process-wide manager's list (making the manager)
        and leaves it again in its destructor, if the manager still exists then. */
    explicit LayoutManagerListener(bool autoRegister);
    virtual ~LayoutManagerListener();

    /** A skin load has built the new layout. */
    virtual void layoutInitializationComplete(const LayoutManager*) {}
    /** The manager is about to clear its layout to load the source. */
    virtual void layoutWillBeReInitialized(const LayoutManager*, SkinSource*) {}

private:
    const bool autoRegistered;

    JUCE_DECLARE_NON_COPYABLE(LayoutManagerListener)
};

/** The skin layout engine's centre: loads a skin from a skin source (head passes, the component
    tree, scripts, notifications), owns what the loaded skin consists of (the body in its window,
    the style classes, the indexes, the switches), and lays the tree out. One process-wide
    instance (getInstance); the developer tools may make private ones. Message thread, but for
    getInstance and updateLayout. */
class LayoutManager : public juce::ComponentListener,
                      public juce::ApplicationCommandTarget,
                      public LayoutComponentHost,
                      public core::Notifier<LayoutManager, LayoutManagerListener>,
                      private plinth::MessageListener
{
public:
    /** The developer commands the manager performs (registered only when it has no host). */
    enum CommandIds
    {
        reloadLayoutAndStyleCommand = 0x2001,
        reloadLayoutCommand = 0x2002,
        reloadStyleCommand = 0x2003,
        openLayoutCommand = 0x2004,
        enableDebugTrackingCommand = 0x2005,
        disableDebugTrackingCommand = 0x2006
    };

    /** Switch id to case id. */
    using CaseMap = std::map<juce::String, juce::String>;

    /** The manager, made on first use. */
    static LayoutManager& getInstance();
    /** The manager, or null when there is none (never makes one). */
    static LayoutManager* getInstanceWithoutCreating() noexcept;
    static void deleteInstance();

    /** A private manager (the developer tools' windows); never returned by getInstance. */
    static std::unique_ptr<LayoutManager> createPrivateInstance();

    ~LayoutManager() override;

    /** host: the component that shows the body (not owned), or null to open an own window when the
        process is an application. settingsStore: where the internal settings and the data sources'
        selections are kept (ids -1: not kept). createActionManager: scripts and bindings run. */
    void initialise(juce::Component* host, settings::SettingsManager* settingsStore, int internalSettingId,
                    int dataSourceSettingId, bool createDebugWindow, bool createActionManager);

    /** 0 success, 3 failure (no document, or one that is not XML: "Skin root, " and the parser's
        error at console level 4; or a document of the skin refused as damaged, such as one nested
        too deeply: its URL and the reason at console level 4). A failed load leaves the layout
        update prevented. */
    int loadSkin(SkinSource* source, int skinIndex, bool styles, bool scripts, bool body,
                 const SkinParameters* parameters);
    /** True when the load failed; false at once while a reload runs. index -1: the current skin. */
    bool reloadSkin(bool styles, bool scripts, bool body, int skinIndex, bool keepParameters);
    void unloadSkin(bool clearStyles, bool clearScripts, bool clearComponents, bool releaseSkin);

    void setAliasTranslator(const control::AliasTranslator* translator);
    const control::AliasTranslator* getAliasTranslator() const noexcept { return aliasTranslator; }
    /** Runs the text synchronously through the action manager (queued with a delay); its result,
        empty without an action manager. */
    juce::String runScript(const juce::String& script, const juce::String& sourceName, int delayMs);

    void preventLayoutUpdate(bool prevent) noexcept { layoutUpdatePrevented = prevent; }
    bool isLayoutUpdatePrevented() const noexcept { return layoutUpdatePrevented; }
    void preventComponentMotion(bool prevent) noexcept { componentMotionPrevented = prevent; }
    void setAnimationsEnabled(bool enabled) noexcept { animationsEnabled = enabled; }

    /** The skin's body component; null while no skin is shown. */
    /** The body or none. In a plug-in (no application object) the host may never have laid it out,
        so it is laid out first. */
    LayoutComponent* getBodyComponent() const;
    bool hasBody() const noexcept { return body != nullptr; }
    /** The host, or the window the manager opened; null without either. */
    juce::Component* getMainComponent() const noexcept { return mainComponent; }
    bool ownsMainComponent() const noexcept { return ownsMain; }
    LayoutComponentFactory& getComponentFactory();
    GuiActionManager* getGuiActionManager() const noexcept { return guiActionManager; }
    TouchbarManager* getTouchbarManager() const noexcept { return touchbarManager.get(); }
    /** The developer tools of debug mode; null without them. */
    LayoutDebugWindow* getDebugWindow() const noexcept { return debugWindow.get(); }
    DebugBodyProxyComponent* getDebugProxy() const noexcept { return debugProxy.get(); }
    juce::ApplicationCommandManager* getCommandManager() const noexcept { return commandManager.get(); }
    ComponentRegistry& getRegistry() noexcept { return registry; }
    InternalSettings& getInternalSettings() noexcept { return internalSettings; }

    bool isLoading() const noexcept { return loading; }
    /** The layout passes run so far: a body's first layout, and each relayout that laid anything
        out (a relayout asked for while a load runs waits for the one pass at the load's end). */
    juce::uint64 getLayoutPassCount() const noexcept { return layoutPassCount; }
    bool isSkinLoaded() const noexcept { return skinLoaded; }

    /** While one lives (message thread), the relayouts asked for that are neither animated nor
        forced wait, each subtree once, for flushDeferredRelayouts, which the message loop runs
        next: the calls a script posts in a burst are laid out in one pass, not one each. A null
        manager defers nothing. */
    class RelayoutDeferral
    {
    public:
        explicit RelayoutDeferral(LayoutManager* manager);
        ~RelayoutDeferral();
        RelayoutDeferral(const RelayoutDeferral&) = delete;
        RelayoutDeferral& operator=(const RelayoutDeferral&) = delete;

    private:
        LayoutManager* const manager;
    };
    /** Message thread: lays out what waits from RelayoutDeferral scopes now (a subtree inside
        another waiting one with it), for whoever reads the layout next. */
    void flushDeferredRelayouts();
    bool hasDeferredRelayouts() const noexcept { return !deferredRelayouts.empty(); }

    const StyleClassTable& getStyleClasses() const noexcept { return styleClasses; }
    const juce::StringArray& getStyleClassOrder() const noexcept { return styleClassOrder; }
    const juce::StringArray& getStyleDocuments() const noexcept { return styleDocuments; }
    /** Whether a style document was enabled when first read; kept for the manager's lifetime. */
    bool isStyleDocumentEnabled(const juce::String& name) const;
    /** The enablement table's entry for the name; none when it has none. */
    std::optional<bool> getStyleDocumentEnablement(const juce::String& name) const;
    /** A style file recorded as off is left out the next time the styles are read. */
    void setStyleDocumentEnabled(const juce::String& name, bool enabled);
    const juce::StringArray& getIncludedDocuments() const noexcept { return includedDocuments; }
    /** The components and includes one build of a body may make (the default skin makes about
        15,000): includes nest, so a small document can ask for millions. Past it the build stops,
        says so at console level 4 and the load fails. */
    static constexpr int defaultBuildBudget = 100000;
    /** The bytes of included documents one build may read (the default skin reads about 2 MB). */
    static constexpr juce::int64 defaultIncludedBytesBudget = juce::int64(64) << 20;
    void setBuildBudget(int componentsAndIncludes, juce::int64 includedBytes = defaultIncludedBytesBudget) noexcept
    {
        buildBudget = componentsAndIncludes;
        includedBytesBudget = includedBytes;
    }
    /** The case shown of a switch; empty when the switch is not known. */
    juce::String getCurrentCase(const juce::String& switchId) const;

    /** When the program is about to quit: the internal settings store saves the persistent
        components' states, then the data sources save their selections. */
    void saveState();

    /** Tells every listener, in the order added, that the source is about to be loaded. */
    void notifyLayoutWillBeReInitialized(SkinSource* source);
    /** Tells every listener that a load has built the new layout. */
    void notifyLayoutInitializationComplete();

    // The head of a skin document.
    void readStyles(const juce::XmlElement& element);
    void readScripts(const juce::XmlElement& element, const juce::String& contextUrl);
    void readLookAndFeels(const juce::XmlElement& element);
    void readTouchbars(const juce::XmlElement& element);
    /** True (with its URL and the reason at console level 4) when a skin document that another
        reader parses is refused as damaged by the bounded reader; the load in progress then fails. */
    bool refusedAsDamaged(const juce::String& url, const juce::String& text);
    /** The head of an included document. */
    void readHead(const juce::XmlElement& head, const juce::String& contextUrl, bool styles, bool scripts);

    // The component tree.
    /** Builds the components of the element's children under the parent (none: unattached, the
        first one returned); defaults collects the default cases met. The parent, or the first
        component made, or null. */
    LayoutComponent* buildComponentTree(const juce::XmlElement* element, LayoutComponent* parent, CaseMap& defaults,
                                        bool visible, int zOrder, bool registerComponents);
    /** Counts one component or include against the build's budget; false once it is spent. */
    bool takeFromBuildBudget(juce::int64 includedBytes = 0);
    /** Shows another case of a switch, moving the widgets its placeholders name. */
    void switchCase(const juce::String& switchId, const juce::String& caseId);
    /** Switches every switch whose default differs from its current case (through the action manager). */
    void applyDefaultCases(const CaseMap& defaults);
    /** Appends the names to the style's class list and applies the list from the style classes. */
    void resolveStyle(LayoutComponentStyle& style, const juce::String& classNames) const;
    /** The classes become the component's drop (drag) highlight style; nothing for a component
        that takes no drops (cannot be dragged). */
    void setDropHighlightClass(LayoutComponent& component, const juce::String& classNames);
    void setDragHighlightClass(LayoutComponent& component, const juce::String& classNames);

    // Component operations any thread may call: on the message thread they run at once, elsewhere
    // they post themselves to the message thread and return. An id names the first component
    // registered under it when the operation runs; none: nothing happens.
    /** Resets the component's style (keeping its classes when it has some), resolves the classes
        again and hands the style to the widget; recursive: the layout children too. */
    void restyleComponent(LayoutComponent* component, bool recursive);
    /** The widget's method call. Off the message thread a synchronous call waits for it at most
        1000 ms (not at all while a skin loads), then returns either way. */
    void invokeMethod(const juce::String& id, const juce::String& method, const juce::String& argument,
                      bool asynchronous);
    /** Appends each class of the text it lacks (blank-separated, double quotes grouping), restyles
        and, with relayout, lays the component out from its parent. */
    void addClass(const juce::String& id, const juce::String& classes, bool relayout, bool animate);
    /** Removes the classes, restyles and, with relayout, lays out its layout parent. */
    void removeClass(const juce::String& id, const juce::String& classes, bool relayout, bool animate);
    /** Both edits; from another thread as one message, so no state in between is ever shown. */
    void modifyClasses(const juce::String& id, const juce::String& classesToRemove, const juce::String& classesToAdd,
                       bool relayout, bool animate);
    /** Sets "visible" and lays out the component's layout parent. */
    void setComponentVisibility(LayoutComponent* component, bool visible, bool animate);
    /** The argument to the component and its subtree; false without a component. Off the message
        thread it is posted and true returned. */
    bool setComponentTemplateArgument(LayoutComponent* component, const juce::String& name, const juce::String& value);
    /** Builds the XML text's elements as the component's last children and lays them out; text
        that does not parse is ignored. */
    void appendChild(const juce::String& id, const juce::String& xmlText);
    void removeChild(const juce::String& id, int fadeMs);
    /** Dismisses the component's layout children, last first (its own widget stays). */
    void removeAllChildren(const juce::String& id, int fadeMs);

    // Message-thread operations.
    /** Removes, unregisters and deletes the component; with a fade time it fades out first and
        goes when the fade is over. */
    void dismissComponent(LayoutComponent* component, int fadeMs);
    /** Moves the component under another parent: right after firstReferenceId's component, or at
        secondReferenceId's index less one (a negative index appends), else at the end. */
    void moveComponent(const juce::String& id, const juce::String& newParentId, const juce::String& firstReferenceId,
                       const juce::String& secondReferenceId);
    /** False without the component or a widget carrying the mixin. */
    bool hasClass(const juce::String& id, const juce::String& className) const;
    /** Changes one property of a style class and restyles the components carrying it. */
    void editStyleClass(const juce::String& className, const juce::String& property, const juce::String& value);
    bool isMouseOver(const juce::String& id) const;
    void setTemplateArgument(const juce::String& id, const juce::String& name, const juce::String& value);
    /** The next element built with that id receives the component instead of a new widget. */
    void registerPrebuiltComponent(juce::Component* component, const juce::String& id);
    /** Not owned; a name already registered keeps its request. */
    void registerRequest(Request* request);
    void unregisterRequest(const juce::String& name);
    /** The answer of the request of that name; false when none is registered. */
    bool getAnswerFromRequest(const juce::String& name, const juce::String& question);
    void setActiveTouchbar(const juce::String& name);
    juce::String getActiveTouchbar() const;
    bool isComponentMotionPrevented() const noexcept { return componentMotionPrevented; }

    // juce::ApplicationCommandTarget
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform(const InvocationInfo& info) override;

    // LayoutComponentHost
    void updateLayout(LayoutComponent& component, bool animate) override;
    void restyleComponent(LayoutComponent& component) override { restyleComponent(&component, false); }
    int getChildrenLength(LayoutComponent& component, bool horizontal, juce::uint32 pass) override
    {
        return getChildrenLength(&component, pass, horizontal);
    }

    static const juce::XmlElement* getChildElementByPath(const juce::XmlElement* element, const juce::String& path);
    static LayoutComponent* getParentLayoutComponent(const juce::Component* component);
    /** The component's layout children as they are now. A pass goes through this list rather than
        the live one: a child it puts on the desktop leaves its parent, and the next sibling must not
        be passed over for it. */
    static std::vector<juce::Component::SafePointer<LayoutComponent>>
    getLayoutChildrenNow(const LayoutComponent& component);
    static juce::String trimWhitespace(const juce::String& text);

    // The layout pass.
    /** Lays the children of the component (its layout parent's with fromParent; the body's when
        none) and the desktop components out. Another thread posts the call to the message thread. */
    void updateLayout(LayoutComponent* component, bool animate, bool fromParent, bool forced, juce::uint32 pass);
    void updateBodyLayout(juce::uint32 pass, bool animate);
    /** Gives the component and its subtree the current values of the controls they show. A tree
        built without registering (a list's rows) hears no control change: its owner calls this
        when it refreshes it. */
    void readControlInputs(LayoutComponent& root) const;
    void layoutComponent(juce::uint32 pass, LayoutComponent* component, bool animate, LayoutComponent* parent,
                         bool recursive, bool forced);
    /** Shows or hides the component now (a 300 ms fade when animated and animations are on). */
    void setComponentVisible(LayoutComponent* component, bool visible, bool animate);

    static int resolvePosition(const LayoutPosition& position, int reference);
    int getProvisionalWidth(LayoutComponent* component, juce::uint32 pass);
    int getProvisionalHeight(LayoutComponent* component, juce::uint32 pass);
    int getAutoWidth(LayoutComponent* parent, juce::uint32 pass);
    int getAutoHeight(LayoutComponent* parent, juce::uint32 pass);
    int getChildrenWidth(LayoutComponent* component, juce::uint32 pass);
    int getChildrenHeight(LayoutComponent* component, juce::uint32 pass);

    bool isForceTouchAvailable() const noexcept { return forceTouchAvailable; }
    void detectForceTouchTrackpad();
    /** The trackpad's alignment pattern, unless a skin loads or layout updates are prevented. */
    void performHapticFeedback();

    // juce::ComponentListener
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged(juce::Component& component) override;
    void componentParentHierarchyChanged(juce::Component& component) override;
    void componentBeingDeleted(juce::Component& component) override;

private:
    explicit LayoutManager(bool privateInstance = false);

    int clampLength(int length, const LayoutComponentStyle& style, int reference, bool horizontal) const;
    int getProvisionalLength(LayoutComponent* component, juce::uint32 pass, bool horizontal);
    int getAutoLength(LayoutComponent* parent, juce::uint32 pass, bool horizontal);
    int computeAutoLength(LayoutComponent* parent, juce::uint32 pass, bool horizontal, bool& ratioChild);
    int getChildrenLength(LayoutComponent* component, juce::uint32 pass, bool horizontal);
    int getFlowOffset(LayoutComponent* component, juce::uint32 pass, bool horizontal);
    int getTextWidth(const juce::String& text, int fontHeight, int fontStyle) const;
    int getFontHeight(const LayoutComponent& component) const;
    juce::Rectangle<int> getWindowBounds(const juce::Component* component) const;
    void placeOnDesktop(LayoutComponent& component, LayoutComponent* parent);

    void buildBody(const juce::XmlElement* bodyElement);
    void restyleBody();
    void sizeMainComponent(int width, int height);
    void setUpComponent(LayoutComponent& component, const juce::XmlElement& element, const juce::String& switchId,
                        const juce::String& caseId);
    /** The component's widget set to the current values of its input controls; an address that
        names no control is reported to the console with reportUnknown. */
    void readOwnControlInputs(LayoutComponent& component, bool reportUnknown) const;
    void runOnLoad(const juce::XmlElement& element);
    /** Loads one script element: its text, or its source unless this load has read that source
        already; a source that is an XML document is refused at console level 4. */
    void readScript(const juce::XmlElement& element, const juce::String& contextUrl);
    /** True when the element was an include that was taken (or refused); false: build it as it stands. */
    bool includeDocument(const juce::XmlElement& element, LayoutComponent* parent, CaseMap& defaults);
    void deleteDesktopComponents();
    /** The debug window and the body's proxy for this manager, replacing older ones. */
    void startDebugTools();
    /** Deletes both; the body leaves the proxy first. */
    void endDebugTools();
    LayoutComponent* findFirst(const juce::String& id) const;
    void postOperation(int code, std::function<void(LayoutManager&)> operation, LayoutComponent* component);
    void handleMessage(const plinth::MessageListener::Message& message) override;
    void editClasses(LayoutComponent& component, const juce::String& classesToRemove, const juce::String& classesToAdd,
                     bool relayout, bool animate);
    void finishDismiss(LayoutComponent* component);
    /** A load's batch: relayouts wait, and what other threads ask for meanwhile waits for the load. */
    void beginLoadBatch();
    /** Keeps the subtree for the next flush and posts one. */
    void deferRelayout(LayoutComponent& start);
    /** Runs what other threads asked for during the load, then one layout pass if a relayout waited. */
    void endLoadBatch();

    ComponentRegistry registry;
    const control::AliasTranslator* aliasTranslator = nullptr;
    bool forceTouchAvailable = false;
    InternalSettings internalSettings;
    bool animationsEnabled = true;
    juce::String currentDocumentName;
    juce::Component* mainComponent = nullptr;
    bool ownsMain = false;
    bool ownWindowSized = false;
    std::unique_ptr<LayoutComponent> desktopRoot;
    juce::Array<LayoutComponent*> desktopComponents, desktopComponentParents;
    LayoutComponent* body = nullptr;
    GuiActionManager* guiActionManager = nullptr;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    std::unique_ptr<LayoutComponentFactory> componentFactory;
    std::unique_ptr<TouchbarManager> touchbarManager;
    std::unique_ptr<LayoutDebugWindow> debugWindow;
    std::unique_ptr<DebugBodyProxyComponent> debugProxy;
    juce::String onLoadScript;
    StyleClassTable styleClasses;
    juce::StringArray styleClassOrder;
    CaseMap switches;
    juce::StringArray includedDocuments;
    juce::StringArray styleDocuments;
    std::map<juce::String, bool> styleDocumentEnabled;
    std::unique_ptr<DataSourceRegistrar> dataSourceRegistrar;
    SkinSource* currentSource = nullptr;
    bool skinLoaded = false;
    bool reloading = false;
    bool loading = false;
    bool damagedDocumentRead = false; // since the load began
    int buildBudget = defaultBuildBudget;
    int buildDepth = 0;   // the nesting of buildComponentTree
    int builtInBuild = 0; // components and includes since the outermost build began
    juce::int64 includedBytesBudget = defaultIncludedBytesBudget;
    juce::int64 includedBytesInBuild = 0;
    bool layoutUpdatePrevented = false;
    bool componentMotionPrevented = false;
    bool isPrivate = false;
    int loadBatchDepth = 0;
    bool relayoutWaiting = false; // asked for during the load's batch
    juce::uint64 layoutPassCount = 0;
    int relayoutDeferral = 0; // RelayoutDeferral scopes open
    bool deferredFlushPosted = false;
    std::vector<juce::Component::SafePointer<LayoutComponent>> deferredRelayouts;
    // The operations other threads post while a load's batch is open, run at its end in their order.
    juce::CriticalSection loadOperationsLock;
    bool collectingLoadOperations = false;
    std::vector<plinth::MessageListener::Message::Ptr> loadOperations;
    std::map<juce::String, Request*> requests;
    // Lambdas posted to the message queue check it before touching the manager.
    std::shared_ptr<bool> aliveToken = std::make_shared<bool>(true);
    // Faded components' removals, at their fades' ends.
    task::DelayedCalls dismissals;

    // The documents on the include chain being built (a document including itself is refused).
    juce::StringArray includeChain;
    // The script sources read since the load began (or the scripts were cleared): a module
    // included many times, or a head naming one script again, loads it once.
    std::set<juce::String> loadedScriptSources;
    // Components whose provisional width or height is being computed (a size that depends on
    // itself ends there).
    std::vector<std::pair<const LayoutComponent*, bool>> provisionalVisits;
    std::vector<std::pair<const LayoutComponent*, bool>> autoVisits;
    juce::uint64 circularSizes = 0; // sizes found to depend on themselves, so far

public:
    /** A parent whose children are being laid out, and its automatic width and height once known. */
    struct AutoLengths
    {
        const LayoutComponent* parent = nullptr;
        std::optional<int> length[2];
    };

private:
    std::vector<AutoLengths> autoLengthsInLoop; // innermost last
    /** A style changed: what the loops under way kept may no longer hold. */
    void forgetAutoLengths() noexcept
    {
        for (auto& kept : autoLengthsInLoop)
            kept.length[0] = kept.length[1] = std::nullopt;
    }

    JUCE_DECLARE_NON_COPYABLE(LayoutManager)
};
} // namespace ormolay
