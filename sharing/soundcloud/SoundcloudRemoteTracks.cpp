// SoundCloud's remote tracks: the folder tree, search, charts, the user's folders, pasted links,
// and the names that come back to a playable stream address.

#include "settings/ProgramServices.h"
#include "sharing/WebRequests.h"
#include "sharing/soundcloud/SoundcloudService.h"

namespace remote_media
{
namespace
{
const juce::String trackPrefix = "remote-track://";
const juce::String listingRoot = "remote-track://SoundCloud/";

juce::String jsonText(const juce::var& json, const char* name) { return json.getProperty(name, {}).toString(); }

bool jsonIsTrue(const juce::var& value)
{
    return value.isBool() ? static_cast<bool>(value) : value.toString() == "true";
}

struct ListingRelay
{
    ListingProgressCallback callback;
    void* context;

    static bool relay(void* self, int sent, int total)
    {
        const auto& progress = *static_cast<ListingRelay*>(self);
        if (progress.callback == nullptr)
            return true;
        return progress.callback(progress.context, total > 0 ? static_cast<double>(sent) / total : 1.0);
    }
};

/** The API host's address with the query parameters in order. */
juce::URL listingURL(const juce::String& host, const juce::String& path,
                     std::initializer_list<std::pair<juce::String, juce::String>> parameters)
{
    auto url = makeHostURL(host, path);
    for (const auto& [name, value] : parameters)
        url = url.withParameter(name, value);
    return url;
}
} // namespace

const juce::StringArray& SoundcloudService::getGenres()
{
    static const juce::StringArray genres {
        "soundcloud:genres:all-music;All music genres",
        "soundcloud:genres:all-audio;All audio genres",
        "soundcloud:genres:alternativerock;Alternative Rock",
        "soundcloud:genres:ambient;Ambient",
        "soundcloud:genres:classical;Classical",
        "soundcloud:genres:country;Country",
        "soundcloud:genres:danceedm;Dance & EDM",
        "soundcloud:genres:dancehall;Dancehall",
        "soundcloud:genres:deephouse;Deep House",
        "soundcloud:genres:disco;Disco",
        "soundcloud:genres:drumbass;Drum & Bass",
        "soundcloud:genres:dubstep;Dubstep",
        "soundcloud:genres:electronic;Electronic",
        "soundcloud:genres:folksingersongwriter;Folk & Singer-Songwriter",
        "soundcloud:genres:hiphoprap;Hip-hop & Rap",
        "soundcloud:genres:house;House",
        "soundcloud:genres:indie;Indie",
        "soundcloud:genres:jazzblues;Jazz & Blues",
        "soundcloud:genres:latin;Latin",
        "soundcloud:genres:metal;Metal",
        "soundcloud:genres:piano;Piano",
        "soundcloud:genres:pop;Pop",
        "soundcloud:genres:rbsoul;R&B & Soul",
        "soundcloud:genres:reggae;Reggae",
        "soundcloud:genres:reggaeton;Reggaeton",
        "soundcloud:genres:rock;Rock",
        "soundcloud:genres:soundtrack;Soundtrack",
        "soundcloud:genres:techno;Techno",
        "soundcloud:genres:trance;Trance",
        "soundcloud:genres:trap;Trap",
        "soundcloud:genres:triphop;Triphop",
        "soundcloud:genres:world;World",
        "soundcloud:genres:audiobooks;Audiobooks",
        "soundcloud:genres:business;Business",
        "soundcloud:genres:comedy;Comedy",
        "soundcloud:genres:entertainment;Entertainment",
        "soundcloud:genres:learning;Learning",
        "soundcloud:genres:newspolitics;News & Politics",
        "soundcloud:genres:religionspirituality;Religion & Spirituality",
        "soundcloud:genres:science;Science",
        "soundcloud:genres:sports;Sports",
        "soundcloud:genres:storytelling;Storytelling",
        "soundcloud:genres:technology;Technology",
    };
    return genres;
}

juce::int64 SoundcloudService::parseCreatedAt(const juce::String& value)
{
    const juce::String date = value.upToFirstOccurrenceOf(" ", false, false);
    const juce::String rest = value.fromFirstOccurrenceOf(" ", false, false);
    const juce::String time = rest.upToFirstOccurrenceOf(" ", false, false);
    const juce::String zone = rest.fromFirstOccurrenceOf(" ", false, false).trim();
    const auto dateParts = juce::StringArray::fromTokens(date, "/", "");
    const auto timeParts = juce::StringArray::fromTokens(time, ":", "");
    // The service writes its times in UTC ("+0000"): the instant does not depend on the local zone.
    const juce::Time moment(dateParts[0].getIntValue(), dateParts[1].getIntValue() - 1, dateParts[2].getIntValue(),
                            timeParts[0].getIntValue(), timeParts[1].getIntValue(), timeParts[2].getIntValue(), 0,
                            false);
    juce::int64 offsetMs = 0;
    if (zone.length() == 5 && (zone[0] == '+' || zone[0] == '-') && zone.substring(1).containsOnly("0123456789"))
    {
        const int minutes = zone.substring(1, 3).getIntValue() * 60 + zone.substring(3, 5).getIntValue();
        offsetMs = static_cast<juce::int64>(minutes) * 60000 * (zone[0] == '-' ? -1 : 1);
    }
    return moment.toMilliseconds() - offsetMs;
}

RemoteItem SoundcloudService::makeTrack(const juce::var& json, const juce::String& parentPath,
                                        const juce::String& credential)
{
    RemoteItem item;
    item.service = core::Ref<Service>(this);
    item.title = jsonText(json, "title");
    item.path = parentPath + "/" + jsonText(json, "id");
    const bool streamable = jsonIsTrue(json.getProperty("streamable", {}));
    const bool downloadable = jsonIsTrue(json.getProperty("downloadable", {}));
    if (!streamable && !downloadable)
        return item;
    const juce::String address = streamable ? jsonText(json, "stream_url") : jsonText(json, "download_url");
    const juce::String uri = jsonText(json, "uri");
    if (address.isNotEmpty())
    {
        if (credential.isNotEmpty())
        {
            const juce::String owner = jsonText(json, "sharing") == "private" ? "private:" + credential : credential;
            item.playableName = trackPrefix + owner + "@" + infos.name + "/" + address;
        }
        else
        {
            item.playableName = listingRoot + address;
        }
    }
    else if (uri.isNotEmpty())
    {
        item.playableName = trackPrefix + infos.name + "/uri=" + uri;
    }
    item.idName = listingRoot + "id/" + jsonText(json, "id");
    const auto user = json.getProperty("user", {});
    auto& properties = item.properties;
    properties.set("artist", user.getProperty("username", {}));
    properties.set("title", json.getProperty("title", {}));
    properties.set("duration", json.getProperty("duration", {}));
    properties.set("bpm", json.getProperty("bpm", {}));
    properties.set("key", json.getProperty("key_signature", {}));
    properties.set("genre", json.getProperty("genre", {}));
    properties.set("permalink", json.getProperty("permalink_url", {}));
    const auto artwork = json.getProperty("artwork_url", {});
    properties.set("artworkUrl", artwork.isString() ? artwork : user.getProperty("avatar_url", {}));
    if (artwork.isString())
        properties.set("artworkUrl-big", artwork.toString().replace("-large", "-t300x300"));
    properties.set("year", json.getProperty("release_year", {}));
    properties.set("label", json.getProperty("label_name", {}));
    properties.set("dateCreated", parseCreatedAt(jsonText(json, "created_at")));
    return item;
}

bool SoundcloudService::checkAccess(const juce::String& remotePath)
{
    for (const char* personal :
         { "SoundCloud/tracks", "SoundCloud/streams", "SoundCloud/sets", "SoundCloud/favorites" })
        if (remotePath.contains(personal))
            return authenticate(true, false);
    return true;
}

RemoteItemListing SoundcloudService::listRemoteItems(const juce::String& remotePath, bool folders, bool tracks,
                                                     const juce::String& query, int offset, int limit,
                                                     ListingProgressCallback progressCallback, void* context)
{
    if (limit == -1 || limit > 200)
        limit = 200;
    limit = juce::jmax(1, limit);
    offset = juce::jlimit(0, 8000, offset);
    RemoteItemListing listing;
    listing.total = -1;
    listing.offset = offset;

    juce::String path = remotePath;
    if (path.containsChar('@'))
        path = trackPrefix + path.fromFirstOccurrenceOf("@", false, false);

    const bool signedIn = !token->isEmpty();
    const juce::String credential = signedIn ? token->getUserId() : juce::String();
    // The token goes in a header, never into an address that could end up in a log.
    const juce::String authorization = signedIn ? token->getAuthorizationHeader() : juce::String();
    const juce::String limitText(limit), offsetText(offset);
    const juce::String filter = "streamable,downloadable";
    ListingRelay relay { progressCallback, context };
    const auto get = [&](const juce::URL& url, bool withToken) {
        return parseJsonReply(sendRequest(url, &ListingRelay::relay, &relay, withToken ? authorization : juce::String(),
                                          "application/x-www-form-urlencoded", "GET", false, false, nullptr));
    };
    const auto addWhenPlayable = [&](const juce::var& json, const juce::String& parent, const juce::String& owner) {
        auto item = makeTrack(json, parent, owner);
        if (item.playableName.isNotEmpty())
            listing.items.add(item);
    };
    // Tracks that can be neither streamed nor downloaded are skipped everywhere.
    const auto addTrack = [&](const juce::var& json, const juce::String& parent, const juce::String& owner) {
        if (jsonIsTrue(json.getProperty("streamable", {})) || jsonIsTrue(json.getProperty("downloadable", {})))
            listing.items.add(makeTrack(json, parent, owner));
    };
    const auto addFolder = [&](const juce::String& title, const juce::String& folderPath, bool containsTracks) {
        RemoteItem item;
        item.service = core::Ref<Service>(this);
        item.title = title;
        item.path = folderPath;
        item.containsTracks = containsTracks;
        item.containsFolders = !containsTracks;
        listing.items.add(item);
    };
    const auto search = [&](const juce::String& searchText) {
        if (searchText.isEmpty())
            return;
        auto url = listingURL(infos.apiHost, "/tracks.json", { { "client_id", infos.clientId } });
        if (searchText.contains("query="))
        {
            const juce::URL form("http://localhost/"
                                 + (searchText.startsWithChar('?') ? searchText : "?" + searchText));
            const int index = form.getParameterNames().indexOf("query");
            if (index >= 0)
                url = url.withParameter("q", form.getParameterValues()[index]);
        }
        else
        {
            url = url.withParameter("q", searchText);
        }
        url = url.withParameter("limit", limitText).withParameter("offset", offsetText).withParameter("filter", filter);
        const auto reply = get(url, true);
        if (const auto* array = reply.getArray())
            for (const auto& track : *array)
                addWhenPlayable(track, path, credential);
    };

    if (query.isNotEmpty())
    {
        search(query);
        return listing;
    }
    if (path.startsWith(listingRoot + "search"))
    {
        search(path.fromFirstOccurrenceOf(listingRoot + "search/", false, false));
    }
    else if (path == listingRoot)
    {
        if (folders)
        {
            const bool blank = tarvelion_program::getProgramServices().hasFeatureAt(25);
            addFolder("Stream", listingRoot + "streams", true);
            addFolder(blank ? "Playlists " : "Playlists", listingRoot + "sets", false);
            addFolder("Favorites", listingRoot + "favorites", true);
            addFolder("Tracks", listingRoot + "tracks", true);
            addFolder("Explore", listingRoot + "explore", false);
        }
    }
    else if (path.startsWith(listingRoot + "id/"))
    {
        const juce::String id = path.fromFirstOccurrenceOf(listingRoot + "id/", false, false);
        const auto reply = get(listingURL(infos.apiHost, "/tracks/" + id + ".json",
                                          { { "client_id", infos.clientId }, { "filter", filter } }),
                               false);
        if (reply.isObject())
            addWhenPlayable(reply, path, credential);
    }
    else if (path.startsWith(listingRoot + "explore"))
    {
        const juce::String key = path.fromFirstOccurrenceOf(listingRoot + "explore/", false, false);
        if (key.isEmpty() && folders)
        {
            for (const auto& row : getGenres())
            {
                juce::StringArray parts;
                parts.addTokens(row, ";", "\"");
                addFolder(parts[1], path + "/" + parts[0], true);
            }
        }
        else if (key.isNotEmpty() && tracks)
        {
            auto url = juce::URL(makeHostURL(infos.apiV2Host, "/charts").toString(false)
                                 + "?kind=top&genre=" + juce::URL::addEscapeChars(key, true));
            url = url.withParameter("client_id", infos.clientId)
                      .withParameter("limit", limitText)
                      .withParameter("offset", offsetText)
                      .withParameter("filter", filter);
            const auto collection = get(url, false).getProperty("collection", {});
            if (const auto* array = collection.getArray())
                for (const auto& entry : *array)
                    addTrack(entry.getProperty("track", {}), path, {});
        }
    }
    else if (path.startsWith(listingRoot + "tracks"))
    {
        if (tracks && signedIn)
        {
            const auto url = listingURL(infos.apiHost, "/me/tracks.json",
                                        { { "limit", limitText }, { "offset", offsetText }, { "filter", filter } });
            const auto reply = parseJsonReply(postURL(url, authorization, {}, false, false));
            if (const auto* array = reply.getArray())
                for (const auto& track : *array)
                    addTrack(track, path, credential);
        }
    }
    else if (path.startsWith(listingRoot + "streams"))
    {
        if (tracks && signedIn)
        {
            const auto url = listingURL(
                infos.apiHost, "/me/activities/tracks/affiliated.json",
                { { "type", "track" }, { "limit", limitText }, { "offset", offsetText }, { "filter", filter } });
            const auto collection = get(url, true).getProperty("collection", {});
            if (const auto* array = collection.getArray())
                for (const auto& entry : *array)
                    addTrack(entry.getProperty("origin", {}), path, credential);
        }
    }
    else if (path.startsWith(listingRoot + "sets"))
    {
        if (signedIn)
        {
            const juce::String playlistId = path.fromFirstOccurrenceOf(listingRoot + "sets/", false, false);
            const auto reply = get(listingURL(infos.apiHost, "/me/playlists.json", { { "filter", filter } }), true);
            if (const auto* playlists = reply.getArray())
                for (const auto& playlist : *playlists)
                {
                    if (playlistId.isEmpty() && folders)
                        addFolder(jsonText(playlist, "title"), listingRoot + "sets/" + jsonText(playlist, "id"), true);
                    else if (playlistId.isNotEmpty() && tracks && jsonText(playlist, "id") == playlistId)
                        if (const auto* list = playlist.getProperty("tracks", {}).getArray())
                            for (const auto& track : *list)
                                addWhenPlayable(track, path, credential);
                }
        }
    }
    else if (path.startsWith(listingRoot + "favorites"))
    {
        if (tracks && signedIn)
        {
            const auto reply = get(listingURL(infos.apiHost, "/me/favorites.json", { { "filter", filter } }), true);
            if (const auto* array = reply.getArray())
                for (const auto& track : *array)
                    addWhenPlayable(track, path, credential);
        }
    }
    else if (path.startsWith("http"))
    {
        const auto reply =
            get(listingURL(infos.apiHost, "/resolve.json", { { "client_id", infos.clientId }, { "url", path } }), true);
        if (const auto* list = reply.getProperty("tracks", {}).getArray())
        {
            for (const auto& track : *list)
                addWhenPlayable(track, path, {});
        }
        else if (reply.isObject())
        {
            addWhenPlayable(reply, path, credential);
        }
    }
    return listing;
}

juce::URL SoundcloudService::getStreamURL(const juce::String& remotePath, juce::String& extraHeaders)
{
    extraHeaders = {};
    juce::String rest = remotePath.fromFirstOccurrenceOf(trackPrefix, false, false);
    juce::String credential;
    const juce::String marker = "@" + infos.name + "/";
    if (rest.containsChar('@'))
    {
        credential = rest.upToLastOccurrenceOf("@", false, false);
        rest = rest.fromFirstOccurrenceOf(marker, false, true);
    }
    else if (rest.startsWith(infos.name + "/"))
    {
        rest = rest.substring(infos.name.length() + 1);
    }
    if (rest.isEmpty())
        return {};
    if (rest.startsWith("uri="))
    {
        const auto reply =
            parseJsonReply(readURL(juce::URL(rest.substring(4)).withParameter("client_id", infos.clientId), false));
        if (jsonIsTrue(reply.getProperty("streamable", {})))
            rest = jsonText(reply, "stream_url");
        else if (jsonIsTrue(reply.getProperty("downloadable", {})))
            rest = jsonText(reply, "download_url");
        else
            rest = {};
        if (rest.isEmpty())
            return {};
    }
    juce::URL url(rest);
    // The reader opens this address itself: a private track needs the token in it.
    if (!token->isEmpty() && credential.startsWith("private:"))
        url = url.withParameter("oauth_token", token->getAccessToken(true));
    return url.withParameter("client_id", infos.clientId);
}
} // namespace remote_media
