#pragma once

// Shared by the settings tests.

#include "settings/PropertyValue.h"
#include "tests/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

#include <functional>
#include <vector>

namespace settings::test
{
using tarvelion::test::pump;
using tarvelion::test::pumpUntil;

/** Records every change notification: the value's text at delivery and whether it came on the
    message thread. */
class RecordingValueListener : public PropertyValueListener
{
public:
    void propertyValueChangedAsync(const PropertyValue* value, int code) override
    {
        texts.add(value->toString());
        codes.push_back(code);
        onMessageThread.push_back(juce::MessageManager::existsAndIsCurrentThread());
    }
    void propertyEditionPermissionChanged(const PropertyValue*) override { ++permissionChanges; }

    int count() const { return texts.size(); }

    juce::StringArray texts;
    std::vector<int> codes;
    std::vector<bool> onMessageThread;
    int permissionChanges = 0;
};

/** A fresh, empty folder under the system's temporary folder, deleted with the object. */
class TemporaryFolder
{
public:
    TemporaryFolder()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("tarvelion-settings-test-" + juce::String(::getpid()), "", false))
    {
        folder.createDirectory();
    }
    ~TemporaryFolder() { folder.deleteRecursively(); }

    juce::File getChildFile(const juce::String& name) const { return folder.getChildFile(name); }
    const juce::File& get() const noexcept { return folder; }

private:
    juce::File folder;
};
} // namespace settings::test
