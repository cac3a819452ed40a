#include "ormolay/style/KeptPixels.h"

#include "ormolay/style/SoftwareTarget.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ormolay
{
namespace
{
/** A run of opaque or of transparent pixels shorter than this is blended with its neighbours: a
    blend of an opaque pixel copies it and one of a pixel of all zeros leaves the pixel under it,
    and a long blend costs less than many short runs. */
constexpr int shortestKeptRun = 8;
/** An opaque run holding at least this many pixels of one colour in a row has them filled: the
    picture's memory is read only for the rest (a face's plain background around its text). */
constexpr int shortestSolidRun = 16;
constexpr int prefetchRows = 4;

/** Blends a run of premultiplied ARGB pixels onto the destination's, with the renderer's own pixel
    arithmetic. */
template <typename DestPixel>
void blendRun(juce::uint8* dest, int destStride, const juce::PixelARGB* source, int count) noexcept
{
    for (int i = 0; i < count; ++i, dest += destStride)
        reinterpret_cast<DestPixel*>(dest)->blend(source[i]);
}

/** The same for ARGB pixels under ARGB ones, four at a time: each channel becomes
    min(255, source + (dest * (256 - source alpha)) >> 8), as PixelARGB::blend computes it. */
void blendArgbRun(juce::uint8* dest, const juce::PixelARGB* source, int count) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    static_assert(juce::PixelARGB::indexA == 3, "the alpha is each pixel's fourth byte");
    const auto zero = _mm_setzero_si128();
    const auto full = _mm_set1_epi16(256);
    const auto under = [&](__m128i sourceHalf, __m128i destHalf) {
        // Each pixel's alpha in its four lanes.
        const auto alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sourceHalf, 0xff), 0xff);
        const auto kept = _mm_srli_epi16(_mm_mullo_epi16(destHalf, _mm_sub_epi16(full, alpha)), 8);
        return _mm_add_epi16(sourceHalf, kept);
    };
    for (; i + 4 <= count; i += 4)
    {
        auto* at = reinterpret_cast<__m128i*>(dest + i * 4);
        const auto from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const auto to = _mm_loadu_si128(at);
        const auto low = under(_mm_unpacklo_epi8(from, zero), _mm_unpacklo_epi8(to, zero));
        const auto high = under(_mm_unpackhi_epi8(from, zero), _mm_unpackhi_epi8(to, zero));
        _mm_storeu_si128(at, _mm_packus_epi16(low, high));
    }
#endif
    blendRun<juce::PixelARGB>(dest + i * 4, 4, source + i, count - i);
}

/** The same over pixels all of one opaque colour, written without reading them. */
void blendArgbRunOver(juce::uint8* dest, const juce::PixelARGB* source, int count, juce::PixelARGB colour) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const auto zero = _mm_setzero_si128();
    const auto full = _mm_set1_epi16(256);
    const auto under = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour.getNativeARGB())), zero);
    const auto over = [&](__m128i sourceHalf) {
        const auto alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sourceHalf, 0xff), 0xff);
        const auto kept = _mm_srli_epi16(_mm_mullo_epi16(under, _mm_sub_epi16(full, alpha)), 8);
        return _mm_add_epi16(sourceHalf, kept);
    };
    for (; i + 4 <= count; i += 4)
    {
        const auto from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const auto low = over(_mm_unpacklo_epi8(from, zero));
        const auto high = over(_mm_unpackhi_epi8(from, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i * 4), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < count; ++i)
    {
        auto pixel = colour;
        pixel.blend(source[i]);
        reinterpret_cast<juce::PixelARGB*>(dest)[i] = pixel;
    }
}

/** Sets a run of pixels to an opaque colour, as the renderer's fill of a rectangle sets them. */
void fillPlain(juce::uint8* dest, int destStride, int count, juce::PixelARGB colour, bool argb) noexcept
{
    if (count <= 0)
        return;
    if (argb)
    {
        std::fill_n(reinterpret_cast<juce::uint32*>(dest), count, colour.getNativeARGB());
        return;
    }
    for (int i = 0; i < count; ++i, dest += destStride)
        reinterpret_cast<juce::PixelRGB*>(dest)->set(colour);
}
} // namespace

KeptPixels::KeptPixels(const juce::Image& picture, juce::Point<int> position)
    : pixels(share(picture)), position(position)
{
}

