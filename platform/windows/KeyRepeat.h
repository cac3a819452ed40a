#pragma once

namespace platform
{
/** Asks the X server to send a held key's repeats as presses alone. By default the server sends a
    release before each repeated press, and the framework tells such a release from a real one only
    if the press that follows is already in its queue: on a busy machine it often is not, and a held
    key then reads as pressed, released and pressed again. True when the server does it; false
    without an X display. Message thread; asking again costs a round trip and changes nothing. */
bool sendKeyRepeatsAsPresses();
} // namespace platform
