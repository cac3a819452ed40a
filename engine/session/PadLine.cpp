/*
 * Treats a row of pads as one switch: reading it folds the pads' play and pending flags into one
 * bool, and a true input presses the pads whose own state matches that bool. Reading and pressing
 * share one count and one filter, so a pad that the state ignores is not pressed either. While the
 * presses run, a thread-local flag, the frozen focus and the held-back clock start make them act
 * as one launch.
 */
#include "engine/session/PadLine.h"

#include "control/ControlCenter.h"
#include "engine/session/DeviceMapper.h"
#include "engine/session/Session.h"

namespace tarvelion_engine
{
namespace
{
bool padLineIsCounted(const Pad* pad) { return pad != nullptr && pad->getPlayModeId() != Pad::gatePlayMode; }

bool padLineIsPendingStart(const Pad& pad) { return pad.isQuantizePending() && pad.isStartPending(); }

// Set while a row launch presses its pads: a modifier-click that started the launch is not taken for
// another row launch by the pads' State inputs.
thread_local bool padLineLaunching = false;
} // namespace

PadLine::PadLine(DeviceMapper* router, int r, control::ControlCenter* centre)
    : control::Controlled(nullptr, centre), row(r)
{
    setFamily(familyCode, (juce::uint8)(row + 1), "Line");
    addValueControl<control::LogicKind>(lineStateId, "LineState", "Line State", &PadLine::setLineState,
                                        &PadLine::getLineState);
    if (auto* controlCenter = getControlCenter())
        controlCenter->registerControllable(*this);
    if (router != nullptr)
        router->addControllable(this, familyCode, (juce::uint8)(row + 1));
}

PadLine::~PadLine()
{
    withdrawFromControlCenter();
    pads.clear();
}

void PadLine::addPad(Pad* pad)
{
    if (pad != nullptr)
        pads.add(pad);
}

int PadLine::getCountedPadCount() const
{
    auto* session = Session::getInstance();
    // Pads beyond the session's column count are left out, and the limit keeps a larger column
    // count from reading past the list: 8 pads with 12 columns give 8.
    return session != nullptr ? juce::jlimit(0, pads.size(), session->getColumnCount()) : 0;
}

bool PadLine::getLineState() const
{
    const int count = getCountedPadCount();
    for (int c = 0; c < count; ++c)
    {
        const auto* pad = pads.getUnchecked(c);
        if (!padLineIsCounted(pad))
            continue;
        const bool playing = pad->isPlaying();
        const bool pending = pad->isQuantizePending();
        if ((!playing && !padLineIsPendingStart(*pad)) || (playing && pending))
            return false;
    }
    return true;
}

bool PadLine::isLaunchRunning() noexcept { return padLineLaunching; }

void PadLine::setLineState(bool on)
{
    auto* session = Session::getInstance();
    if (!on || session == nullptr || !session->isPlayAllowed())
        return;
    const juce::ScopedValueSetter<bool> launching(padLineLaunching, true);
    // Read once before the presses, since a press can change what the row reports. With pads
    // playing, stopped, playing it is false, so only the stopped pad is pressed; with all playing
    // it is true and each counted pad is pressed.
    const bool was = getLineState();
    const int count = getCountedPadCount();
    // The presses below neither move the focus nor start the clock pad by pad.
    FocusedPad* frozen = count > 0 ? session->getFocusedPad(pads.getFirst()->getGridKind()) : nullptr;
    if (frozen != nullptr)
        frozen->setFocusFrozen(true);
    session->setClockStartSuppressed(true);
    for (int c = 0; c < count; ++c)
    {
        auto* pad = pads.getUnchecked(c);
        if (!padLineIsCounted(pad))
            continue;
        const bool willPlay = padLineIsPendingStart(*pad) || (pad->isPlaying() && !pad->isQuantizePending());
        if (was != willPlay)
            continue;
        pad->cancelPendingPlay();
        pad->setState(true);
        pad->setState(false);
    }
    if (frozen != nullptr)
        frozen->setFocusFrozen(false);
    // The focus can move again only once it is thawed, and it moves before the clock start is
    // released.
    session->focusPad(1, row + 1);
    session->setClockStartSuppressed(false);
}
} // namespace tarvelion_engine
