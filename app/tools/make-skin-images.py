#!/usr/bin/env python3
"""Writes the default skin's SVG images and their LICENSES file into app/skin/images/.

    make-skin-images.py [--icons FOLDER] [skin folder]   (default: app/skin next to this tool's folder)
    make-skin-images.py --check [--icons FOLDER]          (exit 1 when app/skin's images differ from what it writes)

Each image is a pictogram at its fixed size. Most take their drawing from a glyph of the Tabler
icon set (the npm package @tabler/icons, MIT, which scripts/install-deps puts into
.deps/icons): the glyph's strokes are scaled into the image's box and written in the skin's tones.
The knob and slider parts, the effect pads and their cursors, the indicator lamps, the record
lamps, the gate strips, the drum, the MIDI socket, the pane labels and the logos have no glyph
in the set and are drawn here.

The colours are the ones the style sheets' recolouring queries replace ("…svg?#X=#Y" replaces the
text #X exactly as written): white #FFFFFF for the drawing, #4E5053 for its second tone, the
accent cyan #02fbf3 for what an "on" picture lights, #4F5B64 for the knob needle, #4D5A63 for the
slider tracks and #FF0000 for the recording pictures. An "on" picture is its glyph cut out of a
lit plate; the pane selector's buttons sit in a ring (off), on a grey disc (hover) or on a lit
disc (on). The three slider tracks carry the nine-slice map that the track painter reads. The
logos draw the product names as stroked paths, so no font is needed.
"""

import argparse
import filecmp
import json
import math
import re
import sys
import tempfile
from pathlib import Path

