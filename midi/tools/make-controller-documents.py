#!/usr/bin/env python3
"""Writes the controller documents of the MIDI controllers the program knows out of the box.

Each document names the device model, the device name the system lists it under, an icon, and the
input and output mappings that bind the device's notes and controllers to the program's controls.
Usage: make-controller-documents.py <folder>; the program compiles in what this writes to
midi/resources/controllers/ (a test compares the two).
"""

import os
import struct
import sys
import zlib
from xml.sax.saxutils import quoteattr

SHIFT = "mod(ShiftLogic)"
ML1 = "ML1"


def hex_number(value):
    return "0x%x" % value


def pad_alias(family, column, row, control):
    return "fam(%s%d)[%s].%s" % (family, column, hex_number(row), control)


def column_alias(column, control):
    return "fam(Column)[%s].%s" % (hex_number(column), control)


def midi(kind, parameter, value, modifiers="", channel=1):
    text = '<midi type="%s" parameter="%s"' % (kind, hex_number(parameter))
    if modifiers:
        text += " modifiers=%s" % quoteattr(modifiers)
    return text + ' channel="%s" value="%s"/>' % (hex_number(channel), value)


# ---- presets ---------------------------------------------------------------------------------------


def parameter(obj, key, value):
    return "<parameter object=%s key=%s value=%s/>" % (quoteattr(obj), quoteattr(key), quoteattr(value))


NOT_INVERTED = parameter("invert", "on", "off")


def button(name):
    return "<preset name=%s><parameters>%s</parameters></preset>" % (quoteattr(name), NOT_INVERTED)


def fader(action):
    return ("<preset name=\"Direct Fader/Knob\"><parameters>%s%s%s%s</parameters></preset>"
            % (parameter("action-0", "action", action), parameter("dispatch", "centerCCandPWvalueRange", "64 64"),
               parameter("dispatch", "useCenteredCCandPW", "off"), NOT_INVERTED))


HOLDER = button("Holder Button")
TOGGLER = button("Toggler Button")


def input_mapping(event, alias, preset):
    return ("<mapping><events>%s</events><controls><control alias=%s/></controls>%s</mapping>"
            % (event, quoteattr(alias), preset))


def output_mapping(alias, value, message, modifiers=""):
    control = "<control alias=%s" % quoteattr(alias)
    if modifiers:
        control += " modifiers=%s" % quoteattr(modifiers)
    return "<mapping>%s value=%s/>%s</mapping>" % (control, quoteattr(value), message)


def logic_feedback(alias, note, modifiers=""):
    return [output_mapping(alias, "false", midi("Note", note, 0, modifiers), modifiers),
            output_mapping(alias, "true", midi("Note", note, 127, modifiers), modifiers)]


def device_events(messages):
    body = "".join(messages)
    return ['<device-event name="%s">%s</device-event>' % (name, body) for name in ("Startup", "Shutdown")]


# ---- icons -----------------------------------------------------------------------------------------


def icon_png(colour, accent):
    """A 64 x 64 grid of lit and dark squares, compressed without deflate's matching so that the bytes
    never depend on the zlib at hand."""
    rows = []
    for y in range(64):
        row = bytearray([0])
        for x in range(64):
            lit = (x % 8) not in (0, 7) and (y % 8) not in (0, 7)
            row += bytes(accent if lit and (x // 8 + y // 8) % 3 == 0 else colour if lit else (24, 24, 24))
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    header = struct.pack(">IIBBBBB", 64, 64, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 0))
            + chunk(b"IEND", b""))


BLOCK_DIGITS = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def block_text(data):
    """The framework's memory-block text form: the byte count, a full stop, then the bits from the
    first byte's lowest on in groups of six."""
    bits = int.from_bytes(data, "little")
    count = (len(data) * 8 + 5) // 6
    return "%d.%s" % (len(data), "".join(BLOCK_DIGITS[(bits >> (6 * i)) & 63] for i in range(count)))


# ---- documents -------------------------------------------------------------------------------------

DOCUMENTS = []


def document(file_name, ident, model, manufacturer, device, icon, inputs, outputs):
    properties = [("Model", model), ("Manufacturer", manufacturer), ("Version", "1.0"), ("Publisher", "Brennock"),
                  ("PCDevice", device), ("MacDevice", device), ("HiRes", "off")]
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<main>", '  <version major="1" minor="0"/>',
             '  <controller kind="midi">', '    <id ID="%d"/>' % ident,
             "    <properties %s/>" % " ".join("%s=%s" % (k, quoteattr(v)) for k, v in properties),
             "    <icon Data=%s/>" % quoteattr(block_text(icon)), "    <mappings>", "      <input-mappings>"]
    lines += ["        " + m for m in inputs]
    lines += ["      </input-mappings>", "      <output-mappings>"]
    lines += ["        " + m for m in outputs]
    lines += ["      </output-mappings>", "    </mappings>", "  </controller>", "</main>", ""]
    DOCUMENTS.append((file_name, "\n".join(lines)))


