#pragma once

#include "engine/store/Inapplist.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tarvelion_engine
{
/** The store's own button look: a dark grey rounded box with its name in white. */
class StoreGenericButton : public juce::Button
{
public:
    explicit StoreGenericButton(const juce::String& name) : juce::Button(name) {}

private:
    void paintButton(juce::Graphics& g, bool mouseOver, bool buttonDown) override;
};

/** A list of the store's catalogue under a header band, with a footer, a wait animation while the
    catalogue loads, a countdown and a new attempt after a failed fetch, and after five failures in
    a row an error with a "Retry" button. The catalogue's news only records what happened; the
    timers and the children change on the message thread. */
class StoreListComponent : public juce::Component,
                           public juce::ListBoxModel,
                           private juce::AsyncUpdater,
                           private juce::MultiTimer,
                           private juce::Button::Listener
{
public:
    static constexpr int countdownTimer = 0;
    static constexpr int loadingTimer = 1;

    explicit StoreListComponent(juce::Component& owner);
    ~StoreListComponent() override;

    void setTitles(const juce::String& title, const juce::String& subtitle);
    void setHeaderDrawable(std::unique_ptr<juce::Drawable> drawable);
    void setFooter(std::unique_ptr<juce::Component> component);

    /** The catalogue's news, called on its thread. */
    void inapplistUpdateStarted(Inapplist*);
    void inapplistUpdated(Inapplist*);
    void inapplistUpdateFailed(Inapplist*);

    juce::ListBox& getListBox() noexcept { return listBox; }
    juce::Component* getFooter() const noexcept { return footer.get(); }
    juce::Drawable* getHeaderDrawable() const noexcept { return header.get(); }
    juce::Label& getErrorLabel() noexcept { return errorLabel; }
    juce::Button& getRetryButton() noexcept { return *retryButton; }
    int getRetryCount() const;
    int getCountdown() const;
    bool isCountingDown() const { return isTimerRunning(countdownTimer); }
    bool isLoading() const { return isTimerRunning(loadingTimer); }

    void paint(juce::Graphics& g) override;
    void resized() override;

protected:
    /** A subclass calls it last in its constructor. */
    void attachListModel() { listBox.setModel(this); }

private:
    enum class News
    {
        none,
        started,
        updated,
        failed
    };

    void handleAsyncUpdate() override;
    void timerCallback(int timerId) override;
    void buttonClicked(juce::Button* button) override;

    juce::ListBox listBox;
    std::unique_ptr<juce::Drawable> header;
    std::unique_ptr<juce::Component> footer;
    juce::Label titleLabel, subtitleLabel;
    juce::Font titleFont { 22.0f }, subtitleFont { 14.0f };
    // Written by the catalogue's thread, read on the message thread.
    juce::CriticalSection newsLock;
    int retryCount = 0;
    int countdown = 0;
    News news = News::none;
    juce::Label errorLabel;
    std::unique_ptr<StoreGenericButton> retryButton;

    /** Hears the catalogue for the list. A member, whole before it is registered: the catalogue's
        thread then never calls through the list's own virtual functions while a subclass of the list
        is still being constructed (or destroyed). */
    struct CatalogueListener final : Inapplist::Listener
    {
        explicit CatalogueListener(StoreListComponent& owner) : list(owner) {}
        void inapplistUpdateStarted(Inapplist* catalogue) override { list.inapplistUpdateStarted(catalogue); }
        void inapplistUpdated(Inapplist* catalogue) override { list.inapplistUpdated(catalogue); }
        void inapplistUpdateFailed(Inapplist* catalogue) override { list.inapplistUpdateFailed(catalogue); }
        StoreListComponent& list;
    };
    CatalogueListener catalogueListener { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StoreListComponent)
};

/** The store's sample packs: one row per pack of the catalogue. */
class StorePackList : public StoreListComponent
{
public:
    explicit StorePackList(juce::Component& owner);

    int getNumRows() override;
    void paintListBoxItem(int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow(int row, bool selected, juce::Component* existing) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StorePackList)
};

/** The date of the catalogue's last update under the list, once a fetch succeeded. */
class ListFooter : public juce::Component, public Inapplist::Listener, private juce::AsyncUpdater
{
public:
    ListFooter();
    ~ListFooter() override;

    void inapplistUpdated(Inapplist* catalogue) override;
    void resized() override { label.setBounds(getLocalBounds()); }
    juce::Label& getLabel() noexcept { return label; }

private:
    void handleAsyncUpdate() override;

    juce::Label label;
    juce::CriticalSection pendingLock;
    juce::String pendingText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ListFooter)
};
} // namespace tarvelion_engine