# folder: "name width x height" (or "name vb W H" for a drawing given by its view box alone)
IMAGES = {
    "images": "camera_defaultartwork 70x70, logo 1242x196, logo_sorrelcast 1510.8x198, soundpack_defaultartwork 140x140",
    "images/collection": "collection_arrow 16x24, collection_arrow_back 15x24, collection_arrow_go 15x24, "
    "collection_grid_off 19x23, collection_grid_on 19x23, collection_more 800x800, collection_play 20x22, "
    "collection_quantize_off 19x23, collection_quantize_on 19x23, collection_stop 21x20, collection_topbar_clip 62x48, "
    "collection_topbar_clips 28x32, collection_topbar_custom 33x32, collection_topbar_custom_on 32x32, "
    "collection_topbar_drum 70x70, collection_topbar_folder 70x70, collection_topbar_generator 70x70, "
    "collection_topbar_generator2 48x48, collection_topbar_live 70x70, collection_topbar_loop 70x70, "
    "collection_topbar_pack 35x34, collection_topbar_pack_on 34x34, collection_topbar_picture 48x38, "
    "collection_topbar_sequence 32x32, collection_topbar_sounds 20x31, collection_topbar_user 32x32, "
    "collection_topbar_user_on 32x32, collection_treblekey_off 11x28, collection_treblekey_on 11x28, file_audio 70x70, "
    "file_image 70x70, file_text 70x70, file_video 70x70, navigationdrawer_autopilot 70x70, "
    "navigationdrawer_collection 40x40, navigationdrawer_collection_on 40x40, navigationdrawer_grid 38x38, "
    "navigationdrawer_grid_on 39x38, navigationdrawer_importitunes 42x42, navigationdrawer_importitunes_on 43x42, "
    "navigationdrawer_midi 40x23, navigationdrawer_midi_on 40x23, navigationdrawer_news 36x30, "
    "navigationdrawer_news_on 37x30, navigationdrawer_recordings 40x40, navigationdrawer_recordings_on 41x40, "
    "navigationdrawer_settings 40x40, navigationdrawer_settings_on 41x40, navigationdrawer_store 38x38, "
    "navigationdrawer_store_on 39x38, samplecollection_createnewpack 28x28, samplecollection_edit 28x28, "
    "samplecollection_packs 28x28",
    "images/edit": "artwork_film 70x70, artwork_folder 70x70, artwork_reset 70x70, pad_edit 28x28, pad_eject vb 100 77.712, "
    "pad_gate 41x4, pad_gate_on 40x4, pad_loop 37x36, pad_loop_on 36x36, pad_oneshot 45x12, pad_oneshot_on 44x12, "
    "pad_oneshot_retrigger 45x12, pad_oneshot_retrigger_on 44x12, performanceedit_tab_advanced vb 100 125, "
    "performanceedit_tab_advanced_off 42x29, performanceedit_tab_advanced_on 42x29, performanceedit_tab_basic_off 40x41, "
    "performanceedit_tab_basic_on 40x41, performanceedit_tab_quick_off 38x38, performanceedit_tab_quick_on 38x38, "
    "performanceedit_tab_record_off 23x38, performanceedit_tab_record_on 22x38",
    "images/fx": "fx_active_indicator 9x8, fx_background 460x412, fx_cursor_empty 97x96, fx_cursor_pressed 97x96, "
    "fx_cursor_unpressed 60x60, fx_cursor_unpressed2 97x96, fx_inactive_indicator 9x8, fx_indicator_hold 8x8, "
    "fx_lock 24x28, fx_lock_on 24x28",
    "images/knob": "knob_background 70x70, knob_full 70x66, knob_gauge 70x70, knob_needle 70x70",
    "images/pad": "bpm_grey 26x34, collection_selected_options 86x110, pad_addmusic 20x31, pad_duplicate 20x19, "
    "pad_live_video 70x70, pad_move 18x18, pad_music 20x31",
    "images/selector": "tabbutton_collection_hover 68x68, tabbutton_collection_off 64x64, tabbutton_collection_on 60x60, "
    "tabbutton_eq_hover 68x68, tabbutton_eq_off 64x64, tabbutton_eq_off_indicator 65x64, tabbutton_eq_on 61x60, "
    "tabbutton_eq_on_indicator 65x64, tabbutton_fx_active_off 65x64, tabbutton_fx_active_off_indicator 65x64, "
    "tabbutton_fx_active_on 65x64, tabbutton_fx_active_on_indicator 65x64, tabbutton_fx_hover 67x67, "
    "tabbutton_fx_off 65x64, tabbutton_fx_off_indicator 65x64, tabbutton_fx_on 65x64, tabbutton_fx_on_indicator 65x64, "
    "tabbutton_grid_hover 68x68, tabbutton_grid_off 64x64, tabbutton_grid_off_indicator 64x64, tabbutton_grid_on 62x62, "
    "tabbutton_grid_on_indicator 64x64, tabbutton_performanceedit_hover 68x68, tabbutton_performanceedit_off 64x64, "
    "tabbutton_performanceedit_off_indicator 65x64, tabbutton_performanceedit_on 62x62, "
    "tabbutton_performanceedit_on_indicator 65x64, tabbutton_sample_collection_off 64x64, "
    "tabbutton_sample_collection_off_indicator 64x64, tabbutton_sample_collection_on 62x62, "
    "tabbutton_sample_collection_on_indicator 64x64, tabbutton_video_active_off_indicator 101x100, "
    "tabbutton_video_active_on_indicator 101x100, tabbutton_video_off_indicator 100x100, "
    "tabbutton_video_on_indicator 100x100",
    "images/sequence": "sequence_clear 70x70, sequence_padSelect 70x70, sequence_undo 70x70",
    "images/slider": "slider_h_thumb 30x50, slider_h_thumbAlpha 30x50, slider_h_thumb_round 41x42, slider_h_track 400x400, "
    "slider_v_progress_thumb 400x400, slider_v_progress_track 400x400, slider_v_thumb 66x40, slider_v_track 36x400",
    "images/titler": "titler_font vb 100 100, titler_image 70x70, titler_imageFile 70x70, titler_text 70x70",
    "images/topbar": "bpm_minus 16x16, bpm_plus 16x16, record_fdToLoop 70x70, record_liveToAudio 70x70, record_mic 70x70, "
    "record_micToLoop 70x70, record_sequence 70x70, topbar_bpm 26x34, topbar_dropdown_closed 18x12, "
    "topbar_dropdown_open 18x12, topbar_dropup_closed 18x12, topbar_dropup_open 18x12, topbar_drum 70x70, "
    "topbar_drumming vb 100 100, topbar_liveInputBPM 70x70, topbar_menu 40x40, topbar_pad 84x87, topbar_rec_off 22x22, "
    "topbar_rec_on 22x22, topbar_rec_warning 70x70, topbar_resetBPM 70x70, topbar_tapeRecorder 126x92, "
    "topbar_tapeRecorder2 48x34, topbar_taptempo 70x70, topbar_video_fullscreen 41x34, "
    "topbar_video_fullscreen_old 70x70, topbar_video_fullscreen_on 41x34, topbar_video_toggle-off 27.5x27.5, "
    "topbar_video_toggle-on 27.5x27.5",
    "images/video": "video_fx-grid 360x360, video_fx-pane 34x22, video_mix-pane 48x22",
}

SLICED = {"images/slider/slider_h_track", "images/slider/slider_v_progress_track", "images/slider/slider_v_track"}
SLICE_MAP = "80, 160, 240, 320, 80, 160, 240, 320"
# The vertical fader's track keeps its width (its middle column spans it) and stretches along
# between its end caps.
SLICE_MAPS = {"images/slider/slider_v_track": "0, 0, 36, 36, 12, 200, 200, 388"}

