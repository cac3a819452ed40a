/*
 * Plays short light patterns over the pack's cells, redrawing them once per timer tick. Session
 * picks a kind, resets it and starts the timer at that kind's interval; each tick calls step,
 * which hands drawStep a rule for lit cells and the number of the last step. After that step,
 * drawStep calls back into Session, which stops the timer and gives the pads their play state
 * back. Steps count from -1, so the first tick only darkens the cells.
 */
#include "engine/session/SessionAnimation.h"

#include "engine/session/Session.h"

#include <cmath>

namespace tarvelion_engine
{
int SessionAnimation::intervalFor(int steps) const
{
    // A pack without rows asks for 0 or -1 steps; the early return avoids dividing by zero and
    // still gives the timer a valid period.
    if (steps <= 0)
        return 1;
    // Half to the even neighbour: 37.5 gives 38, 12.5 gives 12.
    const double exact = (double) animationDurationMs / steps;
    return juce::jmax(1, (int) std::nearbyint(exact));
}

int SessionAnimation::packRows() const { return session.getRowCount(); }
int SessionAnimation::packColumns() const { return session.getColumnCount(); }

void SessionAnimation::light(int column, int row, bool on)
{
    if (auto* pad = session.getGridPad(0, column, row))
        pad->applyBeatPulse(on, true);
}

void SessionAnimation::finish() { session.stopGridAnimation(); }

int SessionAnimationTopBottom::getStepInterval() const { return intervalFor(packRows()); }

void SessionAnimationTopBottom::step()
{
    drawStep([](int, int r, int s) { return r == s; }, packRows());
}

int SessionAnimationTopBottomTop::getStepInterval() const { return intervalFor(2 * packRows() - 1); }

void SessionAnimationTopBottomTop::step()
{
    const int rows = packRows();
    // With 4 rows, steps 0 to 3 light rows 0 to 3, steps 4 to 6 light rows 2 to 0, and step 7
    // lights nothing and ends the run.
    drawStep([rows](int, int r, int s) { return s < rows ? r == s : r == 2 * rows - 2 - s; }, 2 * rows - 1);
}

int SessionAnimationTopleftBottomright::getStepInterval() const { return intervalFor(packRows() * packColumns()); }

void SessionAnimationTopleftBottomright::step()
{
    // The top-left cell lights at step 2, the bottom-right one at rows + columns. A 4 by 4 pack
    // shows its diagonals in steps 2 to 8, then stays dark until step 16.
    drawStep([](int c, int r, int s) { return r + c + 2 == s; }, packRows() * packColumns());
}

//==============================================================================================================

void Session::createGridAnimations()
{
    animations.push_back(std::make_unique<SessionAnimationTopBottom>(*this));
    animations.push_back(std::make_unique<SessionAnimationTopBottomTop>(*this));
    animations.push_back(std::make_unique<SessionAnimationTopleftBottomright>(*this));
}

void Session::startGridAnimation(int index)
{
    if (animations.empty())
        return;
    // An index out of range, such as -1, picks a kind at random.
    currentAnimation = index >= 0 && index < (int) animations.size()
                           ? index
                           : juce::Random::getSystemRandom().nextInt((int) animations.size());
    auto& animation = *animations[(size_t) currentAnimation];
    // A finished run leaves the step index past its last step, so without the reset a replay would
    // end on its first tick.
    animation.reset();
    startTimer(animationTimer, animation.getStepInterval());
}

void Session::stepGridAnimation()
{
    if (currentAnimation >= 0 && currentAnimation < (int) animations.size())
        animations[(size_t) currentAnimation]->step();
}

void Session::stopGridAnimation()
{
    stopTimer(animationTimer);
    if (currentAnimation >= 0 && currentAnimation < (int) animations.size())
        animations[(size_t) currentAnimation]->animationFinished();
    // The pads show their own outputs again, the whole grid's, inside the pack's area or not: the
    // last step can have lit cells (the diagonal kind ends on its last diagonal, or before it), which
    // take their play state back.
    for (int c = 0; c < getNumMixerChannels(); ++c)
        for (int r = 0; r < rows; ++r)
            if (auto* pad = getGridPad(0, c, r))
            {
                pad->applyBeatPulse(pad->isPlaying(), true);
                pad->refreshFromLibrary();
            }
}
} // namespace tarvelion_engine
