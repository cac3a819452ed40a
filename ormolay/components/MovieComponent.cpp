/*
 * Opens a single movie in a media player, shapes the component to the video and passes the
 * player's notices on to listeners. A load either opens the player at once or, without a window,
 * is left in the record until parentHierarchyChanged finds one. Statuses go through sendStatus to
 * the content listeners, the component itself among them, and come back as position and state
 * reports. A null record means closed, a record without a player means a waiting load. Listeners
 * may close the movie or delete the component, so the walks over them check what is left after
 * each call.
 */
#include "ormolay/components/MovieComponent.h"

#include "media/movie/MoviePlayer.h"

namespace ormolay
{
namespace
{
const juce::String readyText = "AVPlayerStatusReadyToPlay";
const juce::String failedText = "AVPlayerStatusFailed";
constexpr int timeScale = media::MoviePlayer::timeScale;

/** A URL to move-assign: JUCE's copy assignment copies an empty post-data block through memcpy
    from a null pointer. */
juce::URL copyOf(const juce::URL& url) { return juce::URL(url); }
} // namespace

/** The open movie, or a load that waits for a window. */
struct MovieComponent::PlayerRecord
{
    std::unique_ptr<media::MoviePlayer> player;
    // Pending values are set only in a fresh record, so at most one of the URL and the path is
    // filled.
    juce::URL pendingURL;
    juce::String pendingPath;
    juce::Array<MovieContentListener*> contentListeners;
};

MovieComponent::MovieComponent()
{
    // paint fills the whole area whether or not a movie is open, which JUCE expects of an opaque
    // component.
    setOpaque(true);
    setVisible(true);
}

// Closing an open movie still reports state 0, so registered listeners are called from here and
// must not have been deleted before.
MovieComponent::~MovieComponent() { closeMovie(); }

void MovieComponent::createRecord()
{
    record = std::make_unique<PlayerRecord>();
    // As the first entry, the component is the last one sendStatus tells.
    record->contentListeners.add(this);
}

bool MovieComponent::loadMovie(const juce::String& path, juce::uint8 style)
{
    if (getPeer() == nullptr)
    {
        // A waiting load goes too: parentHierarchyChanged asks for the URL first, so an older one
        // left in the record would win over this path.
        if (record != nullptr)
            closeMovie();
        createRecord();
        controlsStyle = style;
        record->pendingPath = path;
        return false;
    }
    if (record != nullptr && record->player != nullptr)
        closeMovie();
    if (record == nullptr)
        createRecord();
    // Set only once there is a window; getMoviePath is empty while the load waits.
    moviePath = path;
    // False means that the record went away while the player was set up, so pendingPath must not
    // be touched then.
    if (!openPlayer(path, style))
        return false;
    record->pendingPath.clear();
    return true;
}

bool MovieComponent::loadMovieURL(const juce::URL& url, juce::uint8 style)
{
    if (getPeer() == nullptr)
    {
        if (record != nullptr)
            closeMovie();
        createRecord();
        controlsStyle = style;
        record->pendingURL = copyOf(url);
        return false;
    }
    if (record != nullptr && record->player != nullptr)
        closeMovie();
    if (record == nullptr)
        createRecord();
    movieURL = copyOf(url);
    if (!openPlayer(url.toString(true), style))
        return false;
    record->pendingURL = juce::URL();
    return true;
}

// Needs a record, which both loads make beforehand. The player moves into it before fitToVideo
// runs, because new bounds lead to resized, which finds the player through the record.
bool MovieComponent::openPlayer(const juce::String& source, juce::uint8 style)
{
    auto player = std::make_unique<media::MoviePlayer>(source);
    // The player tells only while it lives, and it goes with the record: an old movie's notices
    // never reach the listeners of the next.
    player->onStatusChanged = [this](media::MoviePlayer::Status status) {
        if (status == media::MoviePlayer::Status::readyToPlay)
            sendStatus(readyText);
        else if (status == media::MoviePlayer::Status::failed)
            sendStatus(failedText);
    };
    player->onPeriodicTime = [this](media::MovieTime time) {
        const juce::WeakReference<MovieComponent> self(this);
        // A stall's state 2 is replaced by 1 at the next notice with a running rate. A listener
        // told here may delete the component, which is why self is asked before the position goes
        // out.
        reportState(isPlaying() ? 1 : 0);
        if (self != nullptr)
            reportPosition(time.seconds());
    };
    player->onEndOfItem = [this] { itemEnded(); };
    player->onPlaybackStalled = [this] { reportState(2); };
    player->onFrameChanged = [this] { repaint(); };
    // resized reaches only a player already in the record, so a new one is told the current size
    // here.
    player->setOutputSize(getWidth(), getHeight());
    record->player = std::move(player);
    controlsStyle = style;
    if (record != nullptr)
        fitToVideo();
    // setBounds in fitToVideo calls component listeners, and one of them may have closed the movie
    // by now.
    return record != nullptr;
}

void MovieComponent::sendStatus(const juce::String& status)
{
    if (record == nullptr)
        return;
    const juce::WeakReference<MovieComponent> self(this);
    auto& targets = record->contentListeners;
    for (int index = targets.size(); --index >= 0;)
    {
        // A listener may have removed others. With three, the call at index 2 may leave just one:
        // index 1 is then past the end and becomes 0. An empty array gives -1 and ends the walk.
        if (index >= targets.size())
            index = targets.size() - 1;
        if (index < 0)
            break;
        targets.getUnchecked(index)->movieStatusChanged(status);
        // targets refers into the record, so the walk cannot go on once the movie is closed or the
        // component deleted.
        if (self == nullptr || record == nullptr)
            return;
    }
}

void MovieComponent::movieStatusChanged(const juce::String& status)
{
    if (status == readyText)
    {
        // The video's size is known from here on.
        fitToVideo();
        reportPosition(0.0);
    }
    else if (status == failedText)
        reportState(0); // a movie that cannot be read is stopped
}

// Shrinks the component around its own centre to the video's shape. In bounds of 400 x 400 at 0, 0
// a video of 800 x 400 gets the scale 0.5, thus 400 x 200 at 0, 100. Neither side grows, so a
// later fit starts from the already reduced bounds.
void MovieComponent::fitToVideo()
{
    const auto size = getVideoSize();
    // A size not known yet is 0, 0 and would be divided by; movieStatusChanged fits again when the
    // player is ready.
    if (size.x < 1 || size.y < 1 || getWidth() < 1 || getHeight() < 1)
        return;
    const double scale = juce::jmin((double) getWidth() / size.x, (double) getHeight() / size.y);
    const int width = (int) (size.x * scale);
    const int height = (int) (size.y * scale);
    setBounds(getX() + (getWidth() - width) / 2, getY() + (getHeight() - height) / 2, width, height);
}

// Looping or not, the movie goes back to the start. State 0 is reported only without looping, and
// last, since a listener may delete the component.
void MovieComponent::itemEnded()
{
    auto* player = getPlayer();
    if (player == nullptr)
        return;
    player->seek({ 0, timeScale });
    if (looping)
        return; // still running, the player plays the movie again
    if (player->getRate() != 0.0f)
        player->pause();
    player->seek({ 0, timeScale });
    reportState(0);
}

void MovieComponent::closeMovie()
{
    if (record != nullptr)
    {
        if (auto* player = record->player.get())
        {
            // Silenced before the pause and the seek, so that neither can set off a notice in the
            // middle of closing.
            player->onStatusChanged = nullptr;
            player->onPeriodicTime = nullptr;
            player->onEndOfItem = nullptr;
            player->onPlaybackStalled = nullptr;
            if (player->getRate() != 0.0f)
                player->pause();
            player->seek({ 0, timeScale });
            const juce::WeakReference<MovieComponent> self(this);
            // The record and the path still stand while listeners hear this, so they can ask which
            // movie has ended. A load that only waited is dropped without a report.
            reportState(0);
            if (self == nullptr)
                return;
        }
        record.reset();
    }
    moviePath.clear();
    movieURL = juce::URL();
    repaint();
}

// Without a player nothing is remembered: a play asked for while the load waits is not made up for
// later.
void MovieComponent::play()
{
    if (auto* player = getPlayer())
    {
        player->play();
        reportState(1);
    }
}

void MovieComponent::stop()
{
    if (auto* player = getPlayer())
    {
        if (player->getRate() != 0.0f)
            player->pause();
        player->seek({ 0, timeScale });
        reportState(0);
    }
}

void MovieComponent::rewind()
{
    if (auto* player = getPlayer())
        player->seek({ 0, timeScale });
}

// Seconds become ticks of timeScale, with the fraction of a tick cut off. No state or position is
// reported from here.
void MovieComponent::setPosition(double seconds)
{
    if (auto* player = getPlayer())
        player->seek({ (juce::int64)(seconds * timeScale), timeScale });
}

double MovieComponent::getPosition() const
{
    const auto* player = getPlayer();
    return player != nullptr ? player->getCurrentTime().seconds() : 0.0;
}

double MovieComponent::getDuration() const
{
    const auto* player = getPlayer();
    return player != nullptr ? player->getDuration().seconds() : 0.0;
}

void MovieComponent::setVolume(float volume)
{
    if (auto* player = getPlayer())
        player->setVolume(volume);
}

float MovieComponent::getVolume() const
{
    const auto* player = getPlayer();
    return player != nullptr ? player->getVolume() : 0.0f;
}

// Answered from the player's rate, not from the state last reported.
bool MovieComponent::isPlaying() const
{
    const auto* player = getPlayer();
    return player != nullptr && player->getRate() != 0.0f;
}

bool MovieComponent::isOpen() const { return record != nullptr; }
// Kept in the component, not the record, so it outlasts closeMovie and the next load. itemEnded
// reads it, so a change counts from the next end on.
void MovieComponent::setLooping(bool shouldLoop) { looping = shouldLoop; }
bool MovieComponent::isLooping() const { return looping; }
juce::uint8 MovieComponent::getControlsStyle() const { return controlsStyle; }
const juce::String& MovieComponent::getMoviePath() const { return moviePath; }

juce::Point<int> MovieComponent::getVideoSize() const
{
    const auto* player = getPlayer();
    return player != nullptr ? player->getNaturalSize() : juce::Point<int>();
}

media::MoviePlayer* MovieComponent::getPlayer() const { return record != nullptr ? record->player.get() : nullptr; }

void MovieComponent::addListener(Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere(listener);
}

void MovieComponent::removeListener(Listener* listener) { listeners.removeFirstMatchingValue(listener); }

void MovieComponent::reportPosition(double seconds)
{
    // Last added first; a listener may remove listeners or delete the component.
    const juce::WeakReference<MovieComponent> self(this);
    for (int index = listeners.size(); --index >= 0;)
    {
        if (index >= listeners.size())
            index = listeners.size() - 1;
        if (index < 0)
            break;
        listeners.getUnchecked(index)->moviePositionChanged(this, seconds);
        if (self == nullptr)
            return;
    }
}

// The component may be gone on return: a caller makes this its last step or holds a weak
// reference.
void MovieComponent::reportState(int state)
{
    const juce::WeakReference<MovieComponent> self(this);
    for (int index = listeners.size(); --index >= 0;)
    {
        if (index >= listeners.size())
            index = listeners.size() - 1;
        if (index < 0)
            break;
        listeners.getUnchecked(index)->moviePlayStateChanged(this, state);
        if (self == nullptr)
            return;
    }
}

void MovieComponent::paint(juce::Graphics& g)
{
    if (record == nullptr)
    {
        g.fillAll(juce::Colour(0xFF32CD32));
        return;
    }
    g.fillAll(juce::Colours::black);
    if (auto* player = record->player.get())
    {
        const auto& frame = player->getCurrentFrame();
        // The frame is stretched over the full bounds; it is fitToVideo that gives them the
        // video's proportions.
        if (frame.isValid())
            g.drawImage(frame, getLocalBounds().toFloat());
    }
}

void MovieComponent::resized()
{
    if (auto* player = getPlayer())
        player->setOutputSize(getWidth(), getHeight());
}

void MovieComponent::parentHierarchyChanged()
{
    if (getPeer() == nullptr || record == nullptr || record->player != nullptr)
        return;
    // Copies are passed because the loads take references, and the record holding the originals
    // may be cleared or closed while they run.
    if (record->pendingURL.toString(true).isNotEmpty())
        loadMovieURL(juce::URL(record->pendingURL), controlsStyle);
    else if (record->pendingPath.isNotEmpty())
        loadMovie(juce::String(record->pendingPath), controlsStyle);
}
} // namespace ormolay
