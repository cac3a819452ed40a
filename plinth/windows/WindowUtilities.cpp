/*
 * Helpers for drawing connecting curves between components, for sizing components and windows to
 * the displays, and for the main window's menu bar. The curve functions replace the contents of
 * the path they are given. The menu-bar functions do nothing while no main window is registered.
 */
#include "plinth/windows/WindowUtilities.h"

#include "plinth/widgets/MainWindow.h"

namespace plinth
{
void createCurveBetweenCentres(const juce::Component& a, const juce::Component& b, juce::Path& path)
{
    const auto pa = a.getBounds().toFloat().getCentre();
    const auto pb = b.getBounds().toFloat().getCentre();
    path.clear();
    path.startNewSubPath(pa);
    // This is dx over dy, with 1 standing in for a division by zero. At equal heights the second
    // branch then puts both control points on the line between the centres, which gives a straight
    // line.
    const float slope = pa.y == pb.y ? 1.0f : (pb.x - pa.x) / (pb.y - pa.y);
    if (std::abs(slope) > 1.0f) // mostly horizontal
        path.cubicTo(pb.x, pa.y, pa.x, pb.y, pb.x, pb.y);
    else
        path.cubicTo(pa.x, pb.y, pb.x, pa.y, pb.x, pb.y);
}

void createVerticalCurveBetweenCentres(const juce::Component& a, const juce::Component& b, juce::Path& path,
                                       const juce::Component* target)
{
    path.clear();
    if (target == nullptr)
    {
        // These centres are in the coordinates of each component's own parent, so they fit
        // together only when both share one.
        const auto pa = a.getBounds().toFloat().getCentre();
        const auto pb = b.getBounds().toFloat().getCentre();
        const float mid = (pa.y + pb.y) / 2.0f;
        path.startNewSubPath(pa);
        // Both control points sit at half height, so the ends are vertical: (0, 0) to (100, 80)
        // uses (0, 40) and (100, 40).
        path.cubicTo(pa.x, mid, pb.x, mid, pb.x, pb.y);
        return;
    }
    // Bounds are relative to the parent, which therefore does the conversion; without a parent
    // they are already screen coordinates.
    const auto onScreen = [](const juce::Component& c) {
        auto* parent = c.getParentComponent();
        const auto centre = c.getBounds().toFloat().getCentre().roundToInt();
        return parent != nullptr ? parent->localPointToGlobal(centre) : centre;
    };
    const auto sa = onScreen(a).toFloat();
    const auto sb = onScreen(b).toFloat();
    // The middle is found on screen, where both centres share one coordinate system, and only then
    // are the four points converted for the target.
    const float mid = (sa.y + sb.y) / 2.0f;
    const auto local = [target](juce::Point<float> p) { return target->getLocalPoint(nullptr, p); };
    const auto start = local(sa);
    const auto c1 = local({ sa.x, mid });
    const auto c2 = local({ sb.x, mid });
    const auto end = local(sb);
    path.startNewSubPath(start);
    path.cubicTo(c1, c2, end);
}

void fitToDisplay(juce::Component& component)
{
    const auto centre = component.getScreenBounds().getCentre();
    // The user area leaves out space taken by task bars and the like. Without a display the bounds
    // stay as they are.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(centre))
        component.setBounds(display->userArea);
}

void getLargestDisplaySize(int& width, int& height)
{
    width = 0;
    height = 0;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
    {
        // Width and height are maximised separately, so displays of 1920x1080 and 1080x1920 give
        // 1920x1920, which neither of them has.
        width = juce::jmax(width, display.totalArea.getWidth());
        height = juce::jmax(height, display.totalArea.getHeight());
    }
}

void setResizeLimitsToLargestDisplay(juce::ResizableWindow& window, int minimumWidth, int minimumHeight)
{
    int width = 0, height = 0;
    getLargestDisplaySize(width, height);
    window.setResizeLimits(minimumWidth, minimumHeight, width, height);
}

void setMainMenuBar(juce::MenuBarModel* model)
{
    auto* window = getMainWindow();
    if (window == nullptr)
        return;
    // The cast gives null both for no menu bar and for one of another type, so either case sets
    // the model.
    const auto* bar = dynamic_cast<juce::MenuBarComponent*>(window->getMenuBarComponent());
    if (bar == nullptr || bar->getModel() != model)
        window->setMenuBar(model);
}

void clearMainMenuBar()
{
    if (auto* window = getMainWindow())
        window->setMenuBar(nullptr);
}
} // namespace plinth
