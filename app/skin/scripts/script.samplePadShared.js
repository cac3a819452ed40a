// The pads of the grids: makeSamplePad gives one pad its handlers, in column columnText (decimal)
// and line lineText (hexadecimal) of the family; its names carry the prefix type + "C" + column +
// "L" + line. Every pad runs this one function, so the engine compiles its code once for them all.
// A video pad (the video edition's grid) shows its media's marks and artwork instead of the
// sequence mark, and has no preview pad and no title editor.

function makeSamplePad(type, columnText, lineText, family, video) {
    var prefix = type + "C" + columnText + "L" + lineText;
    var padType = type;
    var column = parseInt(columnText, 10);
    var row = parseInt(lineText, 16);
    var controlBase = "fam(" + family + columnText + ")[0x" + lineText + "].";
    var padId = "pad" + prefix;
    var progressId = padId + "Progress";
    var previewId = !video && padType === "loop" ? "loopGridPreviewPadC" + column + "L" + row : "";
    var global = globalThis;

    var pad = {
        state: false,
        play: false,
        quantizePending: false,
        lastPlayMode: -1,
        mediaLoading: false,
        lastColorId: -1,
        clockStyle: "ClockWithoutHand",
        progressVisible: false,
        normal: "samplerPadNormal",
        normalWaiting: "samplerPadNormalWaiting",
        playing: "samplerPadPlaying",
        playingWaiting: "samplerPadPlayingWaiting",
        titleWaiting: "sampleTitleColorPlayingWaiting",
        progressWaiting: "padProgressColorPlayingWaiting",
        styledPlay: false,
        styledWaiting: false,
        sequenceShown: true,
        mediaType: -1,
        beatsCount: 4,
        quantizeText: "-"
    };

    function insideGrid() {
        var columns = typeof columnCount === "number" ? columnCount : 0;
        var rows = typeof rowCount === "number" ? rowCount : 0;
        return column <= columns && row <= rows;
    }

    // What the widgets show now: an operation is sent only for a change (the engine repeats states,
    // and a grid has two hundred pads). Colour classes change no sizes: no layout pass for them. A
    // video pad's marks start shown so that the first states hide what the pad does not hold.
    var shown = { padClass: "samplerPadNormal0", shadow: false, titleWaiting: "", progressWaiting: "",
                  progressStyle: "ClockWithoutHand", progressVisible: true, active: null, artwork: true,
                  marks: {}, desaturated: false, quantizeLine: true };
    var titles = video ? [padId + "MediaName"] : [padId + "MediaName", padId + "MediaNameEdit"];

    // The pad (and its preview pad) carries exactly one of its four colour classes.
    function showPadClass(name) {
        if (shown.padClass === name)
            return;
        modifyClasses(padId, shown.padClass, name, false);
        if (previewId !== "")
            modifyClasses(previewId, shown.padClass, name, false);
        shown.padClass = name;
    }

    function showShadow(visible) {
        if (shown.shadow === visible)
            return;
        shown.shadow = visible;
        setComponentsVisibility([padId + "Shadow"], visible);
    }

    function showMark(id, visible) {
        if (shown.marks[id] === visible)
            return;
        shown.marks[id] = visible;
        setComponentsVisibility([id], visible);
    }

    function setTitleWaiting(waiting) {
        var title = waiting ? pad.titleWaiting : "", progress = waiting ? pad.progressWaiting : "";
        if (shown.titleWaiting !== title) {
            for (var i = 0; i < titles.length; ++i)
                modifyClasses(titles[i], shown.titleWaiting, title, false);
            shown.titleWaiting = title;
        }
        if (shown.progressWaiting !== progress) {
            modifyClasses(progressId, shown.progressWaiting === "" ? "padProgressColor" : shown.progressWaiting,
                          progress === "" ? "padProgressColor" : progress, false);
            shown.progressWaiting = progress;
        }
    }

    function showProgressStyle(style) {
        if (shown.progressStyle === style)
            return;
        shown.progressStyle = style;
        invokeMethod(progressId, "style", style);
    }

    // A video pad's media marks: generator, picture, live video, and the audio artwork while the
    // progress shows.
    function applyMediaMarks() {
        if (!video)
            return;
        showMark("padIsGenerator" + prefix, pad.mediaType === 5);
        showMark("padIsPicture" + prefix, pad.mediaType === 4);
        showMark("samplerPadLiveVideoArtwork" + prefix, pad.mediaType === 3);
        showMark("samplerPadAudioArtwork" + prefix, pad.mediaType === 1 && pad.progressVisible);
    }

    function applyProgress() {
        var style = "";
        if (pad.mediaLoading)
            style = "Spinner";
        else if (pad.lastPlayMode === 0)
            style = pad.clockStyle;
        else if (pad.lastPlayMode === 1)
            style = "TerminatedLine";
        else if (pad.lastPlayMode === 2)
            style = "Line";
        else if (pad.lastPlayMode === 3)
            style = "TerminatedArrow";
        pad.progressVisible = style !== "";
        if (pad.progressVisible)
            showProgressStyle(style);
        if (shown.progressVisible !== pad.progressVisible) {
            shown.progressVisible = pad.progressVisible;
            setComponentsVisibility([progressId], pad.progressVisible);
        }
        applyMediaMarks();
    }

    function updateStyle(play, waiting, force) {
        if (!force && play === pad.styledPlay && waiting === pad.styledWaiting)
            return;
        pad.styledPlay = play;
        pad.styledWaiting = waiting;
        var active = pad.state && !(waiting && play);
        if (shown.active !== active) {
            shown.active = active;
            setComponentsActive(titles.concat(["padQuantizeValue" + prefix]), active);
        }
        if (waiting && play) {
            showShadow(false);
            showPadClass(pad.playingWaiting);
            setTitleWaiting(true);
        } else if (waiting) {
            // Launch pending: the colour's waiting class, unlike the playing face it is about to take.
            showShadow(false);
            showPadClass(pad.normalWaiting);
            setTitleWaiting(false);
        } else if (play) {
            showPadClass(pad.playing);
            setTitleWaiting(false);
            showShadow(true);
        } else {
            showPadClass(pad.normal);
            showShadow(false);
            setTitleWaiting(false);
        }
        applyProgress();
    }

    // A playing loop's dial follows the beat while the clock runs; with the clock stopped the pad
    // keeps its playing face (it sounds again with the clock) and its dial rests, without its hand.
    function applyClockStyle() {
        var running = typeof gridClockRunning === "boolean" ? gridClockRunning : true;
        pad.clockStyle = pad.play && running ? "ClockWithInactiveHandStyle" : "ClockWithoutHand";
        if (pad.lastPlayMode === 0 && !pad.mediaLoading)
            showProgressStyle(pad.clockStyle);
    }

    function colorChanged(id) {
        if (id === -1 || id === pad.lastColorId)
            return;
        var inside = insideGrid();
        if (inside) {
            // The old colour's classes leave the pad, its title and its progress.
            showPadClass("samplerPadNormal");
            setTitleWaiting(false);
        }
        pad.lastColorId = id;
        pad.normal = "samplerPadNormal" + id;
        pad.normalWaiting = "samplerPadNormalWaiting" + id;
        pad.playing = "samplerPadPlaying" + id;
        pad.playingWaiting = "samplerPadPlayingWaiting" + id;
        pad.titleWaiting = "sampleTitleColorPlayingWaiting" + id;
        pad.progressWaiting = "padProgressColorPlayingWaiting" + id;
        if (inside) {
            applyProgress();
            updateStyle(pad.play, pad.quantizePending, true);
        }
    }

    function recordChanged(recording) {
        var columnName = "lastRecordingPadColumn" + padType, rowName = "lastRecordingPadRow" + padType;
        if (recording) {
            global[columnName] = column;
            global[rowName] = row;
        } else if (global[columnName] === column && global[rowName] === row) {
            global[columnName] = -1;
            global[rowName] = -1;
        }
        var refresh = global["updateFocusedUI" + padType];
        if (typeof refresh === "function")
            refresh(false);
        if (typeof updateToolbarPadRecordButton === "function")
            updateToolbarPadRecordButton();
    }

    var handlers = {
        PlayModeId: function (value) {
            pad.lastPlayMode = Number(value);
            applyProgress();
        },
        MediaLoading: function (value) {
            pad.mediaLoading = Boolean(value);
            applyProgress();
        },
        MediaBeatsCount: function (value) {
            if (pad.beatsCount === value)
                return;
            pad.beatsCount = value;
            invokeMethod(progressId, "barCount", String(value));
        },
        QuantizePending: function (value) {
            pad.quantizePending = Boolean(value);
            if (pad.quantizePending)
                updateStyle(pad.play, true, true);
            else
                updateStyle(pad.play, false, false);
        },
        Play: function (value) {
            pad.play = Boolean(value);
            updateStyle(pad.play, pad.quantizePending, false);
            applyClockStyle();
        },
        State: function (value) {
            var state = Boolean(value);
            if (state !== pad.state)
                pad.state = state;
            updateStyle(pad.play, pad.quantizePending, true);
        },
        ColorId: function (value) {
            colorChanged(Number(value));
        },
        QuantizeValueString: function (value) {
            var text = String(value);
            if (pad.quantizeText === text)
                return;
            pad.quantizeText = text;
            if (text === "GLOBAL") {
                setComponentsVisibility(["padQuantizeValue" + prefix], false);
            } else {
                var label = getComponent("padQuantizeValue" + prefix);
                if (label)
                    label.text = text;
                setComponentsVisibility(["padQuantizeValue" + prefix], true);
            }
        },
        PlayDenied: function () {
        },
        Record: function (value) {
            recordChanged(Boolean(value));
        },
        MediaTypeId: function (value) {
            pad.mediaType = Number(value);
            if (video) {
                applyMediaMarks();
                return;
            }
            var sequence = pad.mediaType === 6;
            if (pad.sequenceShown === sequence)
                return;
            pad.sequenceShown = sequence;
            setComponentsVisibility(["padIsSequence" + prefix], sequence);
        },
        RecordDrumPads: function () {
            if (typeof updateToolbarPadRecordButton === "function")
                updateToolbarPadRecordButton();
        },
        ArtworkThumbPath: function (value) {
            var path = String(value);
            var artwork = getComponent("samplerPadArtwork" + prefix);
            if (path !== "" && artwork)
                artwork.backgroundImage = path;
            if (shown.artwork !== (path !== "")) {
                shown.artwork = path !== "";
                setComponentsVisibility(["samplerPadArtwork" + prefix], shown.artwork);
            }
        },
        QuantizeValue: function (value) {
            var visible = Number(value) !== -1;
            if (shown.quantizeLine === visible)
                return;
            shown.quantizeLine = visible;
            setComponentsVisibility(["padQuantizeLine" + prefix], visible);
        },
        MuteAudio: function (value) {
            var muted = Boolean(value);
            if (shown.desaturated === muted)
                return;
            shown.desaturated = muted;
            if (muted)
                addClass(padId, "desaturate", true);
            else
                removeClass(padId, "desaturate", true);
        },
        HasAudioSubstitute: function (value) {
            showMark("hasAudioSubstitute" + prefix, Boolean(value));
        }
    };

    // The engine calls the handler with the control's alias and its new state.
    global["onPadControl" + prefix] = function (alias, value) {
        var name = String(alias).substring(String(alias).lastIndexOf("].") + 2);
        var handler = handlers[name];
        if (handler !== undefined)
            handler(value);
    };
    global["updatePad" + prefix + "Style"] = function (play, waiting, force) {
        updateStyle(play === undefined ? pad.play : play, waiting === undefined ? pad.quantizePending : waiting,
                    force === undefined ? true : force);
    };
    global["padDropTester" + prefix] = function () {
        return true;
    };
    global["padFileDropTester" + prefix] = function () {
        return true;
    };
    global["onMediaDroppedInto" + prefix] = function (description) {
        loadPadFromDB(controlBase + "MediaId", description);
    };
    global["onFileDroppedInto" + prefix] = function (description) {
        loadPadFromFile(controlBase + "MediaPath", description);
    };
    global["selectOrPlayPad" + prefix] = function (down) {
        global["selectOrPlayPad" + padType](column, row, down);
    };

    var names = ["PlayModeId", "MediaLoading", "MediaBeatsCount", "QuantizePending", "Play", "State", "ColorId",
                 "QuantizeValueString", "PlayDenied", "Record", "MediaTypeId"];
    if (video)
        names.push("ArtworkThumbPath", "QuantizeValue", "MuteAudio", "HasAudioSubstitute");
    else if (padType === "loop")
        names.push("RecordDrumPads");
    for (var i = 0; i < names.length; ++i)
        registerCommandHandler(controlBase + names[i], "onPadControl" + prefix);
    if (typeof gridClockListeners === "object")
        gridClockListeners.push(applyClockStyle);
}