WHITE, GREY, CYAN, NEEDLE, TRACK, RED = "#FFFFFF", "#4E5053", "#02fbf3", "#4F5B64", "#4D5A63", "#FF0000"
# The skin's background (a glyph cut out of a lit plate is drawn in it) and its passive grey.
BACKGROUND, PASSIVE = "#222529", "#BDBEBF"

ICONS_PACKAGE, ICONS_VERSION = "@tabler/icons", "3.51.0"
ICONS_DEFAULT = Path(__file__).resolve().parent.parent.parent / ".deps" / "icons" / "node_modules" / "@tabler" / "icons"


def parse_images():
    """[(package path without ".svg", width or None, height or None, view box width, height)]"""
    images = []
    for folder, entries in IMAGES.items():
        for entry in entries.split(","):
            parts = entry.split()
            if len(parts) == 4 and parts[1] == "vb":
                images.append((folder + "/" + parts[0], None, None, parts[2], parts[3]))
            else:
                width, height = parts[1].split("x")
                images.append((folder + "/" + parts[0], width, height, width, height))
    return images


# Strokes of the capital letters of the two product names and the video pane's labels, on a 10 x 14
# cell (y down).
LETTERS = {
    "T": ["M0 0 H10", "M5 0 V14"],
    "A": ["M0 14 L5 0 L10 14", "M2 8.5 H8"],
    "R": ["M0 14 V0 H6.5 Q10 0 10 3.5 Q10 7 6.5 7 H0", "M5.5 7 L10 14"],
    "V": ["M0 0 L5 14 L10 0"],
    "E": ["M10 0 H0 V14 H10", "M0 7 H8"],
    "L": ["M0 0 V14 H10"],
    "I": ["M5 0 V14", "M2 0 H8", "M2 14 H8"],
    "O": ["M5 0 Q10 0 10 7 Q10 14 5 14 Q0 14 0 7 Q0 0 5 0 Z"],
    "N": ["M0 14 V0 L10 14 V0"],
    "S": ["M10 1.5 Q8 0 5 0 Q0 0 0 3.5 Q0 7 5 7 Q10 7 10 10.5 Q10 14 5 14 Q2 14 0 12.5"],
    "C": ["M10 1.5 Q8 0 5.5 0 Q0 0 0 7 Q0 14 5.5 14 Q8 14 10 12.5"],
    "F": ["M10 0 H0 V14", "M0 7 H8"],
    "X": ["M0 0 L10 14", "M10 0 L0 14"],
    "M": ["M0 14 V0 L5 8 L10 0 V14"],
}


def logo(text, width, height):
    """The name as stroked letter paths, centred in the picture."""
    cell_height = height * 0.5
    scale = cell_height / 14
    advance = 14 * scale
    total = advance * len(text) - 4 * scale
    left = (width - total) / 2
    top = (height - cell_height) / 2
    strokes = []
    for index, letter in enumerate(text):
        x = left + index * advance
        for d in LETTERS[letter]:
            strokes.append(f'<path transform="translate({x:.2f} {top:.2f}) scale({scale:.4f})" d="{d}"/>')
    return (f'<g fill="none" stroke="{WHITE}" stroke-width="{1.6:.1f}" stroke-linecap="round" '
            f'stroke-linejoin="round" vector-effect="non-scaling-stroke">' + "".join(strokes) + "</g>"
            f'<rect x="{left:.2f}" y="{top + cell_height + 3 * scale:.2f}" width="{total:.2f}" height="{2 * scale:.2f}" '
            f'fill="{GREY}"/>')


