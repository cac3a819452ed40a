/*
 * Answers which capability interfaces an object's run-time class derives from, sends the object's
 * change notification and lists interface names. One macro generates the same group of queries for
 * each interface, and the shorthand templates in the class reach them by passing a null pointer of
 * the wanted type. A separate table of static descriptors holds the names and the reporting order,
 * and getInterfaceNames walks it. A new interface needs an entry in both places.
 */
#include "foundation/slyde/Object.h"

#include "foundation/slyde/Composite.h"
#include "foundation/slyde/Configurable.h"
#include "foundation/slyde/Interface.h"
#include "foundation/slyde/ObjectInterfaces.h"

namespace slyde
{
// Every query is a run-time type test through the virtual Object base; no allocation.
#define SLYDE_DEFINE_OBJECT_QUERIES(T)                                                                                 \
    bool Object::implements(const T*) const { return dynamic_cast<const T*>(this) != nullptr; }                        \
    const T* Object::as(const T*) const { return dynamic_cast<const T*>(this); }                                       \
    T* Object::as(T*) const { return dynamic_cast<T*>(const_cast<Object*>(this)); }                                    \
    T* Object::as(T*) { return dynamic_cast<T*>(this); }                                                               \
    core::Ref<T> Object::asRef(const T*) const { return core::Ref<T>(as(static_cast<T*>(nullptr))); }                  \
    core::Ref<T> Object::asRef(T*) const { return core::Ref<T>(as(static_cast<T*>(nullptr))); }                        \
    core::Ref<T> Object::asRef(T*) { return core::Ref<T>(as(static_cast<T*>(nullptr))); }

// The pointer argument only selects the overload by its type and is never read, so a null one will
// do. T must be a complete class here, because dynamic_cast to a merely declared class does not
// compile. The asRef forms go through as, so a failed test hands Ref a null pointer.
SLYDE_DEFINE_OBJECT_QUERIES(ClonableObject)
SLYDE_DEFINE_OBJECT_QUERIES(Comparable)
SLYDE_DEFINE_OBJECT_QUERIES(Composite)
SLYDE_DEFINE_OBJECT_QUERIES(Configurable)
SLYDE_DEFINE_OBJECT_QUERIES(Editable)
SLYDE_DEFINE_OBJECT_QUERIES(Enumerable)
SLYDE_DEFINE_OBJECT_QUERIES(Logic)
SLYDE_DEFINE_OBJECT_QUERIES(Numeric)
SLYDE_DEFINE_OBJECT_QUERIES(Presentable)
SLYDE_DEFINE_OBJECT_QUERIES(PrettyPrintable)
SLYDE_DEFINE_OBJECT_QUERIES(Classifiable)
SLYDE_DEFINE_OBJECT_QUERIES(Searchable)
SLYDE_DEFINE_OBJECT_QUERIES(Serializable)
SLYDE_DEFINE_OBJECT_QUERIES(Storable)
SLYDE_DEFINE_OBJECT_QUERIES(Variable)

#undef SLYDE_DEFINE_OBJECT_QUERIES

const juce::String& Object::getClassName() const
{
    // Built on the first call and kept until the program ends, so the returned reference outlives
    // the object that was asked.
    static const juce::String name("Object");
    return name;
}

void Object::notifyObjectChanged()
{
    // The listener method is fixed as a template argument; this goes along as the object that
    // changed.
    notifier.notify(this, core::NullaryNotification<Object, ObjectListener, &ObjectListener::objectChanged>());
}

namespace
{
// Constant-initialised, so they exist before any object does and are never destroyed in use.
constinit const Interface<ClonableObject> clonableInterface { "ClonableObject" };
constinit const Interface<Comparable> comparableInterface { "Comparable" };
constinit const Interface<Composite> compositeInterface { "Composite" };
constinit const Interface<Configurable> configurableInterface { "Configurable" };
constinit const Interface<Editable> editableInterface { "Editable" };
constinit const Interface<Enumerable> enumerableInterface { "Enumerable" };
constinit const Interface<Logic> logicInterface { "Logic" };
constinit const Interface<Numeric> numericInterface { "Numeric" };
constinit const Interface<Presentable> presentableInterface { "Presentable" };
constinit const Interface<PrettyPrintable> prettyPrintableInterface { "PrettyPrintable" };
constinit const Interface<Classifiable> classifiableInterface { "Classifiable" };
constinit const Interface<Searchable> searchableInterface { "Searchable" };
constinit const Interface<Serializable> serializableInterface { "Serializable" };
constinit const Interface<Storable> storableInterface { "Storable" };
constinit const Interface<Variable> variableInterface { "Variable" };

// Reporting order; the first four differ from the order of the query operations.
constinit const std::array<const AnyInterface*, numInterfaces> interfaceList {
    &compositeInterface,    &clonableInterface,        &configurableInterface, &comparableInterface,
    &editableInterface,     &enumerableInterface,      &logicInterface,        &numericInterface,
    &presentableInterface,  &prettyPrintableInterface, &classifiableInterface, &searchableInterface,
    &serializableInterface, &storableInterface,        &variableInterface,
};
} // namespace

const std::array<const AnyInterface*, numInterfaces>& getInterfaceList() noexcept { return interfaceList; }

// An object deriving from Numeric, ClonableObject and Composite gives Composite, ClonableObject,
// Numeric: the table's order counts, not the order of derivation.
void Object::getInterfaceNames(const Object* object, juce::StringArray& out)
{
    out.clear();
    // Entries are dereferenced untested, so the table must fill all numInterfaces places; a
    // shorter initialiser list would still compile and leave null pointers at its end.
    for (const auto* descriptor : interfaceList)
        if (descriptor->isImplementedBy(object))
            out.add(descriptor->name);
}
} // namespace slyde