COLUMNS = range(1, 9)


def apc_mini():
    rows = range(1, 9)

    def note(c, r):
        return 8 * (8 - r) + (c - 1)

    def volume_value(c):
        return 125 if c == 1 else 126

    inputs = [input_mapping(midi("Note", note(c, r), 127), pad_alias("PadColumn", c, r, "State"), HOLDER)
              for c in COLUMNS for r in rows]
    inputs.append(input_mapping(midi("CC", 0x38, 125), "fam(Session)[0x1].MasterVolume", fader("SetNormalTakeOver")))
    inputs += [input_mapping(midi("CC", 0x30 + c - 1, volume_value(c)), column_alias(c, "ColumnVolume"),
                             fader("SetNormalTakeOver")) for c in COLUMNS]
    inputs += [input_mapping(midi("Note", 0x40 + c - 1, 127), column_alias(c, "ColumnMute"), TOGGLER) for c in COLUMNS]
    inputs.append(input_mapping(midi("Note", 0x59, 127), "fam(BeatClock)[0x1].StartStop", TOGGLER))
    inputs.append(input_mapping(midi("Note", 0x62, 127), SHIFT, TOGGLER))
    inputs += [input_mapping(midi("Note", note(c, r), 127, ML1), pad_alias("DrummingPadColumn", c, r, "State"), HOLDER)
               for c in COLUMNS for r in rows]

    outputs = []
    for family, modifiers in (("PadColumn", ""), ("DrummingPadColumn", ML1)):
        for c in COLUMNS:
            for r in rows:
                for state, velocity in enumerate((0, 1, 5, 3)):
                    outputs.append(output_mapping(pad_alias(family, c, r, "PadState"), str(state),
                                                  midi("Note", note(c, r), velocity, modifiers), modifiers))
    # Fixed values, not placeholders: every change of the fader sends the same value.
    outputs.append(output_mapping("fam(Session)[0x1].MasterVolume", "%", midi("CC", 0x38, 125)))
    outputs += [output_mapping(column_alias(c, "ColumnVolume"), "%", midi("CC", 0x30 + c - 1, volume_value(c)))
                for c in COLUMNS]
    for c in COLUMNS:
        outputs += logic_feedback(column_alias(c, "ColumnMute"), 0x40 + c - 1)
    outputs += logic_feedback("fam(BeatClock)[0x1].StartStop", 0x59)
    outputs += logic_feedback(SHIFT, 0x62)
    dark = ([midi("Note", n, 0) for n in range(0x0, 0x48)] + [midi("Note", 0x59, 0)]
            + [midi("CC", n, 0) for n in range(0x30, 0x39)])
    outputs += device_events(dark)
    document("ApcMini.xml", 199431154, "APC Mini", "Akai", "APC MINI", icon_png((40, 160, 60), (200, 60, 40)), inputs,
             outputs)


def launchpad_mk2():
    rows = range(1, 9)
    colours = (0, 3, 41, 37, 77, 122, 40, 115, 93, 95, 72, 4, 56, 4, 84, 96, 8, 12)

    def note(c, r):
        return 10 * (9 - r) + c

    inputs = [input_mapping(midi("Note", note(c, r), 127), pad_alias("PadColumn", c, r, "State"), HOLDER)
              for c in COLUMNS for r in rows]
    inputs.append(input_mapping(midi("Note", 0x1d, 127), SHIFT, TOGGLER))
    inputs += [input_mapping(midi("Note", note(c, r), 127, ML1), pad_alias("DrummingPadColumn", c, r, "State"), HOLDER)
               for c in COLUMNS for r in rows]

    outputs = logic_feedback(SHIFT, 0x1d)
    for family, modifiers in (("PadColumn", ""), ("DrummingPadColumn", ML1)):
        for c in COLUMNS:
            for r in rows:
                for state, velocity in enumerate(colours):
                    outputs.append(output_mapping(pad_alias(family, c, r, "PadColorState"), str(state),
                                                  midi("Note", note(c, r), velocity, modifiers), modifiers))
    outputs += device_events([midi("Note", 10 * row + c, 0) for row in range(1, 9) for c in COLUMNS])
    document("LaunchpadMk2.xml", 2444820867, "Launchpad MK2", "Novation", "Launchpad MK2",
             icon_png((60, 60, 200), (220, 180, 40)), inputs, outputs)


