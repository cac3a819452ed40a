// A JACK client whose every cycle takes 100 ms, for the engine's device tests: the server applies a
// connection made meanwhile only once that cycle has ended, as a server that lags behind does. Its
// port "lagging:in" shows that it runs; it runs until it is stopped.
#include <jack/jack.h>

#include <cstdio>
#include <unistd.h>

int main()
{
    jack_client_t* client = jack_client_open("lagging", JackNoStartServer, nullptr);
    if (client == nullptr)
    {
        std::fputs("lagging: no JACK server\n", stderr);
        return 1;
    }
    jack_set_process_callback(
        client,
        [](jack_nframes_t, void*) {
            usleep(100000);
            return 0;
        },
        nullptr);
    if (jack_activate(client) != 0
        || jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0) == nullptr)
    {
        std::fputs("lagging: the client did not start\n", stderr);
        return 1;
    }
    for (;;)
        pause();
}
