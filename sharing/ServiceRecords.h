#pragma once

#include "foundation/core/RefCounted.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace remote_media
{
class AccentLookAndFeel;
class AuthInfo;
class Service;
class StrongAccentLookAndFeel;

/** The signed-in user's public information, as a service's user request answered it. A record
    is never changed once published: the token swaps in a new one. */
struct UserInfo
{
    juce::String userId;
    juce::String userName;
    juce::String pictureURL;
    /** Further counters and links of the service. */
    juce::NamedValueSet properties;
};

/** The description of one service: names, images, colours and its OAuth parameters. Owned by
    its service, built once from the service configuration. */
class ServiceInfos
{
public:
    /** Builds both look-and-feels from the colours. */
    ServiceInfos(const juce::String& name, juce::Colour accentColour, juce::Colour secondColour);
    virtual ~ServiceInfos();

    /** A new user-information record for the token (empty texts when the token is empty or the
        request failed). Called on the token's thread. */
    virtual std::unique_ptr<UserInfo> fetchUserInfo(AuthInfo& token) = 0;

    juce::String name;
    juce::Image logo;
    juce::Image icon;
    juce::Image alternateIcon;
    std::unique_ptr<AccentLookAndFeel> accentLookAndFeel;
    std::unique_ptr<StrongAccentLookAndFeel> strongAccentLookAndFeel;
    juce::Colour accentColour;
    juce::Colour secondColour;
    juce::String clientId;
    juce::String clientSecret;
    juce::String redirectUri;
    juce::String responseType;
    juce::String scope;
    juce::String state;
    juce::String authorizeUrl;
    juce::String tokenUrl;
    juce::String revokeUrl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ServiceInfos)
};

/** One timed entry of a recording. */
struct TrackListEntry
{
    juce::String artist;
    juce::String title;
    /** Milliseconds from the start of the recording. */
    int startTime = 0;
    juce::Image image;
};

/** What one upload sends. */
class UploadDetails
{
public:
    UploadDetails() = default;
    UploadDetails(const UploadDetails&) = default;
    UploadDetails& operator=(const UploadDetails&) = default;
    virtual ~UploadDetails() = default;

    juce::Array<TrackListEntry> getTrackList() const { return trackList; }

    /** The file sent: sourceFile, or a converted copy that the upload task writes first. */
    juce::String uploadFile;
    juce::String sourceFile;
    juce::String title;
    juce::String description;
    juce::Image artwork;
    bool useDefaultArtwork = false;
    bool showProgress = false;
    bool showResult = false;
    /** Handed to the conversion job. */
    int quality = 0;
    juce::StringArray tags;
    /** Tags the program adds; they count against maxTags. */
    juce::StringArray extraTags;
    juce::Array<TrackListEntry> trackList;
    /** The most tags the service takes in all; -1: no limit. */
    int maxTags = -1;
};

/** How one upload ended. */
class UploadResult
{
public:
    explicit UploadResult(bool success = false) : failed(!success) {}
    UploadResult(const UploadResult&) = default;
    UploadResult& operator=(const UploadResult&) = default;
    virtual ~UploadResult() = default;

    /** Fills the result from the service's reply; nothing here. */
    virtual void parse(const juce::String& reply) { juce::ignoreUnused(reply); }

    /** The shared failed result (the user gave up). */
    static const UploadResult failedResult;

    bool failed = true;
    juce::String message;
    juce::String code;
    juce::String identifier;
    juce::String thumbnailUrl;
    juce::String summary;
    juce::Image image;
    /** Label to address, in insertion order. */
    juce::StringPairArray links { true };
};

/** One folder or track of a service's listing. */
struct RemoteItem
{
    RemoteItem();
    RemoteItem(const RemoteItem& other);
    RemoteItem& operator=(const RemoteItem& other);
    ~RemoteItem();

    int kind = 1;
    core::Ref<Service> service;
    /** "remote-track://" + service name + "/id/" + track id; empty for folders. */
    juce::String idName;
    juce::String path;
    juce::String playableName;
    juce::String title;
    bool containsTracks = false;
    bool containsFolders = false;
    juce::NamedValueSet properties;
};

/** The answer of a listing. */
struct RemoteItemListing
{
    juce::Array<RemoteItem> items;
    juce::String text;
    /** -1 when the service does not tell. */
    int total = 0;
    int offset = 0;
};
} // namespace remote_media
