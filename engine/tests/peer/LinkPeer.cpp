// A Link peer in a process of its own, for the engine's Link tests: it joins the session at 120 BPM and
// takes one-letter commands on standard input, a line at a time.
//   a  Link on        e  one BPM faster        q  quit (so does the end of the input)
// It needs no sound device and prints nothing, so a loaded machine cannot drop it from a device's
// process cycle.
#include <ableton/Link.hpp>

#include <iostream>
#include <string>

int main()
{
    ableton::Link link(120.0);
    std::string line;
    while (std::getline(std::cin, line))
    {
        for (const char key : line)
        {
            if (key == 'a')
                link.enable(true);
            else if (key == 'e')
            {
                auto state = link.captureAppSessionState();
                state.setTempo(state.tempo() + 1.0, link.clock().micros());
                link.commitAppSessionState(state);
            }
            else if (key == 'q')
                return 0;
        }
    }
    return 0;
}