# The glyph each picture shows, by image name: "glyph" alone, or "glyph+badge" with a smaller second
# glyph at the lower right ("dot" a red recording dot). The "on" pictures take their "off" sibling's
# glyph unless listed. Names missing here are drawn by hand (drawing()).
GLYPHS = {
    "camera_defaultartwork": "camera", "soundpack_defaultartwork": "package",
    "collection_arrow": "caret-right", "collection_arrow_back": "chevron-left", "collection_arrow_go": "chevron-right",
    "collection_grid_off": "grid-4x4", "collection_more": "dots", "collection_play": "player-play",
    "collection_quantize_off": "magnet", "collection_stop": "player-stop", "collection_topbar_clip": "movie",
    "collection_topbar_clips": "versions", "collection_topbar_custom": "star", "collection_topbar_folder": "folder",
    "collection_topbar_generator": "wand", "collection_topbar_generator2": "sparkles",
    "collection_topbar_live": "broadcast", "collection_topbar_loop": "infinity", "collection_topbar_pack": "package",
    "collection_topbar_picture": "photo", "collection_topbar_sequence": "keyframes", "collection_topbar_sounds": "headphones",
    "collection_topbar_user": "user", "collection_treblekey_off": "clef", "file_audio": "file-music",
    "file_image": "file-type-jpg", "file_text": "file-text", "file_video": "file+player-play",
    "navigationdrawer_autopilot": "robot", "navigationdrawer_collection": "library", "navigationdrawer_grid": "layout-grid",
    "navigationdrawer_importitunes": "file-import", "navigationdrawer_news": "news", "navigationdrawer_recordings": "playlist",
    "navigationdrawer_settings": "settings", "navigationdrawer_store": "building-store",
    "samplecollection_createnewpack": "package+plus", "samplecollection_edit": "pencil", "samplecollection_packs": "packages",
    "artwork_film": "photo-video", "artwork_folder": "folder-open", "artwork_reset": "refresh", "pad_edit": "edit",
    "pad_eject": "player-eject", "pad_loop": "repeat", "pad_oneshot": "arrow-bar-to-right",
    "pad_oneshot_retrigger": "rotate-clockwise", "performanceedit_tab_advanced": "adjustments-alt",
    "performanceedit_tab_advanced_off": "waveform", "performanceedit_tab_basic_off": "adjustments-horizontal",
    "performanceedit_tab_quick_off": "bolt", "performanceedit_tab_record_off": "microphone",
    "fx_lock": "lock-open", "fx_lock_on": "lock",
    "bpm_grey": "gauge", "collection_selected_options": "list-check", "pad_addmusic": "music-plus", "pad_duplicate": "copy",
    "pad_live_video": "device-computer-camera", "pad_move": "arrows-move", "pad_music": "music",
    "sequence_clear": "eraser", "sequence_padSelect": "click", "sequence_undo": "arrow-back-up",
    "titler_font": "typography", "titler_image": "photo-plus", "titler_imageFile": "file-type-png", "titler_text": "text-size",
    "bpm_minus": "minus", "bpm_plus": "plus", "record_fdToLoop": "hand-click+repeat", "record_liveToAudio": "waveform+dot",
    "record_mic": "microphone+dot", "record_micToLoop": "microphone+repeat", "record_sequence": "keyframes+dot",
    "topbar_bpm": "metronome", "topbar_dropdown_closed": "chevron-down", "topbar_dropdown_open": "chevron-up",
    "topbar_dropup_closed": "caret-up", "topbar_dropup_open": "caret-down", "topbar_drumming": "hand-click",
    "topbar_liveInputBPM": "ear", "topbar_menu": "menu-2", "topbar_pad": "apps", "topbar_rec_warning": "alert-triangle",
    "topbar_resetBPM": "restore", "topbar_tapeRecorder": "device-audio-tape", "topbar_tapeRecorder2": "device-audio-tape",
    "topbar_taptempo": "hand-finger", "topbar_video_fullscreen": "maximize", "topbar_video_fullscreen_old": "arrows-maximize",
    "topbar_video_toggle-off": "video-off", "topbar_video_toggle-on": "video",
}
# The pane selector's buttons: the pane each shows.
PANE_GLYPHS = {"collection": "library", "sample_collection": "library", "eq": "adjustments", "fx": "wave-sine",
               "fx_active": "wave-sine", "grid": "layout-grid", "performanceedit": "edit", "video": "movie",
               "video_active": "movie"}

# Most styles draw a picture at its own size in the middle of its button, which is often smaller
# than the picture's canvas: the glyph of a canvas of 48 pixels or more is drawn at 28 pixels in
# its middle, and those listed here at the size of the boxes their styles give them. The artwork stand-ins and the pane selector's buttons keep
# their size.
GLYPH_SIDE, GLYPH_SIDES = 28, {"topbar_pad": 26, "pad_eject": 16, "bpm_grey": 13, "file_video": 24, "topbar_taptempo": 24,
                               "topbar_resetBPM": 24, "topbar_liveInputBPM": 24, "topbar_drum": 38,
                               "collection_topbar_drum": 38,
                               "navigationdrawer_autopilot": 32, "topbar_rec_warning": 26}
FULL_SIZE = {"camera_defaultartwork", "soundpack_defaultartwork", "topbar_tapeRecorder2"}


def glyph_side(name, w, h):
    """The side of the square a picture's glyph is drawn in."""
    if name in GLYPH_SIDES:
        return min(w, h, GLYPH_SIDES[name])
    if name in FULL_SIZE or min(w, h) < 48:
        return min(w, h)
    return min(w, h, GLYPH_SIDE)



