/*
 * Carries out the operations of a value type by forwarding them to the object whose pointer the
 * cell holds. A call takes the object from the cell, asks it for the matching capability interface
 * and calls that interface, or returns a neutral result (false, 0, null or empty) when there is no
 * such view. The type keeps no state of its own, and changes go into the object while the cell
 * keeps its pointer, so cells holding the same object see them together.
 */
#include "foundation/slyde/ObjectType.h"

#include "foundation/slyde/Composite.h"
#include "foundation/slyde/Configurable.h"
#include "foundation/slyde/ObjectInterfaces.h"

namespace slyde
{
namespace
{
// Callers keep to the calling protocol (a group's test before its operations), so the views below
// exist; the null checks only keep a broken cell from crashing.
template <typename T>
bool has(const ValueCell& cell)
{
    const Object* object = ObjectType::getObject(cell);
    return object != nullptr && object->implements<T>();
}

// The const Object pointer selects the const form of as, so the caller can reach only the
// interface's const methods.
template <typename T>
const T* readView(const ValueCell& cell)
{
    const Object* object = ObjectType::getObject(cell);
    return object != nullptr ? object->as<T>() : nullptr;
}

// Takes a const cell yet gives a writable view: only the pointer in the cell is const, not the
// object behind it. No reference is taken, so the view is good only while something else keeps the
// object alive.
template <typename T>
T* modifyView(const ValueCell& cell)
{
    Object* object = ObjectType::getObject(cell);
    return object != nullptr ? object->as<T>() : nullptr;
}
} // namespace

// The listener is registered with the object, not with the cell. If the cell is later given
// another object, the listener stays with the old one, so detach while the cell still holds the
// object that was attached to.
void ObjectType::attachListener(const ValueCell& cell, ObjectListener* listener) const
{
    if (Object* object = getObject(cell))
        object->addObjectListener(listener);
}

void ObjectType::detachListener(const ValueCell& cell, ObjectListener* listener) const
{
    if (Object* object = getObject(cell))
        object->removeObjectListener(listener);
}

bool ObjectType::isComposite(const ValueCell& cell) const { return has<Composite>(cell); }

Composite* ObjectType::getComposite(const ValueCell& cell) const { return modifyView<Composite>(cell); }

bool ObjectType::isClonable(const ValueCell& cell) const { return has<ClonableObject>(cell); }

// Passes on the object's own copy; the cell keeps the original and is not pointed at the new
// object.
ClonableObject* ObjectType::clone(const ValueCell& cell) const
{
    const auto* view = readView<ClonableObject>(cell);
    return view != nullptr ? view->clone() : nullptr;
}

bool ObjectType::isComparable(const ValueCell& cell) const { return has<Comparable>(cell); }

bool ObjectType::canCompare(const ValueCell& a, const ValueCell& b) const
{
    // Testing b first means that the object's canCompare is never handed a null pointer from here.
    const auto* other = readView<Comparable>(b);
    if (other == nullptr)
        return false;
    const auto* view = readView<Comparable>(a);
    return view != nullptr && view->canCompare(other);
}

// The view of b is passed on unchecked and is null when b's object is not comparable, so
// canCompare must have answered true for the same pair. A missing view of a gives 0, which reads
// as equal.
int ObjectType::compare(const ValueCell& a, const ValueCell& b) const
{
    const auto* view = readView<Comparable>(a);
    return view != nullptr ? view->compare(readView<Comparable>(b)) : 0;
}

bool ObjectType::isConfigurable(const ValueCell& cell) const { return has<Configurable>(cell); }

Configurable* ObjectType::getConfigurable(const ValueCell& cell) const { return modifyView<Configurable>(cell); }

bool ObjectType::isEditable(const ValueCell& cell) const { return has<Editable>(cell); }

ValueEditor* ObjectType::createEditor(const ValueCell& cell) const
{
    // Editable::createEditor is not const, so this needs the modify view although the cell itself
    // is const.
    auto* view = modifyView<Editable>(cell);
    return view != nullptr ? view->createEditor() : nullptr;
}

bool ObjectType::isOwnEditor(const ValueCell& cell, const ValueEditor* editor) const
{
    const auto* view = readView<Editable>(cell);
    return view != nullptr && view->isOwnEditor(editor);
}

bool ObjectType::isEnumerable(const ValueCell& cell) const { return has<Enumerable>(cell); }

Index ObjectType::getNumItems(const ValueCell& cell) const
{
    const auto* view = readView<Enumerable>(cell);
    return view != nullptr ? view->getNumItems() : Index(0);
}

// A result of 0 can also mean that there is no view; isEnumerable tells the two apart.
Index ObjectType::getItemIndex(const ValueCell& cell) const
{
    const auto* view = readView<Enumerable>(cell);
    return view != nullptr ? view->getItemIndex() : Index(0);
}

// The index is passed on without a range check, and nothing reports whether the object took it.
void ObjectType::setItemIndex(ValueCell& cell, Index index) const
{
    if (auto* view = modifyView<Enumerable>(cell))
        view->setItemIndex(index);
}

bool ObjectType::isLogic(const ValueCell& cell) const { return has<Logic>(cell); }

bool ObjectType::getLogic(const ValueCell& cell) const
{
    const auto* view = readView<Logic>(cell);
    return view != nullptr && view->getLogic();
}

void ObjectType::setLogic(ValueCell& cell, bool logic) const
{
    if (auto* view = modifyView<Logic>(cell))
        view->setLogic(logic);
}

bool ObjectType::isNumeric(const ValueCell& cell) const { return has<Numeric>(cell); }

// Without a Numeric view, out is left as the caller passed it.
void ObjectType::getNumericDescription(const ValueCell& cell, NumericDescription& out) const
{
    if (const auto* view = readView<Numeric>(cell))
        view->getNumericDescription(out);
}

double ObjectType::getNumber(const ValueCell& cell) const
{
    const auto* view = readView<Numeric>(cell);
    return view != nullptr ? view->getNumber() : 0.0;
}

// The number reaches the object unrounded and unclamped: 2.7 arrives as 2.7, where an int held
// inline in a cell would become 2. False means either no Numeric view or a refusal by the object.
bool ObjectType::setNumber(ValueCell& cell, double number) const
{
    auto* view = modifyView<Numeric>(cell);
    return view != nullptr && view->setNumber(number);
}

core::OwnedPtr<NumberFormatter> ObjectType::createNumberFormatter(const ValueCell& cell) const
{
    const auto* view = readView<Numeric>(cell);
    return view != nullptr ? view->createNumberFormatter() : core::OwnedPtr<NumberFormatter>();
}

// The names shift here: drawing belongs to the Presentable interface, while isPresentable and
// present below ask for PrettyPrintable. An object deriving only from Presentable is therefore
// drawable but not presentable.
bool ObjectType::isDrawable(const ValueCell& cell) const { return has<Presentable>(cell); }

void ObjectType::getDrawnSize(const ValueCell& cell, DrawnSize& out, const Style& style) const
{
    if (const auto* view = readView<Presentable>(cell))
        view->getDrawnSize(out, style);
}

void ObjectType::draw(const ValueCell& cell, juce::Graphics& g, const juce::Rectangle<int>& area,
                      const juce::Rectangle<int>& fullArea, const Style& style) const
{
    if (const auto* view = readView<Presentable>(cell))
        view->draw(g, area, fullArea, style);
}

// Null has two meanings: the object is not Presentable, or it is but offers no viewer.
ValueViewer* ObjectType::createViewer(const ValueCell& cell) const
{
    const auto* view = readView<Presentable>(cell);
    return view != nullptr ? view->createViewer() : nullptr;
}

bool ObjectType::isPresentable(const ValueCell& cell) const { return has<PrettyPrintable>(cell); }

juce::String ObjectType::present(const ValueCell& cell) const
{
    const auto* view = readView<PrettyPrintable>(cell);
    return view != nullptr ? view->present() : juce::String();
}

bool ObjectType::isClassifiable(const ValueCell& cell) const { return has<Classifiable>(cell); }

Classifier* ObjectType::createClassifier(const ValueCell& cell) const
{
    const auto* view = readView<Classifiable>(cell);
    return view != nullptr ? view->createClassifier() : nullptr;
}

bool ObjectType::isSearchable(const ValueCell& cell) const { return has<Searchable>(cell); }

// The object does its own matching; there is no fallback to searching the text from present.
bool ObjectType::matchesSearch(const ValueCell& cell, const TextSearch& search) const
{
    const auto* view = readView<Searchable>(cell);
    return view != nullptr && view->matchesSearch(search);
}

bool ObjectType::isSerializable(const ValueCell& cell) const { return has<Serializable>(cell); }

juce::String ObjectType::toString(const ValueCell& cell) const
{
    const auto* view = readView<Serializable>(cell);
    return view != nullptr ? view->toString() : juce::String();
}

// Reads into the existing object instead of making a new one. Without a view the stream is not
// touched; after a failed parse, the state of object and stream is up to the object's class.
bool ObjectType::parse(ValueCell& cell, TokenStream& stream) const
{
    auto* view = modifyView<Serializable>(cell);
    return view != nullptr && view->parse(stream);
}

bool ObjectType::isStorable(const ValueCell& cell) const { return has<Storable>(cell); }

// Read and write are meant from the cell's side: reading the cell stores the object to out, and
// writeStorable restores it from in.
bool ObjectType::readStorable(const ValueCell& cell, juce::OutputStream& out) const
{
    const auto* view = readView<Storable>(cell);
    return view != nullptr && view->storeTo(out);
}

// The cell must already hold an object of a fitting class, since the data is restored into that
// object and none is created here.
bool ObjectType::writeStorable(ValueCell& cell, juce::InputStream& in) const
{
    auto* view = modifyView<Storable>(cell);
    return view != nullptr && view->restoreFrom(in);
}

bool ObjectType::isVariable(const ValueCell& cell) const { return has<Variable>(cell); }

juce::String ObjectType::readVariable(const ValueCell& cell) const
{
    const auto* view = readView<Variable>(cell);
    return view != nullptr ? view->getVariableName() : juce::String();
}

bool ObjectType::readVariableWith(const ValueCell& cell, Value& out) const
{
    const auto* view = readView<Variable>(cell);
    return view != nullptr && view->getVariableValue(out);
}

// The value goes to the variable that the object stands for; it does not replace the object in the
// cell.
bool ObjectType::writeVariable(ValueCell& cell, const Value& value) const
{
    auto* view = modifyView<Variable>(cell);
    return view != nullptr && view->setVariableValue(value);
}
} // namespace slyde
