/*
 * Exercises a notifier whose listeners change the listener list, or notify again, from inside a
 * callback. A recorder appends its name to a shared log and then runs a one-time action on the
 * subject, so the log shows who was called and in what order. The subject records its add and
 * remove hooks, which shows when they run relative to the walk.
 */
#include "foundation/core/Notifier.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
struct Subject;

struct Listener
{
    virtual ~Listener() = default;
    virtual void changed(const Subject*) = 0;
    virtual void valueChanged(const Subject*, int) {}
};

struct Subject : core::Notifier<Subject, Listener>
{
    std::vector<std::string> hooks;

    void notifyChanged() { notify(this, core::NullaryNotification<Subject, Listener, &Listener::changed>()); }
    void notifyValue(int v)
    {
        notify(this, core::UnaryNotification<Subject, Listener, int, &Listener::valueChanged>(v));
    }

protected:
    void listenerAdded(Listener*) override { hooks.push_back("added"); }
    void listenerRemoved(Listener*) override { hooks.push_back("removed"); }
};

struct NotifierRecorder : Listener
{
    NotifierRecorder(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
    void changed(const Subject* s) override
    {
        log.push_back(name);
        if (action)
        {
            // The action is emptied before it is called, since it may notify again and reach this
            // recorder a second time, which would otherwise recurse without end. A moved-from
            // std::function has an unspecified state, hence the assignment of null.
            auto a = std::move(action); // run once
            action = nullptr;
            // The cast is allowed because the subjects in these tests are not const objects.
            a(const_cast<Subject*>(s));
        }
    }
    void valueChanged(const Subject*, int v) override { log.push_back(name + std::to_string(v)); }

    std::string name;
    std::vector<std::string>& log;
    std::function<void(Subject*)> action;
};
} // namespace

TEST(Notifier, ChangesDuringANotificationAreDeferred)
{
    struct Case
    {
        const char* what;
        std::function<void(Subject*, NotifierRecorder&, NotifierRecorder&, NotifierRecorder&)> actionOfA;
        std::vector<std::string> firstRound, secondRound;
    };
    // A removed listener is skipped by the walk already running, while an added one is first
    // called in the next round. A nested notification runs to its end inside the callback: A, then
    // A1 and B1, and only then B.
    const std::vector<Case> cases {
        { "A removes B",
          [](Subject* s, NotifierRecorder&, NotifierRecorder& b, NotifierRecorder&) { s->removeListener(&b); },
          { "A" },
          { "A" } },
        { "A adds C",
          [](Subject* s, NotifierRecorder&, NotifierRecorder&, NotifierRecorder& c) { s->addListener(&c); },
          { "A", "B" },
          { "A", "B", "C" } },
        { "A removes and re-adds itself",
          [](Subject* s, NotifierRecorder& a, NotifierRecorder&, NotifierRecorder&) {
              // Re-adding puts A at the end, so the second round goes B, A; the running walk does
              // not call A again.
              s->removeListener(&a);
              s->addListener(&a);
          },
          { "A", "B" },
          { "B", "A" } },
        { "A adds then removes C",
          [](Subject* s, NotifierRecorder&, NotifierRecorder&, NotifierRecorder& c) {
              s->addListener(&c);
              s->removeListener(&c);
          },
          { "A", "B" },
          { "A", "B" } },
        { "A renotifies",
          [](Subject* s, NotifierRecorder&, NotifierRecorder&, NotifierRecorder&) { s->notifyValue(1); },
          { "A", "A1", "B1", "B" },
          { "A", "B" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::string> log;
        Subject s;
        NotifierRecorder a("A", log), b("B", log), cc("C", log);
        s.addListener(&a);
        s.addListener(&b);
        s.hooks.clear();
        a.action = [&](Subject* subject) { c.actionOfA(subject, a, b, cc); };
        s.notifyChanged();
        EXPECT_EQ(log, c.firstRound);
        log.clear();
        s.notifyChanged();
        EXPECT_EQ(log, c.secondRound);
    }
}

TEST(Notifier, HooksRunAfterTheWalkAndOnRepeatedRequests)
{
    std::vector<std::string> log;
    Subject s;
    NotifierRecorder a("A", log), b("B", log), c("C", log);
    s.addListener(&a);
    s.addListener(&a);
    EXPECT_EQ(s.getNumListeners(), 1);
    // The second request leaves one entry but still runs the hook.
    EXPECT_EQ(s.hooks, (std::vector<std::string> { "added", "added" }));

    s.hooks.clear();
    s.removeListener(&c); // never added
    EXPECT_EQ(s.hooks, (std::vector<std::string> { "removed" }));

    s.addListener(&b);
    s.hooks.clear();
    a.action = [&](Subject* subject) {
        subject->removeListener(&b);
        subject->addListener(&c);
        // Both requests are made, yet no hook has run: they follow after the walk, in the order of
        // the requests.
        EXPECT_TRUE(s.hooks.empty());
    };
    s.notifyChanged();
    EXPECT_EQ(s.hooks, (std::vector<std::string> { "removed", "added" }));
    EXPECT_FALSE(s.isListening(&b));
    EXPECT_TRUE(s.isListening(&c));
}

TEST(Notifier, RemovalInANestedNotificationAlsoSilencesTheOuterWalk)
{
    std::vector<std::string> log;
    Subject s;
    NotifierRecorder a("A", log), b("B", log), c("C", log);
    s.addListener(&a);
    s.addListener(&b);
    s.addListener(&c);
    // The action is already spent when the nested walk reaches A, so nesting stops at one level.
    a.action = [&](Subject* subject) { subject->notifyChanged(); };
    b.action = [&](Subject* subject) { subject->removeListener(&c); };
    s.notifyChanged();
    // Outer: A -> nested (A, B -> removes C, C skipped) -> outer goes on with B; C stays silent.
    EXPECT_EQ(log, (std::vector<std::string> { "A", "A", "B", "B" }));
    EXPECT_FALSE(s.isListening(&c));
}