std::shared_ptr<const KeptPixels::Pixels> KeptPixels::share(const juce::Image& picture)
{
    const auto argb = picture.convertedToFormat(juce::Image::ARGB);
    const juce::Image::BitmapData data(argb, juce::Image::BitmapData::readOnly);
    const auto rowBytes = static_cast<size_t>(argb.getWidth()) * sizeof(juce::PixelARGB);
    juce::uint64 hash =
        (static_cast<juce::uint64>(argb.getWidth()) << 32) ^ static_cast<juce::uint64>(argb.getHeight());
    for (int y = 0; y < argb.getHeight(); ++y)
    {
        const auto* row = reinterpret_cast<const juce::uint32*>(data.getLinePointer(y));
        for (int x = 0; x < argb.getWidth(); ++x)
            hash = (hash ^ row[x]) * 0x100000001b3ull;
    }
    const auto sameAs = [&](const juce::Image& kept) {
        if (kept.getBounds() != argb.getBounds())
            return false;
        const juce::Image::BitmapData other(kept, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < argb.getHeight(); ++y)
            if (std::memcmp(other.getLinePointer(y), data.getLinePointer(y), rowBytes) != 0)
                return false;
        return true;
    };

    // Weak entries: a copy goes with its last user. Painting is the message thread's, but a test
    // or a tool may paint elsewhere.
    static std::mutex lock;
    static std::unordered_multimap<juce::uint64, std::weak_ptr<const Pixels>> kept;
    static size_t liveAtLastSweep = 0;
    const std::lock_guard<std::mutex> held(lock);
    const auto [first, last] = kept.equal_range(hash);
    for (auto entry = first; entry != last; ++entry)
        if (auto shared = entry->second.lock(); shared != nullptr && sameAs(shared->image))
            return shared;
    if (kept.size() >= 2 * liveAtLastSweep + 64)
    {
        for (auto entry = kept.begin(); entry != kept.end();)
            entry = entry->second.expired() ? kept.erase(entry) : std::next(entry);
        liveAtLastSweep = kept.size();
    }
    auto made = std::make_shared<const Pixels>(argb);
    kept.emplace(hash, made);
    return made;
}

void KeptPixels::Pixels::addOpaqueRuns(const juce::PixelARGB* row, int start, int end)
{
    const auto add = [this](int from, int to, bool solid, juce::uint32 colour) {
        if (from < to)
            runs.push_back({ static_cast<juce::uint16>(from), static_cast<juce::uint16>(to), true, solid, colour });
    };
    int copied = start; // where the pixels not yet in a run begin
    for (int x = start; x < end;)
    {
        const auto colour = row[x].getNativeARGB();
        int same = x + 1;
        while (same < end && row[same].getNativeARGB() == colour)
            ++same;
        if (same - x >= shortestSolidRun)
        {
            add(copied, x, false, 0);
            add(x, same, true, colour);
            copied = same;
        }
        x = same;
    }
    add(copied, end, false, 0);
}

KeptPixels::Pixels::Pixels(const juce::Image& picture) : image(picture)
{
    jassert(image.getWidth() <= 0xffff);
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    const int width = image.getWidth();
    rowStarts.reserve(static_cast<size_t>(image.getHeight()) + 1);
    for (int y = 0; y < image.getHeight(); ++y)
    {
        rowStarts.push_back(static_cast<juce::uint32>(runs.size()));
        const auto* row = reinterpret_cast<const juce::PixelARGB*>(pixels.getLinePointer(y));
        // 0 nothing, 1 opaque, 2 in between.
        const auto kindAt = [row](int x) { return row[x].getNativeARGB() == 0 ? 0 : row[x].getAlpha() == 255 ? 1 : 2; };
        for (int x = 0; x < width;)
        {
            const int kind = kindAt(x);
            int end = x + 1;
            while (end < width && kindAt(end) == kind)
                ++end;
            const bool longRun = end - x >= shortestKeptRun;
            const bool opaque = kind == 1 && longRun;
            const bool skipped = kind == 0 && (longRun || x == 0 || end == width);
            auto* last = runs.size() > rowStarts.back() ? &runs.back() : nullptr;
            if (!skipped && !opaque && last != nullptr && !last->opaque && last->end == x)
                last->end = static_cast<juce::uint16>(end); // one blend with the run before
            else if (opaque)
                addOpaqueRuns(row, x, end);
            else if (!skipped)
                runs.push_back({ static_cast<juce::uint16>(x), static_cast<juce::uint16>(end), false });
            x = end;
        }
    }
    rowStarts.push_back(static_cast<juce::uint32>(runs.size()));
}

bool KeptPixels::writesInto(juce::Graphics& g) noexcept
{
    if (!SoftwareTarget::paintsWholePixels(g))
        return false;
    const auto format = SoftwareTarget::stateOf(g)->image.getFormat();
    return format == juce::Image::ARGB || format == juce::Image::RGB;
}

void KeptPixels::drawThrough(juce::Graphics& g) const
{
    // A repaint of a small part draws only what of the picture lies in it: the context works on
    // the whole of every image it is given.
    const auto whole = getBounds();
    const auto shown = whole.getIntersection(g.getClipBounds());
    if (shown.isEmpty())
        return;
    if (shown == whole)
        g.drawImageAt(pixels->image, whole.getX(), whole.getY());
    else
        g.drawImageAt(pixels->image.getClippedImage(shown - whole.getPosition()), shown.getX(), shown.getY());
}

