#!/usr/bin/env python3
"""Writes the default skin's SVG images into app/skin/images/.

    make-skin-images.py [skin folder]     (default: app/skin next to this tool's folder)

Each image is a small one- or two-tone drawing at its fixed size. The colours are the ones the
style sheets' recolouring queries replace ("…svg?#X=#Y" replaces the text #X exactly as written):
white #FFFFFF for the drawing, #4E5053 for its second tone, the accent cyan #02fbf3 as the second
tone of the "on" pictures, #4F5B64 for the knob needle, #4D5A63 for the slider tracks and #FF0000
for the recording pictures. The three slider tracks carry the nine-slice map that the track
painter reads. The logos draw the product names as stroked paths, so no font is needed.
"""

import sys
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


# Strokes of the capital letters of the two product names, on a 10 x 14 cell (y down).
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


def second_tone(name):
    if (name.endswith("_on") or "_on_" in name or name.endswith("-on")
            or name in ("sequence_padSelect", "pad_edit", "performanceedit_tab_advanced")):
        return CYAN
    return GREY


def drawing(path, w, h):
    """The body of one picture on a w x h canvas."""
    name = path.rsplit("/", 1)[1]
    tone = second_tone(name)
    m = min(w, h)
    cx, cy = w / 2, h / 2
    s = m * 0.35  # half size of the glyph
    stroke = max(m * 0.08, 0.8)

    def line(d, colour=WHITE, width=stroke):
        return (f'<path d="{d}" fill="none" stroke="{colour}" stroke-width="{width:.2f}" '
                f'stroke-linecap="round" stroke-linejoin="round"/>')

    def circle(r, colour, filled=True):
        if filled:
            return f'<circle cx="{cx:.2f}" cy="{cy:.2f}" r="{r:.2f}" fill="{colour}"/>'
        return f'<circle cx="{cx:.2f}" cy="{cy:.2f}" r="{r:.2f}" fill="none" stroke="{colour}" stroke-width="{stroke:.2f}"/>'

    def rect(x, y, rw, rh, colour, radius=0.0):
        return (f'<rect x="{x:.2f}" y="{y:.2f}" width="{rw:.2f}" height="{rh:.2f}" rx="{radius:.2f}" '
                f'fill="{colour}"/>')

    if name == "logo":
        return logo("TARVELION", w, h)
    if name == "logo_sorrelcast":
        return logo("SORRELCAST", w, h)
    if name == "slider_v_track":
        # The vertical fader's track: a bar down the middle in the track colour with white end caps,
        # on a frame the size of the picture (a drawable is fitted by what it draws).
        return (f'<rect x="0" y="0" width="{w:g}" height="{h:g}" fill="none"/>' + rect(12, 0, 12, h, TRACK, 6)
                + rect(12, 0, 12, 12, WHITE, 6) + rect(12, h - 12, 12, 12, WHITE, 6))
    if path in SLICED:
        # A rounded bar in the track colour with white end caps, nine-sliced by the map.
        return (rect(0, 160, w, 80, TRACK, 40) + rect(0, 160, 80, 80, WHITE, 40) + rect(w - 80, 160, 80, 80, WHITE, 40))
    if name.startswith("knob_"):
        # The rotary slider's layers share one square, and a drawable is fitted by what it draws: each
        # layer spans the square with an unfilled frame, so the needle and the gauge keep their place.
        frame = f'<rect x="0" y="0" width="{w:g}" height="{h:g}" fill="none"/>'
        if name == "knob_needle":
            return frame + line(f"M{cx:.2f} {cy:.2f} L{cx:.2f} {h * 0.08:.2f}", NEEDLE, m * 0.06)
        if name == "knob_background":
            return frame + circle(m * 0.45, GREY)
        if name == "knob_gauge":
            return frame + circle(m * 0.42, WHITE, False)
        return circle(m * 0.42, WHITE, False) + line(f"M{cx:.2f} {cy:.2f} L{cx:.2f} {h * 0.1:.2f}", GREY)
    if name.startswith("slider_"):
        return rect(w * 0.1, h * 0.1, w * 0.8, h * 0.8, WHITE, m * 0.2) + rect(w * 0.3, cy - m * 0.04, w * 0.4, m * 0.08, GREY)
    if name in ("record_micToLoop", "record_fdToLoop"):
        # The recording pop-over's rows draw these at their own size, left in a 48-pixel row: a
        # smaller disc in the middle of the canvas.
        return circle(m * 0.18, RED) + (f'<circle cx="{cx:.2f}" cy="{cy:.2f}" r="{m * 0.23:.2f}" fill="none" '
                                        f'stroke="{WHITE}" stroke-width="{m * 0.04:.2f}"/>')
    if "rec_" in name or name == "topbar_rec_warning" or name.startswith("record_"):
        colour = GREY if name == "topbar_rec_off" else RED
        return circle(m * 0.4, colour) + circle(m * 0.46, WHITE, False)
    if "dropdown" in name or "dropup" in name:
        down = ("dropdown" in name) == name.endswith("closed")
        y0, y1 = (h * 0.25, h * 0.75) if down else (h * 0.75, h * 0.25)
        return f'<path d="M{w * 0.2:.2f} {y0:.2f} L{w * 0.8:.2f} {y0:.2f} L{cx:.2f} {y1:.2f} Z" fill="{WHITE}"/>'
    if name.endswith("_plus") or name == "bpm_plus":
        return line(f"M{cx - s:.2f} {cy:.2f} H{cx + s:.2f} M{cx:.2f} {cy - s:.2f} V{cy + s:.2f}")
    if name.endswith("_minus"):
        return line(f"M{cx - s:.2f} {cy:.2f} H{cx + s:.2f}")
    if "play" in name:
        return f'<path d="M{cx - s * 0.8:.2f} {cy - s:.2f} L{cx + s:.2f} {cy:.2f} L{cx - s * 0.8:.2f} {cy + s:.2f} Z" fill="{WHITE}"/>'
    if "stop" in name:
        return rect(cx - s, cy - s, 2 * s, 2 * s, WHITE, s * 0.15)
    if "arrow" in name:
        back = name.endswith("back")
        x0, x1 = (cx + s * 0.5, cx - s * 0.5) if back else (cx - s * 0.5, cx + s * 0.5)
        return line(f"M{x0:.2f} {cy - s:.2f} L{x1:.2f} {cy:.2f} L{x0:.2f} {cy + s:.2f}")
    if name == "collection_more":
        # Drawn at its own size in the middle of its button: dots of a 24-pixel glyph at the canvas's centre.
        s = 24 * 0.35
    if name.endswith("more") or "more" in name:
        return "".join(f'<circle cx="{cx + dx * s * 0.7:.2f}" cy="{cy:.2f}" r="{s * 0.18:.2f}" fill="{WHITE}"/>'
                       for dx in (-1, 0, 1))
    if "indicator" in name or name.startswith("fx_") and w < 10:
        return circle(m * 0.45, WHITE) + circle(m * 0.2, tone)
    if "gate" in name or "oneshot" in name:
        return rect(0, h * 0.25, w * 0.8, h * 0.5, WHITE, h * 0.2) + rect(w * 0.82, h * 0.25, w * 0.18, h * 0.5, tone)
    if "loop" in name or "undo" in name or "reset" in name:
        return (line(f"M{cx + s:.2f} {cy:.2f} A{s:.2f} {s:.2f} 0 1 1 {cx:.2f} {cy - s:.2f}")
                + f'<path d="M{cx:.2f} {cy - s * 1.4:.2f} L{cx + s * 0.5:.2f} {cy - s:.2f} L{cx:.2f} {cy - s * 0.6:.2f} Z" fill="{tone}"/>')
    if "grid" in name or "pad" in name or "drum" in name:
        cell = s * 0.8
        return "".join(rect(cx - s + i * (cell + s * 0.4), cy - s + j * (cell + s * 0.4), cell, cell,
                            WHITE if (i + j) % 2 == 0 else tone, cell * 0.15) for i in (0, 1) for j in (0, 1))
    if "fullscreen" in name or "video" in name or "film" in name or "camera" in name or "picture" in name:
        return rect(w * 0.1, h * 0.2, w * 0.8, h * 0.6, WHITE, m * 0.08) + rect(w * 0.2, h * 0.3, w * 0.6, h * 0.4, tone)
    if "lock" in name:
        return rect(cx - s * 0.8, cy - s * 0.1, s * 1.6, s * 1.1, WHITE, s * 0.1) + line(
            f"M{cx - s * 0.5:.2f} {cy - s * 0.1:.2f} V{cy - s * 0.5:.2f} A{s * 0.5:.2f} {s * 0.5:.2f} 0 0 1 {cx + s * 0.5:.2f} {cy - s * 0.5:.2f} V{cy - s * 0.1:.2f}", tone)
    if name.startswith("fx_") or name.startswith("video_"):
        return rect(w * 0.05, h * 0.05, w * 0.9, h * 0.9, GREY, m * 0.05) + circle(m * 0.3, WHITE, False)
    if "menu" in name or "settings" in name or "news" in name or "text" in name:
        return "".join(line(f"M{cx - s:.2f} {cy + dy * s * 0.6:.2f} H{cx + s:.2f}", WHITE if dy else tone)
                       for dy in (-1, 0, 1))
    # The other pictures: a rounded frame in white around a disc in the second tone. The pane
    # selector's lit buttons recolour their cyan to the active colour, white by default: their frame
    # is grey, so the lit disc shows on it.
    frame = GREY if name.startswith("tabbutton_") and tone == CYAN else WHITE
    return rect(w * 0.1, h * 0.1, w * 0.8, h * 0.8, frame, m * 0.15) + circle(m * 0.22, tone)


def svg_text(path, width, height, vb_w, vb_h):
    w, h = float(vb_w), float(vb_h)
    size = f' width="{width}" height="{height}"' if width is not None else ""
    head = (f'<?xml version="1.0" encoding="UTF-8"?>\n<svg xmlns="http://www.w3.org/2000/svg" version="1.1"{size} '
            f'viewBox="0 0 {vb_w} {vb_h}">\n')
    extra = f'  <brennock-data slice-map="{SLICE_MAPS.get(path, SLICE_MAP)}"/>\n' if path in SLICED else ""
    return head + extra + "  " + drawing(path, w, h) + "\n</svg>\n"


def main():
    skin = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "skin"
    images = parse_images()
    for path, width, height, vb_w, vb_h in images:
        target = skin / (path + ".svg")
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(svg_text(path, width, height, vb_w, vb_h))
    print(f"{len(images)} images written under {skin / 'images'}")


if __name__ == "__main__":
    main()