class Icons:
    """The glyphs of the installed icon set, and the names of those used."""

    def __init__(self, folder):
        self.folder = Path(folder)
        package = self.folder / "package.json"
        if not package.is_file():
            sys.exit(f"make-skin-images: no {ICONS_PACKAGE} in {self.folder} (scripts/install-deps installs it)")
        version = json.loads(package.read_text()).get("version")
        if version != ICONS_VERSION:
            sys.exit(f"make-skin-images: {ICONS_PACKAGE} {version} in {self.folder}, not {ICONS_VERSION}")
        self.used = set()

    def paths(self, name):
        """The glyph's path data, less the blank frame each file starts with."""
        svg = self.folder / "icons" / "outline" / (name + ".svg")
        if not svg.is_file():
            sys.exit(f"make-skin-images: {ICONS_PACKAGE} has no glyph {name}")
        self.used.add(name)
        text = svg.read_text()
        if re.search(r"<(?!svg|path|/svg)[a-z]", text):
            sys.exit(f"make-skin-images: glyph {name} holds elements other than paths")
        return [d for d in re.findall(r'<path\b[^>]*\bd="([^"]+)"', text) if d != "M0 0h24v24H0z"]


ICONS = None


def glyph(name, x, y, size, colour):
    """The glyph's 24-unit drawing scaled into the square at (x, y) of the given side, stroked in
    colour, about 2 units wide but never under 1.2 or over 3.5 pixels."""
    scale = size / 24
    width = min(max(2 * scale, 1.2), 3.5) / scale
    body = "".join(f'<path d="{d}"/>' for d in ICONS.paths(name))
    return (f'<g transform="translate({x:.2f} {y:.2f}) scale({scale:.4f})" fill="none" stroke="{colour}" '
            f'stroke-width="{width:.3f}" stroke-linecap="round" stroke-linejoin="round">{body}</g>')


def rect(x, y, rw, rh, colour, radius=0.0):
    return f'<rect x="{x:.2f}" y="{y:.2f}" width="{rw:.2f}" height="{rh:.2f}" rx="{radius:.2f}" fill="{colour}"/>'


def disc(cx, cy, r, colour):
    return f'<circle cx="{cx:.2f}" cy="{cy:.2f}" r="{r:.2f}" fill="{colour}"/>'


def ring(cx, cy, r, colour, width):
    return f'<circle cx="{cx:.2f}" cy="{cy:.2f}" r="{r:.2f}" fill="none" stroke="{colour}" stroke-width="{width:.2f}"/>'


def centred(glyph_name, w, h, colour, fill=0.92, side=None):
    """A glyph, or a glyph with its badge ("name+badge"), centred in the w x h box, in a square of
    the given side (the box's smaller side when none is given)."""
    main, _, badge = glyph_name.partition("+")
    size = (min(w, h) if side is None else side) * fill
    x, y = (w - size) / 2, (h - size) / 2
    out = glyph(main, x, y, size, colour)
    if badge:
        b = size * 0.5
        bx, by = x + size - b * 0.8, y + size - b * 0.8
        out += disc(bx + b / 2, by + b / 2, b * 0.56, BACKGROUND)
        if badge == "dot":
            out += disc(bx + b / 2, by + b / 2, b * 0.36, RED)
        else:
            out += glyph(badge, bx, by, b, colour)
    return out


def plate(w, h, side, colour):
    """A rounded plate round a glyph drawn in a square of the given side in the w x h box."""
    pw, ph = (w, h) if side >= min(w, h) else (side, side)
    return rect((w - pw) / 2, (h - ph) / 2, pw, ph, colour, min(pw, ph) * 0.2)


def lit(glyph_name, w, h, side, fill=0.92):
    """An "on" picture: the glyph cut out of a plate in the accent cyan."""
    return plate(w, h, side, CYAN) + centred(glyph_name, w, h, BACKGROUND, fill * 0.85, side)


def pane_button(name, w, h):
    """A pane selector button: its pane's glyph in a ring (off), on a grey disc (hover) or cut out
    of a lit disc (on); the indicator pictures add a dot at the upper right, the active-effect
    pictures a dot at the lower right."""
    body = name[len("tabbutton_"):]
    state = "hover" if "_hover" in body else "on" if "_on" in body else "off"
    pane = body.replace("_indicator", "").rsplit("_", 1)[0]
    m = min(w, h, 64)
    cx, cy, r = w / 2, h / 2, m * 0.44
    if state == "on":
        out, tone = disc(cx, cy, r, CYAN), BACKGROUND
    elif state == "hover":
        out, tone = disc(cx, cy, r, GREY), WHITE
    else:
        out, tone = ring(cx, cy, r - m * 0.02, GREY, m * 0.04), WHITE
    out += centred(PANE_GLYPHS[pane], w, h, tone, 0.5, m)
    if "_active" in body:
        out += disc(cx + r * 0.62, cy + r * 0.62, m * 0.08, BACKGROUND if state == "on" else CYAN)
    if name.endswith("_indicator"):
        out += disc(cx + r * 0.72, cy - r * 0.72, m * 0.07, BACKGROUND if state == "on" else WHITE)
    return out