void KeptPixels::fill(juce::Graphics& g, juce::Rectangle<int> rectangle, juce::PixelARGB colour)
{
    jassert(writesInto(g));
    auto& state = *SoftwareTarget::stateOf(g);
    const auto* clip = state.clip != nullptr ? SoftwareTarget::rectanglesOf(state) : nullptr;
    if (clip == nullptr)
        return;
    const auto onDevice = rectangle + state.transform.offset;
    // Not a copy: a copy's count of users is a locked instruction, which waits for the writes
    // before it (the frame's rows, missing the cache) to be done.
    auto& target = state.image;
    const bool argb = target.getFormat() == juce::Image::ARGB;
    for (const auto& part : *clip)
    {
        const auto area = part.getIntersection(onDevice).getIntersection(target.getBounds());
        if (area.isEmpty())
            continue;
        const juce::Image::BitmapData dest(target, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                           juce::Image::BitmapData::readWrite);
        for (int row = 0; row < area.getHeight(); ++row)
            fillPlain(dest.getLinePointer(row), dest.pixelStride, area.getWidth(), colour, argb);
    }
}

void KeptPixels::writeOver(juce::Graphics& g, const juce::PixelARGB* beneath) const
{
    jassert(writesInto(g));
    auto& state = *SoftwareTarget::stateOf(g);
    const auto& runs = pixels->runs;
    const auto& rowStarts = pixels->rowStarts;
    if (state.clip == nullptr || (runs.empty() && beneath == nullptr))
        return;
    const auto* clip = SoftwareTarget::rectanglesOf(state);
    const auto onDevice = getBounds() + state.transform.offset;
    auto& target = state.image; // a transparency layer's image while one is open; not a copy (as above)
    const bool argb = target.getFormat() == juce::Image::ARGB;
    const juce::Image::BitmapData source(pixels->image, juce::Image::BitmapData::readOnly);
    for (const auto& rectangle : *clip)
    {
        const auto area = rectangle.getIntersection(onDevice).getIntersection(target.getBounds());
        if (area.isEmpty())
            continue;
        juce::Image::BitmapData dest(target, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                     juce::Image::BitmapData::readWrite);
        const int left = area.getX() - onDevice.getX(), right = left + area.getWidth();
        const int top = area.getY() - onDevice.getY();
        const auto prefetchSpan = [&](juce::uint8* line, int stride, int y) {
            const auto first = rowStarts[static_cast<size_t>(y)], last = rowStarts[static_cast<size_t>(y) + 1];
            if (first == last)
                return;
            const int from = juce::jmax(left, static_cast<int>(runs[first].start));
            const int to = juce::jmin(right, static_cast<int>(runs[last - 1].end));
            if (from < to)
            {
                __builtin_prefetch(line + (from - left) * stride, 1);
                __builtin_prefetch(line + (to - 1 - left) * stride, 1);
            }
        };
        for (int row = 0; row < juce::jmin(prefetchRows, area.getHeight()); ++row)
            prefetchSpan(dest.getLinePointer(row), dest.pixelStride, top + row);
        for (int row = 0; row < area.getHeight(); ++row)
        {
            const int y = top + row;
            const auto* from = reinterpret_cast<const juce::PixelARGB*>(source.getLinePointer(y));
            auto* to = dest.getLinePointer(row);
            // Rows lie far apart in the frame and miss the processor's cache: the span a row a few
            // rows further covers is asked for now.
            if (row + prefetchRows < area.getHeight())
                prefetchSpan(dest.getLinePointer(row + prefetchRows), dest.pixelStride, top + row + prefetchRows);
            int filledTo = left; // over a colour: where the pixels not yet written begin
            for (auto index = rowStarts[static_cast<size_t>(y)]; index < rowStarts[static_cast<size_t>(y) + 1]; ++index)
            {
                const auto& run = runs[index];
                const int start = juce::jmax(left, static_cast<int>(run.start));
                const int end = juce::jmin(right, static_cast<int>(run.end));
                if (start >= end)
                    continue;
                auto* at = to + (start - left) * dest.pixelStride;
                if (beneath != nullptr)
                {
                    // The transparent pixels before the run take the colour, and a partly
                    // transparent run (or any run into an RGB image) is blended over it.
                    fillPlain(to + (filledTo - left) * dest.pixelStride, dest.pixelStride, start - filledTo, *beneath,
                              argb);
                    filledTo = end;
                    if (argb && !run.opaque)
                    {
                        blendArgbRunOver(at, from + start, end - start, *beneath);
                        continue;
                    }
                    if (!argb)
                        fillPlain(at, dest.pixelStride, end - start, *beneath, argb);
                }
                if (!argb)
                    blendRun<juce::PixelRGB>(at, dest.pixelStride, from + start, end - start);
                else if (run.solid)
                    std::fill_n(reinterpret_cast<juce::uint32*>(at), end - start, run.colour);
                else if (run.opaque)
                    std::memcpy(at, from + start, static_cast<size_t>(end - start) * sizeof(juce::PixelARGB));
                else
                    blendArgbRun(at, from + start, end - start);
            }
            if (beneath != nullptr)
                fillPlain(to + (filledTo - left) * dest.pixelStride, dest.pixelStride, right - filledTo, *beneath,
                          argb);
        }
    }
}
} // namespace ormolay
