/*
 * Paints layers and a controller editor layout into images and checks the resulting pixels. The
 * first test compares single pixels with colours worked out by hand. The second fills the layout's
 * slots with plain colours, saves a snapshot as PNG and runs the Python script held in layoutCheck
 * on it; the script computes the rectangles itself and compares them with the areas each colour
 * covers. Its exit code and printed lines come back to the test, so image, script and arguments
 * must be complete before the process starts.
 */
#include "foundation/slyde/Layers.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace slyde;

namespace
{
class LayersTest : public ::testing::Test
{
protected:
    // A fixture member outlives the locals of a test body, so JUCE is still initialised while
    // their components are destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
};

// The scale of 1.0 makes image pixels equal component coordinates, which the pixel checks and the
// script's rectangles rely on. A component that is not opaque gives an image with alpha, so
// unpainted places read as alpha 0.
juce::Image snapshot(juce::Component& c) { return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f); }

juce::MemoryBlock pngOf(const juce::Image& image)
{
    // The stream owns its buffer here and getMemoryBlock() copies it, so the returned block stays
    // valid after the stream has gone.
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    return out.getMemoryBlock();
}

// Left half blue, right half transparent.
juce::Image halfBlue(int width, int height)
{
    // The final true clears the pixels to transparent; only the left columns are then painted. The
    // half is an integer division: width 10 gives blue columns 0 to 4, width 2 gives column 0
    // alone.
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear({ 0, 0, width / 2, height }, juce::Colours::blue);
    return image;
}

// The expected layout, computed from the box rules by a separate program, against the colours of a
// snapshot read back with ImageMagick: each slot's colour must fill exactly its rectangle.
const char* const layoutCheck = R"PY(
import math, struct, subprocess, sys

def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]

def margin(w, h, ratio):
    return 0 if w == 0 or h == 0 else round(f32(f32(min(w, h)) * f32(ratio)))

def along(x, y, w, h, axis):
    return (w, h) if axis == 0 else (h, w)

def at(x, y, axis, main, main_extent, side, side_extent):
    if axis == 0:
        return (x + main, y + side, main_extent, side_extent)
    return (x + side, y + main, side_extent, main_extent)

# A dual box of two children: a share above 0 is the first child's fraction (rounded down),
# otherwise minus the share is its extent in pixels.
def dual(rect, share, axis, ratio=0.0):
    x, y, w, h = rect
    m = margin(w, h, ratio)
    length, breadth = along(x, y, w, h, axis)
    avail = length - 3 * m
    first = round(math.floor(f32(f32(share) * avail))) if share > 0 else round(-share)
    return (at(x, y, axis, m, first, m, breadth - 2 * m),
            at(x, y, axis, 2 * m + first, avail - first, m, breadth - 2 * m))

# Relative bounds of plain pixel numbers and "parent minus" sizes only.
def positioned(w, h, text):
    px, py, pw, ph = text.split()
    size = lambda token, parent: max(0, parent - int(token[:-1])) if token.endswith('M') else int(token)
    return (int(px), int(py), size(pw, w), size(ph, h))

# Axes: no rocking is enabled, so every state is 0 and an inverted box stacks vertically.
def controller_editor_layout(w, h):
    io, rest = dual(positioned(w, h, "10 10 20M 20M"), -62, axis=1)
    left, mapping = dual(rest, 0.45, axis=0)
    selector, toolbar = dual(left, 0.9, axis=1)
    return {"IOSelector": io, "controllerSelector": selector, "controllerToolbar": toolbar,
            "eventMappingEditor": mapping}

png, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
colours = dict(arg.split('=') for arg in sys.argv[4:])
text = subprocess.run(["/usr/bin/convert", png, "txt:-"], check=True, capture_output=True, text=True).stdout
boxes, counts = {}, {}
for line in text.splitlines():
    if line.startswith('#'):
        continue
    where, rest = line.split(':', 1)
    x, y = map(int, where.split(','))
    colour = rest.split('#')[1][:6].lower()
    x0, y0, x1, y1 = boxes.get(colour, (x, y, x, y))
    boxes[colour] = (min(x0, x), min(y0, y), max(x1, x), max(y1, y))
    counts[colour] = counts.get(colour, 0) + 1