def drum(w, h, m, sticks):
    """A snare drum in a square of side m: its head, shell and hoops; with two crossed sticks above it."""
    cx, cy = w / 2, h / 2 + (m * 0.08 if sticks else 0)
    rx, ry, body = m * 0.34, m * 0.11, m * 0.3
    top = cy - body / 2
    sw = max(m * 0.045, 1.2)
    style = f'fill="none" stroke="{WHITE}" stroke-width="{sw:.2f}" stroke-linecap="round" stroke-linejoin="round"'
    out = (f'<path {style} d="M{cx - rx:.2f} {top:.2f} V{top + body:.2f} A{rx:.2f} {ry:.2f} 0 0 0 {cx + rx:.2f} {top + body:.2f} '
           f'V{top:.2f}"/>'
           f'<ellipse cx="{cx:.2f}" cy="{top:.2f}" rx="{rx:.2f}" ry="{ry:.2f}" {style}/>'
           + "".join(f'<path {style} d="M{cx + dx * rx:.2f} {top + ry * 0.9 * abs(dx) ** 0.5 + ry * 0.2:.2f} L{cx + dx * rx * 0.8:.2f} {top + body + ry * 0.7:.2f}"/>'
                     for dx in (-0.6, 0, 0.6)))
    if sticks:
        out += "".join(f'<path {style} d="M{cx + dx * rx * 0.2:.2f} {top - ry * 0.4:.2f} L{cx + dx * rx * 1.05:.2f} {top - m * 0.36:.2f}"/>'
                       for dx in (-1, 1))
    return out


def midi_socket(w, h, tone):
    """The MIDI socket: a ring with its five pins and the key notch."""
    m = min(w, h)
    cx, cy, r = w / 2, h / 2, m * 0.44
    out = ring(cx, cy, r, tone, max(m * 0.07, 1.2))
    for angle in (0, 45, 90, 135, 180):
        a = math.radians(angle)
        out += disc(cx + math.cos(a) * r * 0.6, cy - math.sin(a) * r * 0.6 + r * 0.12, m * 0.065, tone)
    return out + rect(cx - m * 0.07, cy + r * 0.62, m * 0.14, m * 0.12, tone, m * 0.02)


