#pragma once

namespace tarvelion_engine
{
/** The index of a length of 1, 2, 4, 8 or 16 beats in the length choices (repeat and record
    length: 5 to 9); otherwise for any other count. */
constexpr int beatLengthIndex(int beats, int otherwise) noexcept
{
    switch (beats)
    {
        case 1: return 5;
        case 2: return 6;
        case 4: return 7;
        case 8: return 8;
        case 16: return 9;
        default: return otherwise;
    }
}
} // namespace tarvelion_engine
