/*
 * Compiles token rules into a graph of states and reads tokens by following every live state at
 * once. Each rule tree pushes fragments onto a stack. Composite rules join the top fragments by
 * writing through the addresses of their unset links, and compile() ties the finished token
 * fragments together with forks. run() then moves a set of states forward symbol by symbol, and
 * the order inside a set is the rank of the rules, so nothing may reorder it. Setting start to
 * null marks the graph as stale. The sets hold plain pointers into the pool and must be emptied
 * whenever the pool is.
 */
#include "foundation/slyde/Automaton.h"

#include "foundation/slyde/LineWriter.h"
#include "foundation/slyde/PrettyLinePrinter.h"

#include <algorithm>

namespace slyde
{
//==============================================================================
// States

void Automaton::State::collectOpenExits(Exits&, std::vector<const State*>&) {}

void Automaton::State::resetMarks() { mark = -1; }

bool Automaton::State::matches(int32_t) const { return false; }

void Automaton::State::advance(StateList&, int32_t) {}

bool Automaton::State::acceptedToken(int32_t&) const { return false; }

// By default a state stands in a set itself. Empty and forking states override this and put what
// lies behind them in their place, so a set holds just states that can match a symbol or accept a
// token.
void Automaton::State::addClosure(StateList& list, int32_t) { list.push_back(this); }

// Each state joins a set at most once per generation, which also stops repetition loops.
void Automaton::State::join(State* state, StateList& list, int32_t generation)
{
    if (state != nullptr && state->mark != generation)
    {
        // The mark must be set before the closure is taken. A repetition whose inner rule can
        // match the empty text leads back to its own fork without reading a symbol, and the mark
        // is what ends that recursion. A state reached twice keeps the place of its first,
        // higher-ranked arrival.
        state->mark = generation;
        state->addClosure(list, generation);
    }
}

void Automaton::EmptyState::collectOpenExits(Exits& exits, std::vector<const State*>&)
{
    if (next == nullptr)
        exits.push_back(&next);
}

void Automaton::EmptyState::resetMarks()
{
    // The mark doubles as the visited check, so it is cleared before going on and a loop ends at
    // the state already reset. Stopping at an unmarked state loses nothing, because marks spread
    // from start along links and each marked state is reachable through marked ones.
    if (mark != -1)
    {
        mark = -1;
        if (next != nullptr)
            next->resetMarks();
    }
}

void Automaton::EmptyState::addClosure(StateList& list, int32_t generation) { join(next, list, generation); }

void Automaton::SymbolMatchingState::collectOpenExits(Exits& exits, std::vector<const State*>&)
{
    // A link that is already set is not followed; the search for open exits goes deeper only
    // through forks.
    if (next == nullptr)
        exits.push_back(&next);
}

void Automaton::SymbolMatchingState::resetMarks()
{
    if (mark != -1)
    {
        mark = -1;
        if (next != nullptr)
            next->resetMarks();
    }
}

// The successor joins instead of being pushed directly, so an empty state or a fork behind this
// symbol is replaced by the states it leads to within the same step.
void Automaton::SymbolMatchingState::advance(StateList& list, int32_t generation) { join(next, list, generation); }

void Automaton::ForkingState::collectOpenExits(Exits& exits, std::vector<const State*>& visitedForks)
{
    // Nested repetitions link an inner fork's second branch back to the outer fork, so without
    // this check the walk would never end.
    if (std::find(visitedForks.begin(), visitedForks.end(), this) != visitedForks.end())
        return;
    visitedForks.push_back(this);

    for (State** branch : { &first, &second })
    {
        if (*branch == nullptr)
            exits.push_back(branch);
        else
            (*branch)->collectOpenExits(exits, visitedForks);
    }
}

void Automaton::ForkingState::resetMarks()
{
    if (mark != -1)
    {
        mark = -1;
        if (first != nullptr)
            first->resetMarks();
        if (second != nullptr)
            second->resetMarks();
    }
}

void Automaton::ForkingState::addClosure(StateList& list, int32_t generation)
{
    // The first branch must join first: its states then precede those of the second, and run()
    // takes the first accepting state it finds.
    join(first, list, generation);
    join(second, list, generation);
}

//==============================================================================
// Building

namespace
{
// Sets all the open links of a fragment to the target. The addresses point into states that are
// allocated one by one, so they stay valid while the pool's vector grows.
void connect(const Automaton::Exits& exits, Automaton::State* target)
{
    for (auto* exit : exits)
        *exit = target;
}

// Needs a non-empty stack. The fragment is moved out before its slot is removed.
Automaton::Fragment pop(Automaton::Fragments& fragments)
{
    auto fragment = std::move(fragments.back());
    fragments.pop_back();
    return fragment;
}
} // namespace

void Automaton::EmptyRule::buildStates(StatePool& pool, Fragments& fragments) const
{
    auto* state = pool.create<EmptyState>();
    fragments.push_back({ state, { &state->next } });
}

void Automaton::SymbolMatchingRule::buildStates(StatePool& pool, Fragments& fragments) const
{
    auto* state = pool.create<SymbolMatchingState>(symbol);
    fragments.push_back({ state, { &state->next } });
}

void Automaton::SymbolRangeRule::buildStates(StatePool& pool, Fragments& fragments) const
{
    auto* state = pool.create<SymbolRangeState>(lowest, highest);
    fragments.push_back({ state, { &state->next } });
}

void Automaton::ConcatenationRule::buildStates(StatePool& pool, Fragments& fragments) const
{
    first->buildStates(pool, fragments);
    second->buildStates(pool, fragments);
    // The second part was built last and so lies on top. The reference to the first part may be
    // taken only after this pop, since back() would otherwise give the second part.
    auto secondPart = pop(fragments);
    auto& firstPart = fragments.back();
    connect(firstPart.exits, secondPart.start);
    // The first part's old exits are now set, so only those of the second part remain open for
    // whatever follows.
    firstPart.exits = std::move(secondPart.exits);
}

void Automaton::AlternationRule::buildStates(StatePool& pool, Fragments& fragments) const
{
    first->buildStates(pool, fragments);
    second->buildStates(pool, fragments);
    auto secondPart = pop(fragments);
    auto& firstPart = fragments.back();
    // The new fork becomes the start, while the exits of both branches stay open side by side, so
    // a later connect() leads both to the same successor.
    firstPart.start = pool.create<ForkingState>(firstPart.start, secondPart.start);
    firstPart.exits.insert(firstPart.exits.end(), secondPart.exits.begin(), secondPart.exits.end());
}

void Automaton::RepetitionRule::buildStates(StatePool& pool, Fragments& fragments) const
{
    inner->buildStates(pool, fragments);
    auto& part = fragments.back();
    // The fork tries one more repetition first; its second branch is the way out.
    auto* fork = pool.create<ForkingState>(part.start, nullptr);
    // The end of one repetition leads back to the choice. For a*, the fork's first branch is the
    // state for a, that state's next is the fork, and the fork's second branch stays null.
    connect(part.exits, fork);
    part.start = fork;
    // These addresses now belong to links that form the loop. If they stayed in the list, the next
    // connect() would overwrite the loop. The walk from the fork then finds its null second branch
    // as the way out.
    part.exits.clear();
    std::vector<const State*> visitedForks;
    fork->collectOpenExits(part.exits, visitedForks);
}

void Automaton::TokenRule::buildStates(StatePool& pool, Fragments& fragments) const
{
    auto* accept = pool.create<TokenState>(token);
    // Without a rule the fragment is the accepting state alone, which has no links to leave open.
    if (rule == nullptr)
    {
        fragments.push_back({ accept, {} });
        return;
    }
    rule->buildStates(pool, fragments);
    auto& part = fragments.back();
    connect(part.exits, accept);
    // Nothing follows an accepting state, so a finished token fragment has no open exits and
    // compile() needs only its start.
    part.exits.clear();
}

//==============================================================================
// Printing

void Automaton::EmptyRule::print(PrettyLinePrinter& printer) const { printer.print("EmptyRule"); }

void Automaton::SymbolMatchingRule::print(PrettyLinePrinter& printer) const
{
    printer.print("SymbolMatchingRule(" + juce::String(symbol) + ")");
}

void Automaton::SymbolRangeRule::print(PrettyLinePrinter& printer) const
{
    printer.print("SymbolRangeRule(" + juce::String(lowest) + ", " + juce::String(highest) + ")");
}

void Automaton::UnaryRule::print(PrettyLinePrinter& printer) const
{
    // The inner block ends before the closing parenthesis is printed, so the indent covers just
    // the child.
    printer.print(juce::String(name) + "(");
    {
        PrettyLinePrinter::ScopedIndent indent(printer);
        inner->print(printer);
    }
    printer.print(")");
}

void Automaton::BinaryRule::print(PrettyLinePrinter& printer) const
{
    printer.print(juce::String(name) + "(");
    {
        PrettyLinePrinter::ScopedIndent indent(printer);
        first->print(printer);
        printer.print(",");
        second->print(printer);
    }
    printer.print(")");
}

void Automaton::TokenRule::print(PrettyLinePrinter& printer) const
{
    if (rule == nullptr)
        return;
    printer.print("TokenRule(");
    {
        PrettyLinePrinter::ScopedIndent indent(printer);
        printer.print(juce::String(token) + ",");
        rule->print(printer);
    }
    printer.print(")");
}

//==============================================================================
// Rule builders

Automaton::RulePtr Automaton::literal(const juce::String& text)
{
    // Built from the right: c1 (c2 (c3 ...)).
    jassert(text.isNotEmpty());
    const auto end = text.getCharPointer().findTerminatingNull();
    auto position = end;
    RulePtr rule;
    while (position != text.getCharPointer())
    {
        // Stepping back moves by whole characters, not bytes, so a character outside ASCII still
        // becomes one symbol. For "abc" the rule grows from c to b(c) to a(b(c)).
        --position;
        RulePtr symbol = std::make_unique<SymbolMatchingRule>(static_cast<int32_t>(*position));
        rule = rule == nullptr ? std::move(symbol)
                               : std::make_unique<ConcatenationRule>(std::move(symbol), std::move(rule));
    }
    // jassert checks only in debug builds; elsewhere an empty text gives a rule that matches the
    // empty text.
    return rule != nullptr ? std::move(rule) : std::make_unique<EmptyRule>();
}

Automaton::RulePtr Automaton::anyOf(const juce::String& characters)
{
    jassert(characters.isNotEmpty());
    const auto end = characters.getCharPointer().findTerminatingNull();
    auto position = end;
    RulePtr rule;
    while (position != characters.getCharPointer())
    {
        // Walking from the end makes the first character the outermost first branch. For "+-" the
        // rule is an alternation of + and then -.
        --position;
        RulePtr symbol = std::make_unique<SymbolMatchingRule>(static_cast<int32_t>(*position));
        rule =
            rule == nullptr ? std::move(symbol) : std::make_unique<AlternationRule>(std::move(symbol), std::move(rule));
    }
    return rule != nullptr ? std::move(rule) : std::make_unique<EmptyRule>();
}

Automaton::RulePtr Automaton::range(int32_t lo, int32_t hi)
{
    jassert(lo < hi);
    RulePtr rule = std::make_unique<SymbolMatchingRule>(hi);
    // Counting down puts lo in the outermost first branch. Each symbol costs a state and each
    // alternation a fork: '0' to '9' compiles to 10 symbol states and 9 forks. For wide ranges
    // symbolRange() needs one state.
    for (int32_t symbol = hi - 1; symbol >= lo; --symbol)
        rule = std::make_unique<AlternationRule>(std::make_unique<SymbolMatchingRule>(symbol), std::move(rule));
    return rule;
}

Automaton::RulePtr Automaton::symbolRange(int32_t lowest, int32_t highest)
{
    jassert(lowest <= highest);
    return std::make_unique<SymbolRangeRule>(lowest, highest);
}

namespace
{
// Every code point but the excluded ones, as an alternation of at most three range states. A range
// per symbol (an alternation of single symbols) would need over a million states for the full
// code-point space, and stopping at U+00FF would refuse every other script.
Automaton::RulePtr allCodePointsExcept(int32_t lo, int32_t hi)
{
    // Expects lo <= hi. Excluding 34 and 92 gives 0 to 33, 35 to 91, and 93 to largestSymbol.
    std::vector<std::pair<int32_t, int32_t>> spans;
    auto addSpan = [&spans](int32_t from, int32_t to) {
        // Drops empty spans, which arise when lo is 0, when the excluded symbols are neighbours or
        // equal, or when hi is largestSymbol.
        if (from <= to)
            spans.emplace_back(from, to);
    };
    addSpan(0, lo - 1);
    addSpan(lo + 1, hi - 1);
    if (hi != lo)
        addSpan(hi + 1, Automaton::largestSymbol);
    else
        addSpan(lo + 1, Automaton::largestSymbol);

    jassert(!spans.empty());
    Automaton::RulePtr rule;
    for (const auto& [from, to] : spans)
    {
        auto span = Automaton::symbolRange(from, to);
        rule = rule == nullptr ? std::move(span)
                               : std::make_unique<Automaton::AlternationRule>(std::move(rule), std::move(span));
    }
    return rule;
}
} // namespace

Automaton::RulePtr Automaton::anyExcept(int32_t c) { return allCodePointsExcept(c, c); }

Automaton::RulePtr Automaton::anyExcept(int32_t a, int32_t b)
{
    // The spans are cut from low to high, so the two symbols are sorted first and callers may pass
    // them in either order.
    return allCodePointsExcept(std::min(a, b), std::max(a, b));
}

Automaton::RulePtr Automaton::optional(RulePtr rule)
{
    return std::make_unique<AlternationRule>(std::move(rule), std::make_unique<EmptyRule>());
}

Automaton::RulePtr Automaton::quotedString(int32_t quote, int32_t escape)
{
    auto pair = [](int32_t a, int32_t b) {
        return std::make_unique<ConcatenationRule>(std::make_unique<SymbolMatchingRule>(a),
                                                   std::make_unique<SymbolMatchingRule>(b));
    };
    // The plain alternative excludes both quote and escape, so an escape symbol must be followed
    // by one of these two; before any other symbol the match dies. Line breaks count as plain
    // symbols. If quote and escape are the same, a doubled quote stands for one: after each quote
    // inside the text both the end and a second quote are possible, and the longest match decides.
    auto escapes = std::make_unique<AlternationRule>(pair(escape, quote), pair(escape, escape));
    auto body = std::make_unique<RepetitionRule>(
        std::make_unique<AlternationRule>(anyExcept(quote, escape), std::move(escapes)));
    return std::make_unique<ConcatenationRule>(
        std::make_unique<SymbolMatchingRule>(quote),
        std::make_unique<ConcatenationRule>(std::move(body), std::make_unique<SymbolMatchingRule>(quote)));
}

Automaton::RulePtr Automaton::letter() { return std::make_unique<AlternationRule>(range('a', 'z'), range('A', 'Z')); }

Automaton::RulePtr Automaton::digit() { return range('0', '9'); }

Automaton::RulePtr Automaton::letterOrDigit() { return std::make_unique<AlternationRule>(letter(), digit()); }

//==============================================================================
// The automaton

Automaton::Automaton(int32_t endTokenToUse, int32_t errorTokenToUse)
    : errorToken(errorTokenToUse), endToken(endTokenToUse)
{
}

// The states are released before the rules that built them; neither refers to the other.
Automaton::~Automaton() = default;

void Automaton::addRule(int32_t token, RulePtr rule)
{
    jassert(rule != nullptr);
    rules.emplace_back(token, std::move(rule));
    // Makes the next compile() rebuild. Until then the old states remain in the pool and
    // getNumStates() still counts them.
    start = nullptr;
}

void Automaton::addFallbackRule(int32_t token, RulePtr rule)
{
    jassert(rule != nullptr);
    fallbackRules.emplace_back(token, std::move(rule));
    start = nullptr;
}

// Skip rules share the main list, so they compete by order of declaration and beat every fallback
// rule.
void Automaton::addSkipRule(RulePtr rule) { addRule(skipToken, std::move(rule)); }

void Automaton::compile()
{
    if (start != nullptr)
        return;

    // The sets point to states the pool is about to delete, so they are emptied along with it.
    previous.clear();
    current.clear();
    next.clear();
    pool.clear();

    Fragments fragments;
    for (const auto& rule : rules)
        rule.buildStates(pool, fragments);
    for (const auto& rule : fallbackRules)
        rule.buildStates(pool, fragments);

    // fork(T1, fork(T2, ... fork(Tn-1, Tn))): earlier declarations come first in every set.
    while (fragments.size() > 1)
    {
        // With T1, T2 and T3, the first pass turns T2 into fork(T2, T3) and the second turns T1
        // into fork(T1, fork(T2, T3)), which leaves one fragment.
        auto last = pop(fragments);
        auto& top = fragments.back();
        top.start = pool.create<ForkingState>(top.start, last.start);
    }
    start = fragments.empty() ? nullptr : fragments.back().start;
}

int32_t Automaton::run(core::Source<wchar_t>& source, Symbols& text)
{
    text.clear();
    compile();
    // Tested before the end of input, so an automaton without rules returns the error token even
    // for an empty source.
    if (start == nullptr)
        return errorToken;
    if (source.isAtEnd())
        return endToken;

    previous.clear();
    current.clear();
    next.clear();

    // Generations start at 0 again in every run. Marks left by an earlier run could equal a new
    // generation, and join() would then wrongly take those states as already present.
    start->resetMarks();
    int32_t generation = 0;
    // addClosure() relies on its caller for the mark. Set here, it keeps a loop back to start from
    // adding it a second time.
    start->mark = generation;
    start->addClosure(current, generation);
    ++generation;

    auto firstAccepted = [](const StateList& set, int32_t& token) {
        for (auto* state : set)
            if (state->acceptedToken(token))
                return true;
        return false;
    };

    while (!source.isAtEnd())
    {
        const int32_t symbol = source.next();
        // Going through current in order carries the ranking over into next.
        for (auto* state : current)
            if (state->matches(symbol))
                state->advance(next, generation);

        // After both swaps previous holds the set before this symbol, current the set after it,
        // and next the oldest one, whose storage is reused.
        std::swap(previous, current);
        std::swap(current, next);
        next.clear();
        text.push_back(symbol);

        // Still live, or no symbol matched at all (no token is empty): keep reading. An empty set
        // from here on is the dead state, which reads the rest of the input into an error token.
        int32_t token = 0;
        // For a digits rule and the input 12+, the + empties current while previous accepts, so
        // the token is 12. Only the set just before the last symbol is asked, not earlier ones:
        // with the literals a and abc, the input abd becomes an error token because the set after
        // ab accepts nothing.
        if (!current.empty() || text.size() == 1 || !firstAccepted(previous, token))
        {
            ++generation;
            continue;
        }

        // The symbol that ended the match belongs to the next token, so it goes back to the source
        // and leaves the text. After skipped text this same loop reads it again.
        source.pushBack(symbol);
        text.pop_back();
        if (token != skipToken)
            return token;

        // Skipped text: start over as at the beginning, with generations no state carries yet.
        text.clear();
        previous.clear();
        current.clear();
        ++generation;
        start->mark = generation;
        start->addClosure(current, generation);
        ++generation;
    }

    int32_t token = 0;
    // The input ended while reading, so the set after the last symbol decides. In the dead state
    // it is empty, which gives the error token.
    if (!firstAccepted(current, token))
        return errorToken;
    // Skipped text at the very end yields the end token; its symbols are still in text then.
    return token == skipToken ? endToken : token;
}

void Automaton::clear()
{
    // The pointers into the graph are dropped together with the states. The end and error tokens
    // are kept, so new rules can be added afterwards.
    start = nullptr;
    previous.clear();
    current.clear();
    next.clear();
    pool.clear();
    rules.clear();
    fallbackRules.clear();
}

bool Automaton::isTokenFree(int32_t token) const
{
    // Looks at the declared rules and not at the graph, so the answer is right before compile()
    // too.
    auto carries = [token](const TokenRule& rule) { return rule.token == token; };
    return std::none_of(rules.begin(), rules.end(), carries)
           && std::none_of(fallbackRules.begin(), fallbackRules.end(), carries);
}

void Automaton::print() const
{
    StandardOutputLineWriter standardOutput;
    print(standardOutput);
}

void Automaton::print(LineWriter& target) const
{
    // Prints from the rule trees, so no compiled graph is needed. The output follows the ranking,
    // with the fallback rules last.
    PrettyLinePrinter printer(&target, " ", 1, 0);
    for (const auto& rule : rules)
        rule.print(printer);
    for (const auto& rule : fallbackRules)
        rule.print(printer);
}
} // namespace slyde