def drawing(path, w, h):
    """The body of one picture on a w x h canvas."""
    name = path.rsplit("/", 1)[1]
    m = min(w, h)
    cx, cy = w / 2, h / 2
    stroke = max(m * 0.08, 0.8)

    def line(d, colour=WHITE, width=stroke):
        return (f'<path d="{d}" fill="none" stroke="{colour}" stroke-width="{width:.2f}" '
                f'stroke-linecap="round" stroke-linejoin="round"/>')

    if name == "logo":
        return logo("TARVELION", w, h)
    if name == "logo_sorrelcast":
        return logo("SORRELCAST", w, h)
    if name == "slider_v_track":
        # The vertical fader's track: a bar down the middle in the track colour, on a frame the size
        # of the picture (a drawable is fitted by what it draws).
        return f'<rect x="0" y="0" width="{w:g}" height="{h:g}" fill="none"/>' + rect(12, 0, 12, h, TRACK, 6)
    if name == "slider_v_progress_track":
        # The progress track: a thin bar in the track colour, nine-sliced by the map.
        return f'<rect x="0" y="0" width="{w:g}" height="{h:g}" fill="none"/>' + rect(0, 180, w, 40, TRACK, 20)
    if path in SLICED:
        # A rounded bar in the track colour, nine-sliced by the map.
        return rect(0, 160, w, 80, TRACK, 40)
    if name.startswith("knob_"):
        # The rotary slider's layers share one square, and a drawable is fitted by what it draws: each
        # layer spans the square with an unfilled frame, so the needle and the gauge keep their place.
        frame = f'<rect x="0" y="0" width="{w:g}" height="{h:g}" fill="none"/>'
        if name == "knob_needle":
            return frame + line(f"M{cx:.2f} {cy:.2f} L{cx:.2f} {h * 0.08:.2f}", NEEDLE, m * 0.06)
        if name == "knob_background":
            return frame + disc(cx, cy, m * 0.45, GREY)
        if name == "knob_gauge":
            return frame + ring(cx, cy, m * 0.42, WHITE, stroke)
        return ring(cx, cy, m * 0.42, WHITE, stroke) + line(f"M{cx:.2f} {cy:.2f} L{cx:.2f} {h * 0.1:.2f}", GREY)
    if name == "slider_v_progress_thumb":
        # The progress fader's thumb: a thin white bar across.
        return rect(w * 0.05, cy - m * 0.03, w * 0.9, m * 0.06, WHITE, m * 0.03)
    if name.startswith("slider_"):
        # A thumb: a rounded cap with a grip line across; the "Alpha" one half seen, the round one a disc.
        if name == "slider_h_thumb_round":
            return disc(cx, cy, m * 0.42, WHITE) + disc(cx, cy, m * 0.14, GREY)
        body = rect(w * 0.1, h * 0.1, w * 0.8, h * 0.8, WHITE, m * 0.2) + rect(w * 0.3, cy - m * 0.04, w * 0.4, m * 0.08, GREY)
        return f'<g opacity="0.5">{body}</g>' if name.endswith("Alpha") else body
    if name == "fx_background" or name == "video_fx-grid":
        # The effect pads: a grey plate with a grid of lighter lines, the middle ones brightest:
        # eighths for the sound effects, sixths for the video effects.
        parts = 8 if name == "fx_background" else 6
        out = rect(0, 0, w, h, GREY, m * 0.03)
        for i in range(1, parts):
            colour, width = ("#5E6164", m * 0.01) if 2 * i != parts else ("#9A9C9E", m * 0.016)
            out += line(f"M{w * i / parts:.2f} 0 V{h:.2f}", colour, width) + line(f"M0 {h * i / parts:.2f} H{w:.2f}", colour, width)
        return out
    if name.startswith("fx_cursor_"):
        # The effect pad's cursor: an empty ring, a ring round a dot, a full disc when pressed.
        r = m * 0.4
        if name == "fx_cursor_pressed":
            return disc(cx, cy, r, WHITE) + ring(cx, cy, r * 0.5, GREY, m * 0.05)
        if name == "fx_cursor_empty":
            return ring(cx, cy, r, GREY, m * 0.05)
        if name == "fx_cursor_unpressed":
            return ring(cx, cy, r, WHITE, m * 0.07) + disc(cx, cy, r * 0.3, WHITE)
        return ring(cx, cy, r, WHITE, m * 0.05) + disc(cx, cy, r * 0.18, WHITE)
    if name == "fx_active_indicator":
        return disc(cx, cy, m * 0.45, WHITE)
    if name == "fx_inactive_indicator":
        return ring(cx, cy, m * 0.38, GREY, m * 0.14)
    if name == "fx_indicator_hold":
        return rect(w * 0.12, h * 0.12, w * 0.76, h * 0.76, WHITE, m * 0.15)
    if name in ("topbar_rec_off", "topbar_rec_on"):
        # The record lamp: a disc in a ring, grey while off and red while on.
        return disc(cx, cy, m * 0.36, GREY if name.endswith("off") else RED) + ring(cx, cy, m * 0.45, WHITE, m * 0.07)
    if name.startswith("pad_gate"):
        # The gate play mode on a strip of four pixels: a bar held for as long as the pad is.
        colour = CYAN if name.endswith("_on") else WHITE
        return rect(0, 0, w * 0.12, h, colour, h / 2) + rect(w * 0.18, h * 0.25, w * 0.64, h * 0.5, colour) + rect(
            w * 0.88, 0, w * 0.12, h, colour, h / 2)
    if name in ("topbar_drum", "collection_topbar_drum"):
        return drum(w, h, glyph_side(name, w, h), name == "collection_topbar_drum")
    if name.startswith("navigationdrawer_midi"):
        if name.endswith("_on"):
            return rect(0, 0, w, h, CYAN, m * 0.2) + midi_socket(w, h, BACKGROUND)
        return midi_socket(w, h, WHITE)
    if name in ("video_fx-pane", "video_mix-pane"):
        return logo("FX" if "fx" in name else "MIX", w, h)
    if name.startswith("tabbutton_"):
        return pane_button(name, w, h)

    on = name.endswith("_on") or name.endswith("-on")
    glyph_name = GLYPHS.get(name) or GLYPHS.get(re.sub(r"_on$", "_off", name)) or GLYPHS.get(re.sub(r"_on$", "", name))
    if glyph_name is None:
        sys.exit(f"make-skin-images: no drawing for {path}")
    side = glyph_side(name, w, h)
    if name == "collection_more":
        # Drawn at its own size in the middle of its button: a 24-pixel glyph at the canvas's centre.
        return glyph(glyph_name, cx - 12, cy - 12, 24, WHITE)
    if name in ("record_micToLoop", "record_fdToLoop"):
        # The recording pop-over's rows draw these at their own size, left in a 48-pixel row: a
        # smaller glyph in the middle of the canvas.
        return centred(glyph_name, w, h, WHITE, 0.46)
    if name in FULL_SIZE:
        # Artwork stand-ins: the glyph on a grey plate.
        return rect(0, 0, w, h, GREY, m * 0.12) + centred(glyph_name, w, h, WHITE, 0.6)
    if name == "fx_lock_on" or name == "topbar_video_toggle-on":
        return plate(w, h, side, CYAN) + centred(glyph_name, w, h, BACKGROUND, 0.78, side)
    if on:
        return lit(glyph_name, w, h, side)
    if name in ("pad_edit", "sequence_padSelect"):
        # Their styles light them in the passive colour or the column's: the glyph is drawn in cyan.
        return centred(glyph_name, w, h, CYAN, side=side)
    if name == "topbar_bpm":
        # The metronome button: the glyph above a lamp, grey while off and lit in the active colour
        # (its style's query) while on.
        return glyph(glyph_name, (w - m) / 2, 0, m, WHITE) + rect(w * 0.2, h - m * 0.16, w * 0.6, m * 0.12, GREY, m * 0.06)
    if name == "bpm_grey":
        return centred(glyph_name, w, h, PASSIVE, side=side)
    if name == "topbar_menu":
        # The menu button: its glyph in a grey frame that its style lights on hover.
        return rect(m * 0.06, m * 0.06, w - m * 0.12, h - m * 0.12, "none", m * 0.2).replace(
            'fill="none"', f'fill="none" stroke="{GREY}" stroke-width="{m * 0.05:.2f}"') + centred(glyph_name, w, h, WHITE, 0.62)
    if name == "topbar_rec_warning":
        return centred(glyph_name, w, h, RED, side=side)
    return centred(glyph_name, w, h, WHITE, side=side)


