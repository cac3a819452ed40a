#pragma once

#include "foundation/core/OwnedPtr.h"
#include "foundation/slyde/TextSource.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace slyde
{
class LineWriter;
class PrettyLinePrinter;

/** Matching engine of the scanners: token rules (trees of symbol, alternation, repetition and
    concatenation rules) compiled into one graph of states and run as a set of live states. One run
    reads one token: the longest match, looking one symbol past its end; among equally long matches
    the first declared rule wins, and every rule of the rules list beats every fallback rule.
    Not thread-safe: a run changes the graph's marks; users of one automaton take turns. */
class Automaton
{
public:
    /** Token id of rules whose text is dropped (white space). */
    static constexpr int32_t skipToken = std::numeric_limits<int32_t>::min();
    /** The largest Unicode code point; symbol ranges that mean "anything else" end here. */
    static constexpr int32_t largestSymbol = 0x10FFFF;

    using Symbols = std::vector<int32_t>;

    //==============================================================================
    // States: the compiled graph. All belong to the automaton's pool; links are plain pointers.

    class State;
    using StateList = std::vector<State*>;
    /** The addresses of unset links of a fragment under construction. */
    using Exits = std::vector<State**>;

    class State
    {
    public:
        State() = default;
        virtual ~State() = default;

        /** Adds the addresses of links still unset, as far as they can be reached. */
        virtual void collectOpenExits(Exits& exits, std::vector<const State*>& visitedForks);
        virtual void resetMarks();
        virtual bool matches(int32_t symbol) const;
        /** After a match: puts the successor's closure into list for generation g. */
        virtual void advance(StateList& list, int32_t generation);
        virtual bool acceptedToken(int32_t& token) const;
        /** Adds the states that stand in a set in place of this one (the caller has marked it). */
        virtual void addClosure(StateList& list, int32_t generation);

        /** -1 when unmarked, else the generation in which the state last joined a set. */
        int32_t mark = -1;

    protected:
        static void join(State* state, StateList& list, int32_t generation);

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(State)
    };

    class EmptyState : public State
    {
    public:
        EmptyState() = default;
        void collectOpenExits(Exits& exits, std::vector<const State*>& visitedForks) override;
        void resetMarks() override;
        void addClosure(StateList& list, int32_t generation) override;

        State* next = nullptr;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EmptyState)
    };

    class SymbolMatchingState : public State
    {
    public:
        explicit SymbolMatchingState(int32_t symbol) : symbol(symbol) {}

        void collectOpenExits(Exits& exits, std::vector<const State*>& visitedForks) override;
        void resetMarks() override;
        bool matches(int32_t c) const override { return c == symbol; }
        void advance(StateList& list, int32_t generation) override;

        State* next = nullptr;
        int32_t symbol;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SymbolMatchingState)
    };

    /** Matches any symbol from symbol to highest, both included: one state for a whole range. */
    class SymbolRangeState : public SymbolMatchingState
    {
    public:
        SymbolRangeState(int32_t lowest, int32_t highest) : SymbolMatchingState(lowest), highest(highest) {}

        bool matches(int32_t c) const override { return c >= symbol && c <= highest; }

        int32_t highest;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SymbolRangeState)
    };

    class TokenState : public State
    {
    public:
        explicit TokenState(int32_t token) : token(token) {}

        bool acceptedToken(int32_t& accepted) const override
        {
            accepted = token;
            return true;
        }

        int32_t token;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TokenState)
    };

    class ForkingState : public State
    {
    public:
        ForkingState(State* first, State* second) : first(first), second(second) {}

        void collectOpenExits(Exits& exits, std::vector<const State*>& visitedForks) override;
        void resetMarks() override;
        void addClosure(StateList& list, int32_t generation) override;

        State* first;
        State* second;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ForkingState)
    };

    /** Owns every state of a build. */
    class StatePool
    {
    public:
        StatePool() { states.reserve(2048); }

        template <typename StateClass, typename... Args>
        StateClass* create(Args&&... args)
        {
            auto state = std::make_unique<StateClass>(std::forward<Args>(args)...);
            auto* raw = state.get();
            states.push_back(std::move(state));
            return raw;
        }
        void clear() { states.clear(); }
        size_t size() const noexcept { return states.size(); }

    private:
        std::vector<std::unique_ptr<State>> states;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StatePool)
    };

    /** A piece of graph under construction: its start and its unset links, in order. */
    struct Fragment
    {
        State* start = nullptr;
        Exits exits;
    };
    using Fragments = std::vector<Fragment>;

    //==============================================================================
    // Rules: trees that own their children.

    class Rule : public core::Clonable<Rule>
    {
    public:
        Rule() = default;
        ~Rule() override = default;

        /** Deep copy of the whole subtree. */
        Rule* clone() const override = 0;
        /** Builds this rule's states and leaves exactly one more fragment on the stack. */
        virtual void buildStates(StatePool& pool, Fragments& fragments) const = 0;
        virtual void print(PrettyLinePrinter& printer) const = 0;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Rule)
    };
    using RulePtr = std::unique_ptr<Rule>;

    /** Matches the empty text. */
    class EmptyRule : public Rule
    {
    public:
        Rule* clone() const override { return new EmptyRule(); }
        void buildStates(StatePool& pool, Fragments& fragments) const override;
        void print(PrettyLinePrinter& printer) const override;

    private:
        JUCE_LEAK_DETECTOR(EmptyRule)
    };

    /** Matches one symbol. */
    class SymbolMatchingRule : public Rule
    {
    public:
        explicit SymbolMatchingRule(int32_t symbol) : symbol(symbol) {}
        Rule* clone() const override { return new SymbolMatchingRule(symbol); }
        void buildStates(StatePool& pool, Fragments& fragments) const override;
        void print(PrettyLinePrinter& printer) const override;

        const int32_t symbol;

    private:
        JUCE_LEAK_DETECTOR(SymbolMatchingRule)
    };

    /** Matches one symbol from lowest to highest, both included. */
    class SymbolRangeRule : public Rule
    {
    public:
        SymbolRangeRule(int32_t lowest, int32_t highest) : lowest(lowest), highest(highest) {}
        Rule* clone() const override { return new SymbolRangeRule(lowest, highest); }
        void buildStates(StatePool& pool, Fragments& fragments) const override;
        void print(PrettyLinePrinter& printer) const override;

        const int32_t lowest;
        const int32_t highest;

    private:
        JUCE_LEAK_DETECTOR(SymbolRangeRule)
    };

    class UnaryRule : public Rule
    {
    public:
        UnaryRule(const char* name, RulePtr inner) : name(name), inner(std::move(inner)) {}
        void print(PrettyLinePrinter& printer) const override;

    protected:
        const char* const name;
        const RulePtr inner;

    private:
        JUCE_LEAK_DETECTOR(UnaryRule)
    };

    /** Zero or more repetitions of the inner rule. */
    class RepetitionRule : public UnaryRule
    {
    public:
        explicit RepetitionRule(RulePtr inner) : UnaryRule("RepetitionRule", std::move(inner)) {}
        Rule* clone() const override { return new RepetitionRule(RulePtr(inner->clone())); }
        void buildStates(StatePool& pool, Fragments& fragments) const override;

    private:
        JUCE_LEAK_DETECTOR(RepetitionRule)
    };

    class BinaryRule : public Rule
    {
    public:
        BinaryRule(const char* name, RulePtr first, RulePtr second)
            : name(name), first(std::move(first)), second(std::move(second))
        {
        }
        void print(PrettyLinePrinter& printer) const override;

    protected:
        const char* const name;
        const RulePtr first;
        const RulePtr second;

    private:
        JUCE_LEAK_DETECTOR(BinaryRule)
    };

    /** What the first or the second rule matches; the first ranks higher. */
    class AlternationRule : public BinaryRule
    {
    public:
        AlternationRule(RulePtr first, RulePtr second)
            : BinaryRule("AlternationRule", std::move(first), std::move(second))
        {
        }
        Rule* clone() const override { return new AlternationRule(RulePtr(first->clone()), RulePtr(second->clone())); }
        void buildStates(StatePool& pool, Fragments& fragments) const override;

    private:
        JUCE_LEAK_DETECTOR(AlternationRule)
    };

    /** The first rule's text followed by the second's. */
    class ConcatenationRule : public BinaryRule
    {
    public:
        ConcatenationRule(RulePtr first, RulePtr second)
            : BinaryRule("ConcatenationRule", std::move(first), std::move(second))
        {
        }
        Rule* clone() const override
        {
            return new ConcatenationRule(RulePtr(first->clone()), RulePtr(second->clone()));
        }
        void buildStates(StatePool& pool, Fragments& fragments) const override;

    private:
        JUCE_LEAK_DETECTOR(ConcatenationRule)
    };

    /** A rule and the token id its text yields. */
    class TokenRule
    {
    public:
        TokenRule(int32_t token, RulePtr rule) : token(token), rule(std::move(rule)) {}
        TokenRule(TokenRule&&) noexcept = default;
        TokenRule& operator=(TokenRule&&) noexcept = default;

        void buildStates(StatePool& pool, Fragments& fragments) const;
        void print(PrettyLinePrinter& printer) const;

        int32_t token;
        RulePtr rule;

    private:
        JUCE_LEAK_DETECTOR(TokenRule)
    };

    //==============================================================================
    // Rule builders; each returns a new rule the caller owns.

    /** The text's characters in sequence (a single character for a one-character text). Not empty. */
    static RulePtr literal(const juce::String& text);
    /** Any one of the characters; the first is the first alternative. Not empty. */
    static RulePtr anyOf(const juce::String& characters);
    /** Any symbol from lo to hi as an alternation of single symbols; needs lo < hi. */
    static RulePtr range(int32_t lo, int32_t hi);
    /** Any one symbol from lowest to highest, both included, as one state. */
    static RulePtr symbolRange(int32_t lowest, int32_t highest);
    /** Any code point (0 to U+10FFFF) but c. */
    static RulePtr anyExcept(int32_t c);
    /** Any code point (0 to U+10FFFF) but a and b. */
    static RulePtr anyExcept(int32_t a, int32_t b);
    /** The rule or the empty text. */
    static RulePtr optional(RulePtr rule);
    /** quote, then any run of: a symbol other than quote and escape, escape + quote, escape + escape; then quote. */
    static RulePtr quotedString(int32_t quote, int32_t escape);
    static RulePtr letter();
    static RulePtr digit();
    static RulePtr letterOrDigit();

    //==============================================================================

    Automaton(int32_t endToken, int32_t errorToken);
    ~Automaton();

    /** Declares a rule; the graph is rebuilt at the next run. */
    void addRule(int32_t token, RulePtr rule);
    /** Declares a rule that ranks after every rule of the main list. */
    void addFallbackRule(int32_t token, RulePtr rule);
    /** Declares a rule whose text is dropped. */
    void addSkipRule(RulePtr rule);

    /** Builds the graph now if the rules changed; a run does it by itself. */
    void compile();
    /** Reads one token from the source: returns its id (the end token at the end of input, the error
        token when no rule matches) and puts its symbols into text. One symbol of look-ahead is pushed
        back into the source. */
    int32_t run(core::Source<wchar_t>& source, Symbols& text);
    /** Deletes every rule and state. */
    void clear();
    bool isTokenFree(int32_t token) const;

    /** Diagnostic dump of every token rule on standard output. */
    void print() const;
    /** The same dump onto any writer. */
    void print(LineWriter& target) const;

    int32_t getEndToken() const noexcept { return endToken; }
    int32_t getErrorToken() const noexcept { return errorToken; }
    /** The number of states of the current build (0 before the first). */
    size_t getNumStates() const noexcept { return pool.size(); }

private:
    State* start = nullptr;
    int32_t errorToken;
    int32_t endToken;
    std::vector<TokenRule> rules;
    std::vector<TokenRule> fallbackRules;
    StatePool pool;
    // The three sets of a run, kept between runs for their capacity.
    StateList previous, current, next;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Automaton)
};
} // namespace slyde
