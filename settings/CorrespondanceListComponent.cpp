/*
 * Edits the pairing of audio effects with video effects through an XML text held in a property
 * value. The model parses that text into two lists, and the list box asks it for one row component
 * per association. A choice in a combo box travels from the row to the model, which replaces the
 * association and has the component write the whole document back into the value. A change of the
 * value takes the opposite way: the document is read again and the rows are refreshed.
 */
#include "settings/CorrespondanceListComponent.h"

#include "foundation/core/DocumentReader.h"
#include "plinth/widgets/Frame.h"
#include "settings/SettingsLabel.h"

namespace settings
{
namespace
{
// An attribute the element lacks is stored as empty text, so each requested key exists in the set.
juce::PropertySet correspondenceSetOf(const juce::XmlElement& element, std::initializer_list<const char*> keys)
{
    juce::PropertySet set;
    for (const char* key : keys)
        set.setValue(key, element.getStringAttribute(key));
    return set;
}

juce::String correspondenceText(const juce::PropertySet& set, const char* key)
{
    return set.getValue(key, juce::String());
}
} // namespace

//==============================================================================
ComboItem::ComboItem(int rowNumber, const juce::PropertySet& association,
                     const std::vector<juce::PropertySet>& allVideoEffects)
    : videoEffects(allVideoEffects), row(rowNumber), audioName(correspondenceText(association, "audio"))
{
    label = std::make_unique<SettingsLabel>(audioName, audioName);
    comboBox = std::make_unique<juce::ComboBox>(audioName);
    // The item id is the effect's index plus 1, because a combo box uses 0 for no selection.
    // Skipped effects still use up their number: with effect 1 unnamed, effect 2 keeps id 3.
    for (size_t i = 0; i < videoEffects.size(); ++i)
    {
        // The framework takes no empty item text: an effect without a name gets no entry.
        const juce::String name = correspondenceText(videoEffects[i], "video");
        if (name.isNotEmpty())
            comboBox->addItem(name, static_cast<int>(i) + 1);
    }
    update(association);
    comboBox->addListener(this);
    addAndMakeVisible(*label);
    addAndMakeVisible(*comboBox);
}

ComboItem::~ComboItem() { comboBox->removeListener(this); }

void ComboItem::update(const juce::PropertySet& association)
{
    const juce::String video = correspondenceText(association, "video");
    // An id of 0 clears the selection when no effect has the association's name. Of several
    // effects with the same name the last one is selected.
    int id = 0;
    for (size_t i = 0; i < videoEffects.size(); ++i)
        if (correspondenceText(videoEffects[i], "video") == video)
            id = static_cast<int>(i) + 1;
    comboBox->setSelectedId(id, juce::dontSendNotification);
}

juce::PropertySet ComboItem::getAssociation() const
{
    const int id = comboBox->getSelectedId();
    if (id < 1 || id > static_cast<int>(videoEffects.size()))
        return {};
    // Undoes the numbering of the constructor: id 3 is videoEffects[2]. The copy brings the video
    // name and the shader URI along, so the result has the three keys of an association.
    juce::PropertySet chosen(videoEffects[static_cast<size_t>(id - 1)]);
    chosen.setValue("audio", audioName);
    return chosen;
}

void ComboItem::comboBoxChanged(juce::ComboBox*)
{
    // The listener is set after construction, so it can still be null here.
    if (listener != nullptr)
        listener->comboItemChanged(*this);
}

void ComboItem::resized()
{
    const int half = getWidth() / 2;
    // At the row height of 43 the label starts at 0, from (43 - 42) * 0.5 cut to an integer, and
    // the combo box is 21 pixels high.
    label->setBounds(0, static_cast<int>((getHeight() - 42) * 0.5), half, 20);
    comboBox->setBounds(half, 0, juce::jmax(0, getWidth() - half), juce::jmax(0, getHeight() - 22));
}

//==============================================================================
ComboListModel::ComboListModel(FilterUpdater& owner) : updater(&owner) {}

void ComboListModel::readDocument(const juce::String& text)
{
    videoEffects.clear();
    associations.clear();
    const auto document = core::readXml(text);
    if (document == nullptr)
        return;
    if (const auto* all = document->getChildByName("allVideoEffects"))
        for (const auto* effect : all->getChildIterator())
            videoEffects.push_back(correspondenceSetOf(*effect, { "video", "videoShaderUri" }));
    if (const auto* pairs = document->getChildByName("associations"))
        for (const auto* effect : pairs->getChildIterator())
            associations.push_back(correspondenceSetOf(*effect, { "audio", "video", "videoShaderUri" }));
}

juce::String ComboListModel::writeDocument() const
{
    if (videoEffects.empty())
        return {};
    juce::XmlElement root("effects");
    auto* pairs = root.createNewChildElement("associations");
    for (const auto& association : associations)
    {
        auto* effect = pairs->createNewChildElement("effect");
        for (const char* key : { "audio", "video", "videoShaderUri" })
            effect->setAttribute(key, correspondenceText(association, key));
    }
    auto* all = root.createNewChildElement("allVideoEffects");
    for (const auto& videoEffect : videoEffects)
    {
        auto* effect = all->createNewChildElement("effect");
        for (const char* key : { "video", "videoShaderUri" })
            effect->setAttribute(key, correspondenceText(videoEffect, key));
    }
    return root.toString();
}

int ComboListModel::getNumRows() { return static_cast<int>(associations.size()); }

void ComboListModel::paintListBoxItem(int row, juce::Graphics& g, int, int, bool)
{
    // Entries stay in the map after the list has deleted their rows; the safe pointer then reads
    // as null and nothing is painted.
    const auto found = rowItems.find(row);
    if (found != rowItems.end() && found->second != nullptr)
        found->second->paintEntireComponent(g, false);
}

juce::Component* ComboListModel::refreshComponentForRow(int row, bool, juce::Component* existing)
{
    // Rows past the associations show nothing.
    if (!juce::isPositiveAndBelow(row, getNumRows()))
    {
        delete existing;
        return nullptr;
    }
    const auto& association = associations[static_cast<size_t>(row)];
    const auto found = rowItems.find(row);
    // The list passes in a component that must be either returned or deleted here. It is reused
    // just when it is the item last made for this row, since an item's row number is fixed at
    // construction and comboItemChanged stores the choice under that number.
    if (existing != nullptr && found != rowItems.end() && found->second.getComponent() == existing)
    {
        found->second->update(association);
        return existing;
    }
    delete existing;
    auto* item = new ComboItem(row, association, videoEffects);
    item->listener = this;
    rowItems[row] = item;
    return item;
}

void ComboListModel::comboItemChanged(ComboItem& item)
{
    // The document may have been read again with fewer associations since this row was made.
    if (!juce::isPositiveAndBelow(item.getRow(), getNumRows()))
        return;
    // No valid entry chosen (the user cannot do that): the association stays.
    const juce::PropertySet association = item.getAssociation();
    if (!association.containsKey("audio"))
        return;
    // The association must be stored before updateFilter, which writes the document from this
    // list.
    associations[static_cast<size_t>(item.getRow())] = association;
    updater->updateFilter();
}

//==============================================================================
CorrespondanceListComponent::CorrespondanceListComponent(PropertyValue& valueToEdit)
    : PropertyComponent(valueToEdit), model(std::make_unique<ComboListModel>(*this)),
      list(std::make_unique<juce::ListBox>("FilterMaskListBox", nullptr))
{
    model->readDocument(value->getStringValue());
    list->setModel(model.get());
    list->setRowHeight(43);
    addAndMakeVisible(*list);
    resetButton = std::make_unique<juce::TextButton>("Reset Defaults");
    resetButton->addListener(this);
    addAndMakeVisible(*resetButton);
    setSize(540, 380);
    if (value->getStringValue().isEmpty() && value->isEditable())
        *value = juce::String("reload");
}

CorrespondanceListComponent::~CorrespondanceListComponent()
{
    // The list goes before the model, because the list and its rows hold plain pointers to it.
    list.reset();
    model.reset();
    resetButton->removeListener(this);
    resetButton.reset();
}

void CorrespondanceListComponent::propertyValueChangedAsync(const PropertyValue*, int)
{
    // The whole document is read again whatever changed; the list must then be told, as the number
    // of rows may differ.
    model->readDocument(value->getStringValue());
    list->updateContent();
}

void CorrespondanceListComponent::buttonClicked(juce::Button*)
{
    if (value->isEditable())
        *value = juce::String("reload");
}

void CorrespondanceListComponent::updateFilter()
{
    if (value->isEditable())
        *value = model->writeDocument();
}

void CorrespondanceListComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    list->setBounds(0, 0, w, juce::jmax(0, h - 20));
    // At 540 × 380 the list is 360 pixels high and the button covers x from 410 to 540 in the
    // strip of 20 pixels below it.
    const int buttonX = 3 * w / 4 + 5;
    resetButton->setBounds(buttonX, h - 20, juce::jmax(0, w - buttonX), 20);
}

juce::Component* CorrespondanceListPropertyEditor::createComponent(PropertyValue& value) const
{
    auto* frame =
        new plinth::Frame(new CorrespondanceListComponent(value), "Associations", plinth::Frame::defaultInsets);
    frame->setSize(540, 380);
    return frame;
}
} // namespace settings
