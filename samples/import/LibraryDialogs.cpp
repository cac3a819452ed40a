#include "samples/import/LibraryDialogs.h"

#include "samples/Collection.h"
#include "samples/SamplePack.h"
#include "samples/SessionRecording.h"
#include "samples/import/LibraryControllable.h"

namespace tarvelion_engine
{
namespace
{
void dialogLabelSetUp(juce::Component& owner, juce::Label& label, const juce::String& text)
{
    label.setText(text, juce::dontSendNotification);
    label.setJustificationType(juce::Justification::centred);
    label.setColour(juce::Label::textColourId, juce::Colours::white);
    owner.addAndMakeVisible(label);
    owner.setSize(360, 120);
}

samples::Database::DatabaseItem::Ptr dialogRow(const juce::String& id, bool pack)
{
    auto* database = samples::Collection::getInstance().getDatabase();
    if (database == nullptr)
        return nullptr;
    const auto rowId = id.getLargeIntValue();
    return pack ? database->getSamplePack(rowId) : database->getSessionRecording(rowId);
}
} // namespace

RecordDetails::RecordDetails(const juce::String& recordingId)
{
    juce::String text = juce::translate("No recording");
    if (const auto row = dialogRow(recordingId, false))
        text = samples::SessionRecording(row).getName() + " (" + recordingId + ")";
    dialogLabelSetUp(*this, label, text);
}

void RecordDetails::resized() { label.setBounds(getLocalBounds()); }

PackDetails::PackDetails(const juce::String& packId, bool extended)
{
    juce::String text = juce::translate("No pack");
    if (const auto row = dialogRow(packId, true))
    {
        const samples::SamplePack pack(row);
        text = pack.getName() + " (" + packId + ")";
        if (extended)
            text << "\n" << pack.getProductId();
    }
    dialogLabelSetUp(*this, label, text);
}

void PackDetails::resized() { label.setBounds(getLocalBounds()); }

NewPackDetails::NewPackDetails(bool extended)
{
    juce::String text = juce::translate("New pack");
    if (extended)
        text << "\n" << makeProductId(juce::translate("New pack"), getUserPackProductIdPrefix());
    dialogLabelSetUp(*this, label, text);
}

void NewPackDetails::resized() { label.setBounds(getLocalBounds()); }
} // namespace tarvelion_engine