def base_two():
    rows = range(1, 5)
    colours = (0, 127, 24, 78, 5, 5, 78, 78, 42, 42, 2, 2, 2, 2, 10, 10, 10, 10)
    volumes = (0, 17, 90, 127, 29, 127, 72, 72)

    def controller(c, r):
        return 36 + 8 * (4 - r) + (c - 1)

    inputs = [input_mapping(midi("CC", controller(c, r), 0), pad_alias("PadColumn", c, r, "PlayAndVolume"),
                            fader("SetNormal")) for c in COLUMNS for r in rows]
    inputs += [input_mapping(midi("Note", 0x12 + c - 1, 64), column_alias(c, "ColumnMute"), TOGGLER) for c in COLUMNS]
    inputs += [input_mapping(midi("CC", c, volumes[c - 1]), column_alias(c, "ColumnVolume"), fader("SetNormalTakeOver"))
               for c in COLUMNS]

    outputs = []
    for c in COLUMNS:
        outputs += logic_feedback(column_alias(c, "ColumnMute"), 0x12 + c - 1)
    for c in COLUMNS:
        for r in rows:
            for state, velocity in enumerate(colours):
                outputs.append(output_mapping(pad_alias("PadColumn", c, r, "PadColorState"), str(state),
                                              midi("Note", controller(c, r), velocity)))
    # Literal "0%" values: these faders take no feedback beyond these fixed messages.
    for c, value in ((3, 127), (4, 127), (5, 29)):
        outputs.append(output_mapping(column_alias(c, "ColumnVolume"), "0%", midi("CC", c, value)))
    dark = ([midi("Note", n, 0) for n in range(0x12, 0x1a)] + [midi("Note", n, 0) for n in range(0x24, 0x44)]
            + [midi("CC", n, 0) for n in (0x3, 0x4, 0x5)])
    outputs += device_events(dark)
    document("BaseIIVelocity.xml", 1105770276, "Base II (Velocity)", "Livid Instruments", "Base2",
             icon_png((30, 30, 30), (230, 230, 230)), inputs, outputs)


def apc_forty(second_model):
    """The APC 40 and its mkII: five rows of clip buttons over eight tracks, a fader and a track button
    per track on the track's channel, the master fader, play and shift. The first model sends its clip
    buttons as notes 0x35 to 0x39 on the track's channel, the mkII as notes 0 to 39 on the first."""
    rows = range(1, 6)

    def pad(c, r):
        return (8 * (5 - r) + (c - 1), 1) if second_model else (0x35 + r - 1, c)

    colours = (0, 1, 21, 5, 45, 57, 13, 9, 37) if second_model else (0, 1, 3, 5, 2, 4, 6, 5, 1)
    inputs = []
    outputs = []
    for family, modifiers in (("PadColumn", ""), ("DrummingPadColumn", ML1)):
        for c in COLUMNS:
            for r in rows:
                note, channel = pad(c, r)
                inputs.append(input_mapping(midi("Note", note, 127, modifiers, channel),
                                            pad_alias(family, c, r, "State"), HOLDER))
                for state, velocity in enumerate(colours):
                    outputs.append(output_mapping(pad_alias(family, c, r, "PadColorState"), str(state),
                                                  midi("Note", note, velocity, modifiers, channel), modifiers))
    inputs += [input_mapping(midi("CC", 0x07, 0, channel=c), column_alias(c, "ColumnVolume"),
                             fader("SetNormalTakeOver")) for c in COLUMNS]
    inputs.append(input_mapping(midi("CC", 0x0E, 0), "fam(Session)[0x1].MasterVolume", fader("SetNormalTakeOver")))
    inputs += [input_mapping(midi("Note", 0x32, 127, channel=c), column_alias(c, "ColumnMute"), TOGGLER)
               for c in COLUMNS]
    inputs.append(input_mapping(midi("Note", 0x5B, 127), "fam(BeatClock)[0x1].StartStop", TOGGLER))
    inputs.append(input_mapping(midi("Note", 0x62, 127), SHIFT, TOGGLER))
    for c in COLUMNS:
        outputs += [output_mapping(column_alias(c, "ColumnMute"), "false", midi("Note", 0x32, 0, channel=c)),
                    output_mapping(column_alias(c, "ColumnMute"), "true", midi("Note", 0x32, 127, channel=c))]
    outputs += logic_feedback("fam(BeatClock)[0x1].StartStop", 0x5B)
    dark = [midi("Note", pad(c, r)[0], 0, channel=pad(c, r)[1]) for c in COLUMNS for r in rows]
    dark += [midi("Note", 0x32, 0, channel=c) for c in COLUMNS] + [midi("Note", 0x5B, 0)]
    outputs += device_events(dark)
    if second_model:
        document("Apc40Mk2.xml", 1779205631, "APC 40 mkII", "Akai", "APC40 mkII",
                 icon_png((40, 40, 40), (230, 120, 30)), inputs, outputs)
    else:
        document("Apc40.xml", 1646360102, "APC 40", "Akai", "Akai APC40", icon_png((50, 50, 50), (60, 200, 90)),
                 inputs, outputs)


apc_mini()
base_two()
launchpad_mk2()
apc_forty(False)
apc_forty(True)


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: make-controller-documents.py <folder>")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for file_name, text in DOCUMENTS:
        with open(os.path.join(folder, file_name), "w", encoding="utf-8", newline="\n") as out:
            out.write(text)


if __name__ == "__main__":
    main()
