#pragma once

namespace platform
{
/** Asks the X server to send a held key's repeats as presses alone. By default the server sends a
    release before each repeated press, and the framework tells such a release from a real one only
    if the press that follows is already in its queue: on a busy machine it often is not, and a held
    key then reads as pressed, released and pressed again. True when the server does it; false
    without an X display, and then asked again on the next call. The setting belongs to one
    connection to the server: it is asked once per connection, and later calls on the same one give
    that answer without a round trip. Message thread. */
bool sendKeyRepeatsAsPresses();

/** Whether the server sends this connection's held keys' repeats as presses alone now; false
    without an X display. A round trip. Message thread. */
bool keyRepeatsArePresses();
} // namespace platform
