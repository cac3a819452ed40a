#pragma once

#include <juce_core/juce_core.h>

namespace tarvelion_engine
{
class Session;

/** A short light show over the main grid, played once a run after the first pack load: each step of
    the session's animation timer lights some of the pack's cells through the pads' "State" output
    and darkens the rest. It drives outputs only. Message thread. */
class SessionAnimation
{
public:
    explicit SessionAnimation(Session& owner) : session(owner) {}
    virtual ~SessionAnimation() = default;

    virtual int getDuration() const { return animationDurationMs; }
    /** The timer period of one step, in milliseconds (at least 1). */
    virtual int getStepInterval() const = 0;
    virtual void reset() { stepIndex = -1; }
    /** Called when the animation has ended. */
    virtual void animationFinished() {}
    /** One timer tick. */
    virtual void step() = 0;

protected:
    /** The step's work for every kind: every cell of the pack's grid lit where isLit (column, row,
        step) says so, dark elsewhere; the step after lastStep ends the animation. */
    template <typename IsLit>
    void drawStep(IsLit&& isLit, int lastStep);
    /** The duration spread over steps, rounded half to even, at least 1 ms. */
    int intervalFor(int steps) const;
    int packRows() const;
    int packColumns() const;

private:
    void light(int column, int row, bool on);
    void finish();

    Session& session;
    int stepIndex = -1;
    const int animationDurationMs = 600;

    JUCE_DECLARE_NON_COPYABLE(SessionAnimation)
};

/** Row after row, top to bottom. */
class SessionAnimationTopBottom final : public SessionAnimation
{
public:
    using SessionAnimation::SessionAnimation;
    int getStepInterval() const override;
    void step() override;
};

/** Down the rows and back up; the bottom row lights once. */
class SessionAnimationTopBottomTop final : public SessionAnimation
{
public:
    using SessionAnimation::SessionAnimation;
    int getStepInterval() const override;
    void step() override;
};

/** The anti-diagonals from the top-left cell to the bottom-right one, paced over rows x columns steps. */
class SessionAnimationTopleftBottomright final : public SessionAnimation
{
public:
    using SessionAnimation::SessionAnimation;
    int getStepInterval() const override;
    void step() override;
};

template <typename IsLit>
void SessionAnimation::drawStep(IsLit&& isLit, int lastStep)
{
    const int s = stepIndex;
    const int rows = packRows(), columns = packColumns();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            light(c, r, isLit(c, r, s));
    stepIndex = s + 1;
    if (s >= lastStep)
        finish();
}
} // namespace tarvelion_engine
