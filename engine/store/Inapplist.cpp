/*
 * Keeps the pack catalogue current on a background thread and serves copies of it to other
 * threads. requestUpdate() wakes run(), which announces the attempt, has fetchCatalogue() read the
 * JSON, and then reports the outcome. parseCatalogue() builds a fresh Lists, with product ids
 * converted and addresses resolved, and moves it over the old one. One lock guards the lists, the
 * listeners and the two attempt flags. It is re-entrant, so a listener called with it held can
 * still use the getters on the same thread.
 */
#include "engine/store/Inapplist.h"

#include "foundation/core/DocumentReader.h"
#include "plinth/net/Download.h"
#include "settings/ProgramServices.h"

namespace tarvelion_engine
{
namespace
{
// The catalogue's attempt gives up connecting after this long, so that stopping the thread
// never waits for a silent server much longer than this.
constexpr int inapplistConnectTimeoutMs = 5000;

// Indexing a var that has no such property gives a void value, so a field missing from the
// catalogue ends up here as empty text, as do nested objects and arrays.
juce::String inapplistText(const juce::var& value)
{
    if (value.isVoid() || value.isUndefined() || value.isObject() || value.isArray())
        return {};
    return value.toString();
}

// Prices and tempos may come as JSON numbers or as text: 9.99 and " 9.99 " both give 9.99. A
// missing field, an object or an array gives 0.
double inapplistNumber(const juce::var& value)
{
    if (value.isString())
        return value.toString().trim().getDoubleValue();
    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return static_cast<double>(value);
    return 0.0;
}
} // namespace

Inapplist::Inapplist() : juce::Thread("Inapplist") {}

// stopThread() also wakes the thread out of wait(-1). Its limit of 10000 ms is twice the
// connection timeout, which leaves a pending connection attempt time to give up first.
Inapplist::~Inapplist() { stopThread(10000); }

void Inapplist::requestUpdate()
{
    // A notify() sent during an attempt is remembered by the thread's event, so the next wait(-1)
    // returns at once and one more attempt follows. Several such requests merge into one.
    if (isThreadRunning())
        notify();
    else
        startThread();
}

void Inapplist::addListener(Listener* listener)
{
    if (listener == nullptr)
        return;
    bool finished = false;
    {
        const juce::ScopedLock sl(lock);
        if (listeners.contains(listener))
            return;
        listeners.add(listener);
        // The attempt under way may already have announced its start, or even its outcome, before
        // this listener was added. Waking the thread makes a full attempt follow that the listener
        // sees from the beginning.
        if (!attemptFinished && isThreadRunning())
            notify();
        // Read under the same lock as the add: either the attempt is over and its outcome is
        // replayed below, or the catalogue thread still has news to tell and finds the listener in
        // the array.
        finished = attemptFinished;
    }
    if (finished)
        tellListeners(didLastAttemptSucceed() ? Outcome::updated : Outcome::failed);
}

void Inapplist::removeListener(Listener* listener)
{
    const juce::ScopedLock sl(lock);
    listeners.removeFirstMatchingValue(listener);
}

void Inapplist::tellListeners(Outcome outcome)
{
    // Under the lock: a listener that has removed itself is never called afterwards.
    const juce::ScopedLock sl(lock);
    for (int i = listeners.size(); --i >= 0;)
    {
        // A callback can remove listeners on this same thread and shorten the array. With three
        // listeners, if the call at i = 2 removes two, the size is 1, so i = 1 is skipped and i =
        // 0 is still told.
        if (i >= listeners.size())
            continue;
        auto* listener = listeners.getUnchecked(i);
        if (outcome == Outcome::started)
            listener->inapplistUpdateStarted(this);
        else if (outcome == Outcome::updated)
            listener->inapplistUpdated(this);
        else
            listener->inapplistUpdateFailed(this);
    }
}

// Name is pasted into the method's name and list picks the member of lists: (Packs, packs) defines
// getNumPacks(), which returns lists.packs.size().
#define TARVELION_INAPPLIST_GETTERS(Name, list)                                                                        \
    int Inapplist::getNum##Name() const                                                                                \
    {                                                                                                                  \
        const juce::ScopedLock sl(lock);                                                                               \
        return lists.list.size();                                                                                      \
    }
TARVELION_INAPPLIST_GETTERS(Packs, packs)
TARVELION_INAPPLIST_GETTERS(VideoPacks, videoPacks)
TARVELION_INAPPLIST_GETTERS(Effects, effects)
TARVELION_INAPPLIST_GETTERS(Features, features)
#undef TARVELION_INAPPLIST_GETTERS

Inapplist::Item Inapplist::getPack(int index) const
{
    // The entry is copied while the lock is held, because a new catalogue can replace the lists
    // between two calls. An index taken from an earlier getNumPacks() may then be out of range and
    // gives a default Item; the three getters below work the same way.
    const juce::ScopedLock sl(lock);
    return juce::isPositiveAndBelow(index, lists.packs.size()) ? lists.packs.getReference(index) : Item();
}

Inapplist::Item Inapplist::getVideoPack(int index) const
{
    const juce::ScopedLock sl(lock);
    return juce::isPositiveAndBelow(index, lists.videoPacks.size()) ? lists.videoPacks.getReference(index) : Item();
}

Inapplist::Item Inapplist::getEffect(int index) const
{
    const juce::ScopedLock sl(lock);
    return juce::isPositiveAndBelow(index, lists.effects.size()) ? lists.effects.getReference(index) : Item();
}

Inapplist::Item Inapplist::getFeature(int index) const
{
    const juce::ScopedLock sl(lock);
    return juce::isPositiveAndBelow(index, lists.features.size()) ? lists.features.getReference(index) : Item();
}

juce::String Inapplist::getLastDateUpdated() const
{
    const juce::ScopedLock sl(lock);
    return lists.lastDateUpdated;
}

juce::String Inapplist::getVersion() const
{
    const juce::ScopedLock sl(lock);
    return lists.version;
}

bool Inapplist::hasFinishedAttempt() const
{
    const juce::ScopedLock sl(lock);
    return attemptFinished;
}

bool Inapplist::didLastAttemptSucceed() const
{
    const juce::ScopedLock sl(lock);
    return lastAttemptSucceeded;
}

juce::String Inapplist::getServerHost()
{
    return tarvelion_program::getProgramServices().getDeploymentValue("STORE_HOST");
}

juce::String Inapplist::getProductIdPrefix()
{
    return tarvelion_program::getProgramServices().getDeploymentValue("STORE_PRODUCTID_PREFIX");
}

juce::String Inapplist::getLegacyProductIdPrefix()
{
    return tarvelion_program::getProgramServices().getDeploymentValue("STORE_LEGACY_PRODUCTID_PREFIX");
}

juce::String Inapplist::toLegacyProductId(const juce::String& productId)
{
    // With no prefix configured there is nothing to look for and the id is returned as it is.
    const auto prefix = getProductIdPrefix();
    return prefix.isEmpty() ? productId : productId.replace(prefix, getLegacyProductIdPrefix());
}

juce::String Inapplist::fromLegacyProductId(const juce::String& productId)
{
    // The reverse swap, used on each catalogue entry: with "old." as the legacy prefix and "new."
    // as the current one, "old.drums" becomes "new.drums". Without a legacy prefix the id stays as
    // it is.
    const auto legacy = getLegacyProductIdPrefix();
    return legacy.isEmpty() ? productId : productId.replace(legacy, getProductIdPrefix());
}

juce::String Inapplist::resolveAddress(const juce::String& address)
{
    const juce::String text = address.trim().replace(" ", "%20");
    if (text.isEmpty())
        return {};
    // A leading slash marks a path on the store's server; other text must be a complete address.
    // "/art/a b.png" is therefore requested as /art/a%20b.png on the configured host.
    const juce::URL url =
        text.startsWithChar('/') ? plinth::Download::makeServerURL(getServerHost(), text) : juce::URL(text);
    if (!plinth::Download::isAllowedURL(url))
        return {};
    return url.toString(true);
}

// Looks the id up among packs first, then video packs; effects and features are not searched. The
// id must carry the current prefix, since parseCatalogue() stores ids in that form.
juce::URL Inapplist::getDownloadUrl(const juce::String& productId) const
{
    Item found;
    juce::String folder;
    {
        // The match is copied out so that the lock is released before the address is built. A
        // non-empty folder doubles as the sign that an entry was found.
        const juce::ScopedLock sl(lock);
        for (const auto& item : lists.packs)
            if (item.productId == productId)
            {
                found = item;
                folder = "/quendle/inapp/pack/";
                break;
            }
        if (folder.isEmpty())
            for (const auto& item : lists.videoPacks)
                if (item.productId == productId)
                {
                    found = item;
                    folder = "/quendle/inapp/pack_video/";
                    break;
                }
    }
    if (folder.isEmpty())
        return {};
    // A link given by the catalogue wins over the address built from the title; parseItem() has
    // already resolved it.
    if (found.resourceLink.isNotEmpty())
        return juce::URL(found.resourceLink);
    // The server path repeats the title as directory and file name: a pack titled "Deep House"
    // gives /quendle/inapp/pack/Deep%20House/Deep%20House.zip.
    const juce::String title = found.title.replace(" ", "%20");
    const juce::String host = getServerHost();
    if (host.isEmpty())
        return {};
    return plinth::Download::makeServerURL(host, folder + title + "/" + title + ".zip");
}

void Inapplist::run()
{
    while (!threadShouldExit())
    {
        {
            const juce::ScopedLock sl(lock);
            attemptFinished = false;
        }
        tellListeners(Outcome::started);
        const bool succeeded = fetchCatalogue();
        // When the thread is being stopped, the attempt ends without an outcome being told.
        if (threadShouldExit())
            return;
        // The outcome is told before the flags change, so a listener calling hasFinishedAttempt()
        // from its callback still gets false. One added between the two steps finds the attempt
        // unfinished and wakes the thread for another.
        tellListeners(succeeded ? Outcome::updated : Outcome::failed);
        {
            const juce::ScopedLock sl(lock);
            attemptFinished = true;
            lastAttemptSucceeded = succeeded;
        }
        // Sleeps without a time limit until requestUpdate(), addListener() or stopThread() wakes
        // the thread; the loop condition tells a stop from a new attempt.
        wait(-1);
    }
}

// Each early return leaves the previous lists in place, because only parseCatalogue() replaces
// them.
bool Inapplist::fetchCatalogue()
{
#if TARVELION_STORE_BETA
    const juce::String path = betaCataloguePath;
#else
    const juce::String path = cataloguePath;
#endif
    const juce::String host = getServerHost();
    // No resource server configured: no request, a failed attempt.
    if (host.isEmpty())
        return false;
    const juce::URL url = plinth::Download::makeServerURL(host, path);
    if (!plinth::Download::isAllowedURL(url))
        return false;

    juce::String body;
    {
        // The stream lives only in this block, so the connection is closed before the text is
        // parsed.
        auto stream = url.createInputStream(juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
                                                .withConnectionTimeoutMs(inapplistConnectTimeoutMs)
                                                .withNumRedirectsToFollow(5));
        if (stream == nullptr)
            return false;
        if (core::readText(*stream, body).failed())
            return false;
    }
    if (body.isEmpty())
        return false;
    juce::var document;
    if (core::readJson(body, document).failed())
        return false;
    return parseCatalogue(document);
}

bool Inapplist::parseCatalogue(const juce::var& document)
{
    // Filled without the lock, so readers keep getting the old catalogue until the move at the
    // end.
    Lists fresh;
    fresh.version = inapplistText(document["Version"]);
    fresh.dateCreated = inapplistText(document["date created"]);
    fresh.lastDateUpdated = inapplistText(document["last date updated"]);
    fresh.catalogueType = inapplistText(document["type"]);
    const juce::var entries = document["inapp"];
    // Without an "inapp" array the version and dates are still stored, the four lists become empty
    // and the result is false.
    const bool ok = entries.isArray();
    if (ok)
    {
        for (const auto& entry : *entries.getArray())
        {
            Item item = parseItem(entry);
            // Entries whose type matches none of the four below are left out.
            item.productId = fromLegacyProductId(item.productId);
            if (item.type == "pack")
                fresh.packs.add(item);
            else if (item.type == "pack_video")
                fresh.videoPacks.add(item);
            else if (item.type == "fx")
                fresh.effects.add(item);
            else if (item.type == "feature")
                fresh.features.add(item);
        }
        labelItems(fresh);
    }
    const juce::ScopedLock sl(lock);
    lists = std::move(fresh);
    return ok;
}

Inapplist::Item Inapplist::parseItem(const juce::var& entry)
{
    Item item;
    item.type = inapplistText(entry["type"]);
    // Only the exact text "yes" sets these two flags; a missing field leaves them false.
    item.isFree = inapplistText(entry["free"]) == "yes";
    item.isPreload = inapplistText(entry["preload"]) == "yes";
    item.normalPrice = inapplistNumber(entry["normal price"]);
    item.discount = inapplistNumber(entry["discount"]);
    item.title = inapplistText(entry["title"]);
    item.author = inapplistText(entry["author"]);
    item.bpm = inapplistNumber(entry["bpm"]);
    item.key = inapplistText(entry["key"]);
    item.resolution = inapplistText(entry["resolution"]);
    item.dateCreation = inapplistText(entry["date creation"]);
    item.dateNotification = inapplistText(entry["date notification"]);
    item.productId = inapplistText(entry["inapplink"]);
    item.artwork272 = resolveAddress(inapplistText(entry["artwork_272"]));
    item.artwork652 = resolveAddress(inapplistText(entry["artwork_652"]));
    item.picto = resolveAddress(inapplistText(entry["picto"]));
    item.preview = resolveAddress(inapplistText(entry["preview"]));
    item.previewVideo = resolveAddress(inapplistText(entry["preview_video"]));
    item.shortDescription = inapplistText(entry["short description"]);
    item.longDescription = inapplistText(entry["long description"]);
    // "resourcelink_fd" is preferred, and "resourcelink" is read only when the first is missing or
    // empty. The choice is made before resolving, so a first link that resolves to nothing does
    // not fall back to the second.
    const juce::String primary = inapplistText(entry["resourcelink_fd"]);
    item.resourceLink = resolveAddress(primary.isNotEmpty() ? primary : inapplistText(entry["resourcelink"]));
    item.externalStoreLink = inapplistText(entry["externalStoreLink"]);
    item.isAvailable = false;
    return item;
}

void Inapplist::labelItems(Lists& fresh)
{
    // The braces hold pointers because an initializer list copies its elements: changes made to
    // copied arrays would not reach fresh.
    for (auto* list : { &fresh.packs, &fresh.videoPacks, &fresh.effects, &fresh.features })
        for (auto& item : *list)
            item.isAvailable = true;
    // Effects and features keep an empty price label.
    for (auto* list : { &fresh.packs, &fresh.videoPacks })
        for (auto& item : *list)
            item.priceLabel = "DOWNLOAD";
}
} // namespace tarvelion_engine
