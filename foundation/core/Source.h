#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <iterator>
#include <vector>

namespace core
{
/** Delivers symbols one at a time and takes symbols back. Pushed-back symbols come out first, last
    pushed first out; subclasses' read never sees them. One reader at a time. */
template <typename Character>
class Source
{
public:
    Source() = default;
    virtual ~Source() = default;

    /** The source's own next symbol; only called while hasMore answers true. */
    virtual int32_t read() = 0;
    /** Whether read has more symbols (pushed-back symbols not counted). */
    virtual bool hasMore() = 0;

    void pushBack(int32_t symbol) { pushedBack.push_back(symbol); }
    bool hasPushedBack() const noexcept { return !pushedBack.empty(); }

    /** The last symbol pushed back, else read's next one. */
    int32_t next()
    {
        if (pushedBack.empty())
            return read();
        const int32_t symbol = pushedBack.back();
        pushedBack.pop_back();
        return symbol;
    }

    /** Nothing pushed back and nothing more to read. */
    bool isAtEnd() { return pushedBack.empty() && !hasMore(); }

protected:
    void clearPushedBack() noexcept { pushedBack.clear(); }

private:
    std::vector<int32_t> pushedBack;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Source)
};

/** A source over a caller's range of characters; the caller keeps the range alive. */
template <typename Iterator>
class IteratorRangeSource : public Source<std::remove_cv_t<typename std::iterator_traits<Iterator>::value_type>>
{
public:
    IteratorRangeSource(Iterator begin, Iterator end) : current(begin), last(end) {}

    int32_t read() override { return static_cast<int32_t>(*current++); }
    bool hasMore() override { return current != last; }

private:
    Iterator current;
    Iterator last;

    JUCE_LEAK_DETECTOR(IteratorRangeSource)
};
} // namespace core
