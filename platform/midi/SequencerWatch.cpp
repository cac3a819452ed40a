#include "platform/midi/SequencerWatch.h"

#include "foundation/realtime/AudioToMessageRelay.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

namespace platform::midi
{
namespace
{
constexpr int maxAnnouncementsPerWake = 64;
constexpr int maxSequencerDescriptors = 4;
constexpr int retryOpenMs = 2000;

bool isAnnouncement(const snd_seq_event_t& event)
{
    switch (event.type)
    {
        case SND_SEQ_EVENT_CLIENT_START:
        case SND_SEQ_EVENT_CLIENT_EXIT:
        case SND_SEQ_EVENT_CLIENT_CHANGE:
        case SND_SEQ_EVENT_PORT_START:
        case SND_SEQ_EVENT_PORT_EXIT:
        case SND_SEQ_EVENT_PORT_CHANGE: return true;
        default: return false;
    }
}

class SequencerWatch : public DeviceWatch
{
public:
    SequencerWatch(std::function<void()> changed, int wakeDescriptor)
        : relay(std::move(changed)), wake(wakeDescriptor), thread([this] { run(); })
    {
    }

    ~SequencerWatch() override
    {
        quitting.store(true);
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake, &one, sizeof(one));
        thread.join();
        ::close(wake);
    }

private:
    void run()
    {
        pthread_setname_np(pthread_self(), "MidiWatch");
        while (!quitting.load())
        {
            if (sequencer == nullptr && openSequencer())
                relay.request(); // a sequencer now: its devices are new to whoever follows the lists
            if (sequencer != nullptr)
                waitForAnnouncements();
            else
                waitForSequencerFile();
        }
        closeSequencer();
    }

    bool openSequencer()
    {
        // Asked first: without the file the library would only fail, and report it.
        if (::access(sequencerDevicePath, R_OK | W_OK) != 0)
            return false;
        if (snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0)
        {
            sequencer = nullptr;
            return false;
        }
        snd_seq_set_client_name(sequencer, "Tarvelion device watch");
        // Written to by the announcements alone: no other client lists it as an output.
        const int port =
            snd_seq_create_simple_port(sequencer, "announcements", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                       SND_SEQ_PORT_TYPE_APPLICATION);
        if (port < 0 || snd_seq_connect_from(sequencer, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0)
        {
            closeSequencer();
            return false;
        }
        return true;
    }

    void closeSequencer()
    {
        if (sequencer != nullptr)
            snd_seq_close(sequencer);
        sequencer = nullptr;
    }

    void waitForAnnouncements()
    {
        std::array<pollfd, maxSequencerDescriptors + 1> descriptors {};
        descriptors[0] = { wake, POLLIN, 0 };
        const int count = juce::jlimit(0, maxSequencerDescriptors, snd_seq_poll_descriptors_count(sequencer, POLLIN));
        const int filled = snd_seq_poll_descriptors(sequencer, descriptors.data() + 1, (unsigned int) count, POLLIN);
        if (filled <= 0)
        {
            lostSequencer();
            return;
        }
        if (::poll(descriptors.data(), (nfds_t) (filled + 1), -1) < 0)
        {
            if (errno != EINTR)
                lostSequencer();
            return;
        }
        if (quitting.load())
            return;
        bool lost = false;
        for (int i = 1; i <= filled; ++i)
            lost = lost || (descriptors[(size_t) i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        bool announced = false;
        for (int read = 0; read < maxAnnouncementsPerWake; ++read)
        {
            snd_seq_event_t* event = nullptr;
            const int result = snd_seq_event_input(sequencer, &event);
            if (result == -EAGAIN || result == -EINTR)
                break;
            if (result == -ENOSPC)
            {
                announced = true; // the queue overran: something changed, whatever was lost
                continue;
            }
            if (result < 0 || event == nullptr)
            {
                lost = true;
                break;
            }
            announced = announced || isAnnouncement(*event);
        }
        if (lost)
            lostSequencer();
        else if (announced)
            relay.request();
    }

    void lostSequencer()
    {
        closeSequencer();
        relay.request();
        // A sequencer that opens but fails at once again is tried again now and then, not in a loop.
        pollfd only { wake, POLLIN, 0 };
        ::poll(&only, 1, retryOpenMs);
    }

    /** Sleeps until something is made in /dev or /dev/snd (or the watch ends). */
    void waitForSequencerFile()
    {
        if (::access(sequencerDevicePath, R_OK | W_OK) == 0)
        {
            // The file is there but the sequencer would not open: no file event will come, so it
            // is tried again now and then.
            pollfd only { wake, POLLIN, 0 };
            ::poll(&only, 1, retryOpenMs);
            return;
        }
        const int notify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (notify < 0)
        {
            // Nothing to wake on but the end: the lists stay empty, as they are without a sequencer.
            pollfd only { wake, POLLIN, 0 };
            ::poll(&only, 1, -1);
            return;
        }
        ::inotify_add_watch(notify, "/dev", IN_CREATE | IN_MOVED_TO);
        ::inotify_add_watch(notify, "/dev/snd", IN_CREATE | IN_MOVED_TO | IN_ATTRIB);
        // Made between the first look and the watches above: seen now.
        if (::access(sequencerDevicePath, R_OK | W_OK) != 0)
        {
            std::array<pollfd, 2> descriptors { { { wake, POLLIN, 0 }, { notify, POLLIN, 0 } } };
            ::poll(descriptors.data(), descriptors.size(), -1);
        }
        ::close(notify);
    }

    realtime::AudioToMessageRelay::Client relay;
    const int wake;
    std::atomic<bool> quitting { false };
    snd_seq_t* sequencer = nullptr; // the watch's thread's
    std::thread thread;
};
} // namespace

std::unique_ptr<DeviceWatch> watchSequencer(std::function<void()> changed)
{
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0)
        return nullptr;
    return std::make_unique<SequencerWatch>(std::move(changed), wake);
}
} // namespace platform::midi