expected = controller_editor_layout(width, height)
failed = False
for name, colour in colours.items():
    x0, y0, x1, y1 = boxes.get(colour, (0, 0, -1, -1))
    found = (x0, y0, x1 - x0 + 1, y1 - y0 + 1)
    solid = counts.get(colour, 0) == found[2] * found[3]
    print(name, "expected", expected[name], "found", found, "solid" if solid else "not solid")
    failed = failed or found != expected[name] or not solid
sys.exit(1 if failed else 0)
)PY";

// The window of the layout check: black behind the layout.
struct LayersWindow : juce::Component
{
    // Black is none of the slot colours, so background pixels never count towards a slot's area in
    // the script.
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
};
} // namespace

TEST_F(LayersTest, LayersPaintTheirOneThing)
{
    CheckerBoardLayer board(juce::Colours::white, juce::Colours::black, 8);
    board.setSize(20, 10);
    const auto squares = snapshot(board);
    // With squares of 8 the columns start at 0, 8 and 16 and the rows at 0 and 8; a square is
    // white when column plus row is even. Pixel (19, 9) lies in column 2, row 1, a sum of 3, so it
    // is black.
    const struct
    {
        int x, y;
        juce::Colour colour;
    } expected[] = { { 0, 0, juce::Colours::white }, { 8, 0, juce::Colours::black },  { 19, 0, juce::Colours::white },
                     { 0, 9, juce::Colours::black }, { 12, 9, juce::Colours::white }, { 19, 9, juce::Colours::black } };
    for (const auto& e : expected)
        EXPECT_EQ(squares.getPixelAt(e.x, e.y), e.colour) << e.x << "," << e.y << ": three columns, two rows, cut";

    // At twice the width the 10 pixel image repeats: x 12 falls on its column 2, which is blue,
    // and x 17 on its column 7, which is transparent.
    SlicedImageLayer sliced(halfBlue(10, 10), -1, -1);
    sliced.setSize(20, 10);
    EXPECT_EQ(snapshot(sliced).getPixelAt(12, 5), juce::Colour(juce::Colours::blue))
        << "wider at the same height: the image repeats along the width";
    EXPECT_EQ(snapshot(sliced).getPixelAt(17, 5).getAlpha(), 0) << "what lies below shows through";
    sliced.setOpaque(true);
    EXPECT_EQ(snapshot(sliced).getPixelAt(17, 5), juce::Colour(0xffff0000)) << "an opaque layer is red there";
    // Both start as true, so a false afterwards can only have come from the call.
    bool clicksHere = true, clicksOnChildren = true;
    sliced.getInterceptsMouseClicks(clicksHere, clicksOnChildren);
    EXPECT_FALSE(clicksHere) << "clicks reach what lies below";

    // One blue and one transparent pixel stretched to 20 put the edge near x 10. The probes at 3
    // and 16 keep well away from it, where scaling may blend the two.
    const auto png = pngOf(halfBlue(2, 1));
    ScaledImageLayer scaled(png.getData(), png.getSize());
    scaled.setSize(20, 10);
    EXPECT_EQ(snapshot(scaled).getPixelAt(3, 8), juce::Colour(juce::Colours::blue));
    EXPECT_EQ(snapshot(scaled).getPixelAt(16, 1).getAlpha(), 0) << "stretched without keeping the proportions";
    // Bytes that are no image must leave a layer without a drawable that still paints, as nothing.
    // The 8 is the length of the text without its terminator.
    ScaledImageLayer unreadable("no image", 8);
    EXPECT_FALSE(unreadable.hasDrawable());
    unreadable.setSize(10, 10);
    EXPECT_EQ(snapshot(unreadable).getPixelAt(5, 5).getAlpha(), 0);

    EffectBox effect;
    auto* content = new ColorLayer(juce::Colours::green);
    // The child is added before the box has a size, so the matching bounds below come from the
    // box's own layout when it is resized.
    effect.addAndMakeVisible(content);
    effect.setSize(30, 20);
    EXPECT_EQ(content->getBounds(), effect.getLocalBounds());
    EXPECT_NE(effect.getComponentEffect(), nullptr);
    // The box does not delete its child. The juce::Component destructor takes the child out of its
    // parent, so deleting it first leaves no dangling pointer in effect.
    delete content;
}

