#pragma once

#include "control/ControllerDocument.h"
#include "foundation/core/RefCounted.h"

#include <memory>

namespace control
{
/** One controller the user can pick: a MIDI controller or a keyboard layout, with its document. */
class Controller : public core::RefCounted
{
public:
    ~Controller() override = default;

    virtual XmlControllerDocument& getDocument() = 0;
    virtual bool isBuiltin() const = 0;
    /** The icon centred in the area, reduced to fit and never enlarged. */
    virtual void drawIcon(juce::Graphics& g, juce::Rectangle<int> area);
    /** A marker for read-only controllers; nothing by default. */
    virtual void drawReadOnlyEmblem(juce::Graphics&, juce::Rectangle<int>) {}

    int32_t getId() { return getDocument().getId(); }
};

/** A read-only controller from a document compiled into the program. */
class BuiltinController : public virtual Controller
{
public:
    BuiltinController(const void* documentData, size_t numBytes);
    ~BuiltinController() override;

    XmlControllerDocument& getDocument() override { return document; }
    bool isBuiltin() const override { return true; }
    /** Draws into the square of the area's width at its top-left corner. */
    void drawIcon(juce::Graphics& g, juce::Rectangle<int> area) override;
    /** The padlock, filling the area. */
    void drawReadOnlyEmblem(juce::Graphics& g, juce::Rectangle<int> area) override;

private:
    XmlControllerDocument document;
    std::unique_ptr<juce::Drawable> emblem;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BuiltinController)
};

/** A controller whose document is a file in a controller folder, saved back automatically. */
class CustomController : public virtual Controller
{
public:
    CustomController(const juce::File& file, int kind, bool kindOnly) : document(file, kind, kindOnly) {}

    XmlControllerDocument& getDocument() override { return document; }
    bool isBuiltin() const override { return false; }

private:
    XmlControllerDocument document;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomController)
};
} // namespace control
