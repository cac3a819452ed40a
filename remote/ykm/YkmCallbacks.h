#pragma once

// What the remote plug-in library (libYkm.so, not part of the program) and the program share: the
// callback object the program hands it and the signatures of its 18 exported entry points. The
// library calls the callbacks on threads of its own.

#include <cstdint>

class YkmCallbacks
{
public:
    virtual ~YkmCallbacks() = default;
    /** MIDI bytes from the device. */
    virtual void onMidiReceived(const void* data, int size) = 0;
    /** A device connected; the result tells the library whether the program took it. */
    virtual bool onDeviceConnected() = 0;
    /** The library asks for a disconnection. */
    virtual void onDisconnectRequest() = 0;
    virtual void onDeviceDisconnected() = 0;
};

namespace ykm::entry
{
using Plain = void (*)();
using SendFx = void (*)(const char* name, int number, int deck);
using SendTitle = void (*)(const char* title, int slot);
using SendDeckValue = void (*)(int deck, float value);
using SendLocator = void (*)(int locator, int deck, float seconds);
using SendPeaks = void (*)(const void* bytes, int size, int deck);
using SendAudio = void (*)(const int16_t* samples, int count);
using SendMidiMessage = void (*)(unsigned char status, unsigned char data1, unsigned char data2);
using SetCallbacks = void (*)(YkmCallbacks* callbacks);
using GetText = const char* (*) ();
using GetInt = int (*)();

/** The deck number under which the output audio reaches the library through sendMidiSysexPeaks
    (the library has no entry point of its own for audio). */
constexpr int audioStreamDeck = 2;
} // namespace ykm::entry
