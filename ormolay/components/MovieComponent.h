#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace media
{
class MoviePlayer;
}

namespace ormolay
{
/** Told the status texts of a movie's player: "AVPlayerStatusReadyToPlay" or "AVPlayerStatusFailed". */
class MovieContentListener
{
public:
    virtual ~MovieContentListener() = default;
    virtual void movieStatusChanged(const juce::String& status) = 0;
};

/** Plays a movie file or URL inside the interface and paints its frames, fitted to the video's
    aspect ratio. Made by program code (no skin tag). A movie is opened only once the component is
    in a window: a load asked for earlier waits and is carried out when the component gets one.

    Listeners hear the play position every 25 ms of playing and the play state (0 stopped, 1
    playing, 2 stalled), always on the message thread. The movie's sound is the player's audio
    source (getPlayer); nothing plays it unless a caller routes it. */
class MovieComponent : public juce::Component, public MovieContentListener
{
public:
    class Listener
    {
    public:
        virtual void moviePositionChanged(MovieComponent* component, double positionSeconds) = 0;
        /** 0 stopped, 1 playing, 2 stalled. */
        virtual void moviePlayStateChanged(MovieComponent* component, int state) = 0;

    protected:
        ~Listener() = default;
    };

    MovieComponent();
    ~MovieComponent() override;

    /** Opens the movie at path (controls style kept for getControlsStyle). Without a window the load
        waits for one and false is answered; otherwise true once the player is made (whether the
        movie can be read comes later, as a status). */
    bool loadMovie(const juce::String& path, juce::uint8 controlsStyle);
    /** The same for a "file", "http" or "https" URL. */
    bool loadMovieURL(const juce::URL& url, juce::uint8 controlsStyle);
    /** Ends the movie (state 0 to the listeners) and forgets it and any waiting load. */
    void closeMovie();

    void play();
    /** Pauses, goes back to the start and reports state 0. */
    void stop();
    void rewind();
    void setPosition(double seconds);
    double getPosition() const;
    double getDuration() const;
    void setVolume(float volume);
    float getVolume() const;
    bool isPlaying() const;
    /** A movie is loaded or waits for a window. */
    bool isOpen() const;
    void setLooping(bool shouldLoop);
    bool isLooping() const;
    juce::uint8 getControlsStyle() const;
    const juce::String& getMoviePath() const;
    /** The natural size of the movie's video; 0, 0 when there is none (yet). */
    juce::Point<int> getVideoSize() const;

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    /** The open movie's player (its audio source among others); null without one. */
    media::MoviePlayer* getPlayer() const;

    void movieStatusChanged(const juce::String& status) override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;

private:
    struct PlayerRecord;

    bool openPlayer(const juce::String& source, juce::uint8 controlsStyle);
    void createRecord();
    void fitToVideo();
    void itemEnded();
    void sendStatus(const juce::String& status);
    void reportPosition(double seconds);
    void reportState(int state);

    juce::Array<Listener*> listeners;
    juce::String moviePath;
    juce::URL movieURL;
    juce::uint8 controlsStyle = 0;
    bool looping = false;
    std::unique_ptr<PlayerRecord> record;

    JUCE_DECLARE_WEAK_REFERENCEABLE(MovieComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MovieComponent)
};
} // namespace ormolay