# The grid-type buttons draw their pictures at their own size, centred, with their names below the
# middle: the glyph sits this many pixels above the canvas's middle, on an unfilled frame the size of
# the canvas (a drawable is placed by what it draws).
RAISED = {"topbar_pad": 6, "topbar_drum": 6}


def svg_text(path, width, height, vb_w, vb_h):
    w, h = float(vb_w), float(vb_h)
    name = path.rsplit("/", 1)[1]
    body = drawing(path, w, h)
    if name in RAISED:
        body = (f'<rect x="0" y="0" width="{vb_w}" height="{vb_h}" fill="none"/>'
                f'<g transform="translate(0 -{RAISED[name]})">{body}</g>')
    size = f' width="{width}" height="{height}"' if width is not None else ""
    head = (f'<?xml version="1.0" encoding="UTF-8"?>\n<svg xmlns="http://www.w3.org/2000/svg" version="1.1"{size} '
            f'viewBox="0 0 {vb_w} {vb_h}">\n')
    extra = f'  <brennock-data slice-map="{SLICE_MAPS.get(path, SLICE_MAP)}"/>\n' if path in SLICED else ""
    return head + extra + "  " + body + "\n</svg>\n"


def licenses_text(icons):
    licence = (icons.folder / "LICENSE").read_text().strip()
    names = sorted(icons.used)
    lines = [f"The pictograms of these images are glyphs of Tabler Icons ({ICONS_PACKAGE} {ICONS_VERSION},",
             "https://tabler.io/icons), scaled and recoloured by app/tools/make-skin-images.py. Its licence:", "",
             licence, "", f"The {len(names)} glyphs used (icons/outline):"]
    lines += ["  " + ", ".join(names[i:i + 8]) for i in range(0, len(names), 8)]
    lines += ["", "The knob and slider parts, the effect pads and their cursors, the indicator and record lamps,",
              "the gate strips, the drum, the MIDI socket, the pane labels and the logos are drawn by the tool."]
    return "\n".join(lines) + "\n"


def write(skin, icons_folder):
    global ICONS
    ICONS = Icons(icons_folder)
    images = parse_images()
    for path, width, height, vb_w, vb_h in images:
        target = skin / (path + ".svg")
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(svg_text(path, width, height, vb_w, vb_h))
    (skin / "images" / "LICENSES").write_text(licenses_text(ICONS))
    return images


def main():
    parser = argparse.ArgumentParser(description="Writes the default skin's images.")
    parser.add_argument("skin", nargs="?", type=Path, default=Path(__file__).resolve().parent.parent / "skin")
    parser.add_argument("--icons", type=Path, default=ICONS_DEFAULT, help="the installed icon package's folder")
    parser.add_argument("--check", action="store_true", help="compare the skin's images with what the tool writes")
    arguments = parser.parse_args()
    if not arguments.check:
        images = write(arguments.skin, arguments.icons)
        print(f"{len(images)} images written under {arguments.skin / 'images'}")
        return 0
    with tempfile.TemporaryDirectory() as scratch:
        images = write(Path(scratch), arguments.icons)
        paths = [p + ".svg" for p, *_ in images] + ["images/LICENSES"]
        differing = [p for p in paths if not (arguments.skin / p).is_file()
                     or not filecmp.cmp(arguments.skin / p, Path(scratch) / p, shallow=False)]
    for path in differing:
        print(f"{path} differs from what make-skin-images.py writes")
    print(f"{len(differing)} of {len(paths)} files differ")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
