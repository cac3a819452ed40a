#pragma once

#include "foundation/core/Notifier.h"
#include "foundation/core/RefCounted.h"

#include <juce_core/juce_core.h>

namespace slyde
{
class Object;
class ClonableObject;
class Comparable;
class Composite;
class Configurable;
class Editable;
class Enumerable;
class Logic;
class Numeric;
class Presentable;
class PrettyPrintable;
class Classifiable;
class Searchable;
class Serializable;
class Storable;
class Variable;

/** Told when an object it listens to has changed. */
class ObjectListener
{
public:
    virtual ~ObjectListener() = default;
    virtual void objectChanged(const Object* object) = 0;
};

// Seven queries per capability interface. They are answered by a run-time type test of the
// object against the interface; no class overrides them.
#define SLYDE_OBJECT_QUERIES(T)                                                                                        \
    /** Whether the object's run-time class derives from T. */                                                         \
    virtual bool implements(const T*) const;                                                                           \
    /** The object viewed as T, or null. The read-only view. */                                                        \
    virtual const T* as(const T*) const;                                                                               \
    /** The same view, writable, from a const object. */                                                               \
    virtual T* as(T*) const;                                                                                           \
    /** The same view, writable: the one used for changes. */                                                          \
    virtual T* as(T*);                                                                                                 \
    /** The view as a counted reference (one reference taken), or null (nothing taken). */                             \
    virtual core::Ref<T> asRef(const T*) const;                                                                        \
    virtual core::Ref<T> asRef(T*) const;                                                                              \
    virtual core::Ref<T> asRef(T*);

/** A reference-counted object that tells listeners when it changed and can be asked at run time
    which capability interfaces it has. Single-threaded except for the reference count. */
class Object : public core::RefCounted
{
public:
    using ObjectNotifier = core::Notifier<Object, ObjectListener, core::Notification<Object, ObjectListener>>;

    Object() = default;
    /** A copy starts afresh: count 0, no listeners. */
    Object(const Object&) : core::RefCounted() {}
    /** Assignment keeps this object's count and listeners. */
    Object& operator=(const Object&) { return *this; }
    ~Object() override = default;

    SLYDE_OBJECT_QUERIES(ClonableObject)
    SLYDE_OBJECT_QUERIES(Comparable)
    SLYDE_OBJECT_QUERIES(Composite)
    SLYDE_OBJECT_QUERIES(Configurable)
    SLYDE_OBJECT_QUERIES(Editable)
    SLYDE_OBJECT_QUERIES(Enumerable)
    SLYDE_OBJECT_QUERIES(Logic)
    SLYDE_OBJECT_QUERIES(Numeric)
    SLYDE_OBJECT_QUERIES(Presentable)
    SLYDE_OBJECT_QUERIES(PrettyPrintable)
    SLYDE_OBJECT_QUERIES(Classifiable)
    SLYDE_OBJECT_QUERIES(Searchable)
    SLYDE_OBJECT_QUERIES(Serializable)
    SLYDE_OBJECT_QUERIES(Storable)
    SLYDE_OBJECT_QUERIES(Variable)

    /** The static text "Object". */
    virtual const juce::String& getClassName() const;

    // Shorthands for the queries above: object.implements<Comparable>(), object.as<Logic>().
    template <typename T>
    bool implements() const
    {
        return implements(static_cast<const T*>(nullptr));
    }
    template <typename T>
    const T* as() const
    {
        return as(static_cast<const T*>(nullptr));
    }
    template <typename T>
    T* as()
    {
        return as(static_cast<T*>(nullptr));
    }
    template <typename T>
    core::Ref<T> asRef()
    {
        return asRef(static_cast<T*>(nullptr));
    }

    /** Deferred while a notification runs (see core::Notifier). */
    void addObjectListener(ObjectListener* listener) { notifier.addListener(listener); }
    void removeObjectListener(ObjectListener* listener) { notifier.removeListener(listener); }
    /** Sends objectChanged (this) to every listener. */
    void notifyObjectChanged();
    int getNumObjectListeners() const { return notifier.getNumListeners(); }

    /** Empties out, then appends the name of every interface the object implements, in the
        registry's reporting order. A null object implements nothing. */
    static void getInterfaceNames(const Object* object, juce::StringArray& out);

private:
    ObjectNotifier notifier;

    JUCE_LEAK_DETECTOR(Object)
};

#undef SLYDE_OBJECT_QUERIES

/** Base of every capability interface. Object is a virtual base, so an object with several
    interfaces still has one count and one notifier. */
class ObjectInterface : public virtual Object
{
};
} // namespace slyde