TEST_F(LayersTest, ControllerEditorLayoutMatchesTheBoxRulesOnScreen)
{
    auto layout = createControllerEditorLayout();
    EXPECT_EQ(ComponentSlot::getNames(*layout),
              juce::StringArray({ "IOSelector", "controllerSelector", "controllerToolbar", "eventMappingEditor" }));
    // The colour is how the script recognises a slot, so the four must differ from each other and
    // from the black background. The names must also be keys of the script's expected layout, or
    // its lookup raises an error and the check fails.
    const std::pair<const char*, juce::uint32> colours[] = { { "IOSelector", 0xffff0000 },
                                                             { "controllerSelector", 0xff00ff00 },
                                                             { "controllerToolbar", 0xff0000ff },
                                                             { "eventMappingEditor", 0xffffff00 } };
    for (const auto& [name, argb] : colours)
        ASSERT_TRUE(ComponentSlot::fill(*layout, new ColorLayer(juce::Colour(argb)), name)) << name;

    // Declared after layout and so destroyed before it; the window only refers to the layout as a
    // child and does not own it.
    LayersWindow window;
    window.addAndMakeVisible(*layout);
    // The same 820 by 620 goes to the script as arguments below, and the two must change together.
    window.setBounds(0, 0, 820, 620);
    layout->setBounds(window.getLocalBounds());
    window.addToDesktop(0);
    window.setVisible(true);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return window.isShowing(); }));

    // The process id keeps test processes running at the same time out of each other's folder.
    const auto folder = juce::File("/tmp").getChildFile("tarvelion-layers-" + juce::String(getpid()));
    folder.createDirectory();
    const auto png = folder.getChildFile("layout.png");
    const auto script = folder.getChildFile("check.py");
    script.replaceWithText(layoutCheck);
    {
        // The inner scope closes the stream, which writes out its buffer, before Python opens the
        // image.
        juce::FileOutputStream out(png);
        ASSERT_TRUE(out.openedOk());
        juce::PNGImageFormat().writeImageToStream(snapshot(window), out);
    }

    juce::StringArray command { "/usr/bin/python3", script.getFullPathName(), png.getFullPathName(), "820", "620" };
    // The mask drops alpha and the padding restores leading zeros: 0xff0000ff becomes "ff" and
    // then "0000ff", the six digits the script cuts from each pixel line.
    for (const auto& [name, argb] : colours)
        command.add(juce::String(name) + "="
                    + juce::String::toHexString(static_cast<int>(argb & 0xffffff)).paddedLeft('0', 6));
    juce::ChildProcess check;
    ASSERT_TRUE(check.start(command));
    // Reading first drains the pipe until the script closes it, so a long output cannot block the
    // script; the exit code is asked for only after the wait. A Python traceback is in the output
    // too, since ChildProcess captures both streams by default.
    const auto output = check.readAllProcessOutput();
    check.waitForProcessToFinish(30000);
    EXPECT_EQ(check.getExitCode(), 0u) << output;
    // Insets of 10 leave 800 by 600, of which the first 62 rows go to IOSelector. These checks are
    // not fatal, so a mismatch still reaches the removal of the folder.
    EXPECT_TRUE(output.contains("IOSelector expected (10, 10, 800, 62)")) << output;
    // The rest starts at y 10 + 62 = 72 with height 600 - 62 = 538. The left part takes 0.45 of
    // 800, which is 360 in float arithmetic, so the editor starts at x 370 and is 440 wide.
    EXPECT_TRUE(output.contains("eventMappingEditor expected (370, 72, 440, 538)")) << output;
    folder.deleteRecursively();
}
