#pragma once

#include <juce_core/juce_core.h>

namespace tarvelion_engine
{
/** The pack catalogue: a thread that fetches the store's JSON catalogue from the resource server,
    one attempt each time it is woken, files its entries into four lists and tells its listeners
    how the attempt went. The lists are rebuilt aside and swapped in under the lock, which is never
    held during the request. */
class Inapplist : private juce::Thread
{
public:
    /** One catalogue entry, copied by value. */
    struct Item
    {
        juce::String type;
        bool isFree = false;
        bool isPreload = false;
        double normalPrice = 0.0;
        double discount = 0.0;
        juce::String priceLabel;
        juce::String discountedPriceLabel;
        juce::String title;
        juce::String author;
        double bpm = 0.0;
        juce::String key;
        juce::String resolution;
        juce::String dateCreation;
        juce::String dateNotification;
        juce::String productId;
        juce::String artwork272;
        juce::String artwork652;
        juce::String picto;
        juce::String preview;
        juce::String previewVideo;
        juce::String shortDescription;
        juce::String longDescription;
        juce::String resourceLink;
        juce::String externalStoreLink;
        bool isAvailable = false;
    };

    /** Called on the catalogue thread (or, for the replay of addListener, on the caller's), under
        the catalogue's lock: a listener only records the news and hands work to the message thread. */
    class Listener
    {
    public:
        virtual void inapplistUpdateStarted(Inapplist*) {}
        virtual void inapplistUpdated(Inapplist*) {}
        virtual void inapplistUpdateFailed(Inapplist*) {}

    protected:
        ~Listener() = default;
    };

    static constexpr const char* catalogueTypePack = "pack";
    static constexpr const char* cataloguePath = "/quendle/inapp/inapplist_desktop.json";
    static constexpr const char* betaCataloguePath = "/quendle/inapp/inapplist_desktop_beta.json";

    Inapplist();
    ~Inapplist() override;

    /** Starts the thread the first time, wakes it for one more attempt afterwards. */
    void requestUpdate();

    /** Null and present listeners are ignored. When an attempt has finished, its outcome is told
        at once on this thread to every listener, last added first. */
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    int getNumPacks() const;
    Item getPack(int index) const;
    int getNumVideoPacks() const;
    Item getVideoPack(int index) const;
    int getNumEffects() const;
    Item getEffect(int index) const;
    int getNumFeatures() const;
    Item getFeature(int index) const;
    juce::String getLastDateUpdated() const;
    juce::String getVersion() const;

    /** Where the pack (or video pack) of that product id is downloaded from; empty when none. */
    juce::URL getDownloadUrl(const juce::String& productId) const;

    /** Whether an attempt has finished since the last one started, and how it went. */
    bool hasFinishedAttempt() const;
    bool didLastAttemptSucceed() const;

    /** The deployment's resource server ("STORE_HOST") and the product-id prefixes of this
        product and of the older one ("STORE_PRODUCTID_PREFIX", "STORE_LEGACY_PRODUCTID_PREFIX"). */
    static juce::String getServerHost();
    static juce::String getProductIdPrefix();
    static juce::String getLegacyProductIdPrefix();
    /** The id with the older product's prefix put in place of this product's (or the reverse). */
    static juce::String toLegacyProductId(const juce::String& productId);
    static juce::String fromLegacyProductId(const juce::String& productId);
    /** A catalogue address as it is used: spaces as %20, a path starting with "/" on the resource
        server; empty when the address is not one the program may fetch (plain http off this
        computer, another scheme). */
    static juce::String resolveAddress(const juce::String& address);

    /** The parsing, for one document already read: false when "inapp" is not an array. */
    bool parseCatalogue(const juce::var& document);

private:
    struct Lists
    {
        juce::Array<Item> packs, videoPacks, effects, features;
        juce::String version, dateCreated, lastDateUpdated, catalogueType;
    };

    void run() override;
    bool fetchCatalogue();
    static Item parseItem(const juce::var& entry);
    static void labelItems(Lists& lists);
    enum class Outcome
    {
        started,
        updated,
        failed
    };
    void tellListeners(Outcome outcome);

    juce::CriticalSection lock;
    juce::Array<Listener*> listeners;
    Lists lists;
    bool attemptFinished = false;
    bool lastAttemptSucceeded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Inapplist)
};
} // namespace tarvelion_engine
