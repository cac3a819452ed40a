// The picture settings of a pad's video media, stored on its track, and the values of a generator's
// declared inputs, stored on its cell. The pad renders nothing: it stores and tells its listeners.

#include "engine/session/Pad.h"

namespace tarvelion_engine
{
namespace
{
// Both letter cases are listed because containsOnly compares characters exactly.
constexpr const char* videoHexDigits = "0123456789abcdefABCDEF";

/** One 8-bit component of an ARGB colour as 0..1. */
double videoComponent(juce::uint32 argb, int shift) { return (double) ((argb >> shift) & 0xffu) / 255.0; }

/** The colour with one component replaced by v (0..1). */
juce::uint32 videoWithComponent(juce::uint32 argb, int shift, double v)
{
    // The clamp keeps the result within 0..255; a larger number would spill into the neighbouring
    // component once shifted.
    const auto component = (juce::uint32) juce::roundToInt(juce::jlimit(0.0, 1.0, v) * 255.0);
    // Clears the target byte, then sets it: 0x00ff0000 with shift 8 and v 0.5 gives component 128
    // (0x80) and the colour 0x00ff8000.
    return (argb & ~(0xffu << shift)) | (component << shift);
}
} // namespace

// Called after a track setter has returned true, so listeners do not hear of a value the track did
// not take as a change.
void Pad::notifyVideoSettingsChanged()
{
    notifyListeners([this](Listener& l) { l.padVideoSettingsChanged(this); });
}

// Shared path of the nine continuous picture settings. The member pointers name the track's setter
// and the pad's matching getter; they must belong to the same setting as the id, or the control
// would show another setting's value.
void Pad::setTrackVideoValue(uint16_t id, double value, bool (samples::SampleTrack::*set)(float, bool),
                             double (Pad::*get)() const)
{
    // The track takes a float and the autosave flag, and its bool result decides whether listeners
    // are told.
    if (sampleTrack != nullptr && (sampleTrack.get()->*set)((float) value, autoSave))
        notifyVideoSettingsChanged();
    // Published whatever the setter returned, and read back through the getter instead of echoing
    // the argument. The control therefore shows what the track holds, or the getter's fallback
    // when there is no track.
    publishControl(id, control::ControlValue::normal((this->*get)()));
}

// Sends the current value of the picture and generator outputs without storing anything or telling
// the pad's listeners. It works without a track or a cell too, since the getters then give
// fallbacks.
void Pad::publishVideoOutputs()
{
    // Each id is paired with the getter that its setter below also uses; a new continuous setting
    // needs an entry here as well as its setter.
    for (const auto& [id, get] : std::initializer_list<std::pair<uint16_t, double (Pad::*)() const>> {
             { videoHueId, &Pad::getVideoHue },
             { videoContrastId, &Pad::getVideoContrast },
             { videoBrightnessId, &Pad::getVideoBrightness },
             { videoSaturationId, &Pad::getVideoSaturation },
             { videoKeyParam1Id, &Pad::getVideoKeyParam1 },
             { videoKeyParam2Id, &Pad::getVideoKeyParam2 },
             { videoScaleId, &Pad::getVideoScale },
             { videoXPositionId, &Pad::getVideoXPosition },
             { videoYPositionId, &Pad::getVideoYPosition },
         })
        publishControl(id, control::ControlValue::normal((this->*get)()));
    publishLogic(videoKeyOnOffId, getVideoKeyOnOff());
    publishKeyColor();
    publishControl(mediaVideoCategoryIdId, control::ControlValue::integer(getMediaVideoCategoryId()));
    setStringOutput(mediaVideoCategoryId,
                    sampleTrack != nullptr ? sampleTrack->getVideoCategoryName() : juce::String());
    // Stays empty without a track, which keeps that case apart from a track whose size is negative
    // and shows "~".
    juce::String resolution;
    if (sampleTrack != nullptr)
    {
        const int w = sampleTrack->getVideoWidth(), h = sampleTrack->getVideoHeight();
        // One negative dimension is enough for "~"; 1920 and 1080 give "1920x1080".
        resolution = w < 0 || h < 0 ? juce::String("~") : juce::String(w) + "x" + juce::String(h);
    }
    setStringOutput(mediaVideoResolutionId, resolution);
    // The eight generator ids run in pairs, the number first and the switch right after it, so
    // input n starts at the base plus 2 * (n - 1). The setters near the end of the file compute
    // the same offsets, and both places must agree.
    publishControl(videoIsfFloatControl1Id, control::ControlValue::normal(getIsfFloat<1>()));
    publishLogic(videoIsfFloatControl1Id + 1, getIsfBool<1>());
    publishControl(videoIsfFloatControl1Id + 2, control::ControlValue::normal(getIsfFloat<2>()));
    publishLogic(videoIsfFloatControl1Id + 3, getIsfBool<2>());
    publishControl(videoIsfFloatControl1Id + 4, control::ControlValue::normal(getIsfFloat<3>()));
    publishLogic(videoIsfFloatControl1Id + 5, getIsfBool<3>());
    publishControl(videoIsfFloatControl1Id + 6, control::ControlValue::normal(getIsfFloat<4>()));
    publishLogic(videoIsfFloatControl1Id + 7, getIsfBool<4>());
}

// ---------------------------------------------------------------------------------------------------------------------
// Picture settings

int Pad::getMediaVideoCategoryId() const
{
    // 0 stands for no track.
    return sampleTrack != nullptr ? (int) sampleTrack->getVideoCategoryId() : 0;
}

// The id goes out even without a track, read back as 0, so the control does not keep a choice that
// was not stored.
void Pad::setMediaVideoCategoryId(int id)
{
    if (sampleTrack != nullptr)
        sampleTrack->setVideoCategoryId(id, autoSave);
    publishControl(mediaVideoCategoryIdId, control::ControlValue::integer(getMediaVideoCategoryId()));
}

// This setter and the eight after it differ only in the id and the accessor pair they hand to
// setTrackVideoValue, which stores, notifies and publishes.
void Pad::setVideoHue(double v)
{
    setTrackVideoValue(videoHueId, v, &samples::SampleTrack::setVideoHue, &Pad::getVideoHue);
}

void Pad::setVideoContrast(double v)
{
    setTrackVideoValue(videoContrastId, v, &samples::SampleTrack::setVideoContrast, &Pad::getVideoContrast);
}

void Pad::setVideoBrightness(double v)
{
    setTrackVideoValue(videoBrightnessId, v, &samples::SampleTrack::setVideoBrightness, &Pad::getVideoBrightness);
}

void Pad::setVideoSaturation(double v)
{
    setTrackVideoValue(videoSaturationId, v, &samples::SampleTrack::setVideoSaturation, &Pad::getVideoSaturation);
}

void Pad::setVideoKeyParam1(double v)
{
    setTrackVideoValue(videoKeyParam1Id, v, &samples::SampleTrack::setVideoKeyParam1, &Pad::getVideoKeyParam1);
}

void Pad::setVideoKeyParam2(double v)
{
    setTrackVideoValue(videoKeyParam2Id, v, &samples::SampleTrack::setVideoKeyParam2, &Pad::getVideoKeyParam2);
}

void Pad::setVideoScale(double v)
{
    setTrackVideoValue(videoScaleId, v, &samples::SampleTrack::setVideoScale, &Pad::getVideoScale);
}

void Pad::setVideoXPosition(double v)
{
    setTrackVideoValue(videoXPositionId, v, &samples::SampleTrack::setVideoXPosition, &Pad::getVideoXPosition);
}

void Pad::setVideoYPosition(double v)
{
    setTrackVideoValue(videoYPositionId, v, &samples::SampleTrack::setVideoYPosition, &Pad::getVideoYPosition);
}

double Pad::getVideoHue() const { return sampleTrack != nullptr ? (double) sampleTrack->getVideoHue() : 0.5; }

double Pad::getVideoContrast() const { return sampleTrack != nullptr ? (double) sampleTrack->getVideoContrast() : 0.5; }

double Pad::getVideoBrightness() const
{
    return sampleTrack != nullptr ? (double) sampleTrack->getVideoBrightness() : 0.5;
}

double Pad::getVideoSaturation() const
{
    return sampleTrack != nullptr ? (double) sampleTrack->getVideoSaturation() : 0.5;
}

double Pad::getVideoKeyParam1() const
{
    return sampleTrack != nullptr ? (double) sampleTrack->getVideoKeyParam1() : 0.0;
}

double Pad::getVideoKeyParam2() const
{
    return sampleTrack != nullptr ? (double) sampleTrack->getVideoKeyParam2() : 0.0;
}

double Pad::getVideoScale() const { return sampleTrack != nullptr ? (double) sampleTrack->getVideoScale() : 0.0; }

double Pad::getVideoXPosition() const
{
    return sampleTrack != nullptr ? (double) sampleTrack->getVideoXPosition() : 0.0;
}

double Pad::getVideoYPosition() const
{
    return sampleTrack != nullptr ? (double) sampleTrack->getVideoYPosition() : 0.0;
}

// Does not publish the switch itself, unlike the continuous settings; it only stores and, on a
// change reported by the track, tells the listeners.
void Pad::setVideoKeyOnOff(bool on)
{
    if (sampleTrack != nullptr && sampleTrack->setVideoKeyEnabled(on, autoSave))
        notifyVideoSettingsChanged();
}

bool Pad::getVideoKeyOnOff() const { return sampleTrack != nullptr && sampleTrack->isVideoKeyEnabled(); }

// ---------------------------------------------------------------------------------------------------------------------
// Key colour

void Pad::setVideoKeyColor(const juce::String& text)
{
    // Six digits (RGB, alpha 0) or eight (ARGB), all hexadecimal; any other text changes nothing.
    if (sampleTrack != nullptr && (text.length() == 6 || text.length() == 8) && text.containsOnly(videoHexDigits))
        storeKeyColor((juce::uint32) text.getHexValue32());
    // Outside the condition on purpose of the read-back: a text of the wrong length or with other
    // characters is answered with the stored colour.
    publishKeyColor();
}

void Pad::setVideoKeyColorR(double v) { setKeyColorComponent(16, v); }
void Pad::setVideoKeyColorG(double v) { setKeyColorComponent(8, v); }
void Pad::setVideoKeyColorB(double v) { setKeyColorComponent(0, v); }

// The shift selects the byte: 16 red, 8 green, 0 blue. The other three bytes, alpha included, come
// from the stored colour and are kept.
void Pad::setKeyColorComponent(int shift, double v)
{
    if (sampleTrack != nullptr)
        storeKeyColor(videoWithComponent((juce::uint32) sampleTrack->getVideoKeyColor(), shift, v));
    publishKeyColor();
}

// Precondition: sampleTrack is not null. Both callers test it first, and a new caller must do the
// same.
void Pad::storeKeyColor(juce::uint32 argb)
{
    if (sampleTrack->setVideoKeyColor((int) argb, autoSave))
        notifyVideoSettingsChanged();
}

void Pad::publishKeyColor()
{
    // Published also when unchanged: a refused text in the skin's field goes back to the colour.
    const auto text =
        sampleTrack != nullptr ? juce::String::toHexString(sampleTrack->getVideoKeyColor()) : juce::String();
    // The stored text and the published one are set together, so a later read of the output agrees
    // with what was last sent.
    stringOutputs[videoKeyColorId] = text;
    publishControl(videoKeyColorId, control::ControlValue::string(text));
    // The three components follow every colour change, since a new hex text moves them and a moved
    // component changes the text.
    publishControl(videoKeyColorRId, control::ControlValue::normal(getVideoKeyColorR()));
    publishControl(videoKeyColorGId, control::ControlValue::normal(getVideoKeyColorG()));
    publishControl(videoKeyColorBId, control::ControlValue::normal(getVideoKeyColorB()));
}

// The stored int is cast to unsigned before shifting, and the result is the byte divided by 255:
// 0x00ff8000 reads 1.0 for red, about 0.502 for green and 0 for blue.
double Pad::getVideoKeyColorR() const
{
    return sampleTrack != nullptr ? videoComponent((juce::uint32) sampleTrack->getVideoKeyColor(), 16) : 0.0;
}

double Pad::getVideoKeyColorG() const
{
    return sampleTrack != nullptr ? videoComponent((juce::uint32) sampleTrack->getVideoKeyColor(), 8) : 0.0;
}

double Pad::getVideoKeyColorB() const
{
    return sampleTrack != nullptr ? videoComponent((juce::uint32) sampleTrack->getVideoKeyColor(), 0) : 0.0;
}

// ---------------------------------------------------------------------------------------------------------------------
// Generator inputs

void Pad::declareIsfControls(const std::vector<IsfDeclaration>& declarations)
{
    // The order of the declarations matters: the first becomes input 1, the second input 2, and so
    // on. Values are stored by name, however, so reordering the declarations moves a stored value
    // along with its name.
    juce::Array<juce::var> list;
    for (const auto& d : declarations)
    {
        // The var made from it below takes shared ownership through the reference count, so there
        // is no delete.
        auto* object = new juce::DynamicObject();
        object->setProperty("type", d.type);
        object->setProperty("name", d.name);
        object->setProperty("normalValue", d.normalValue);
        list.add(juce::var(object));
    }
    // Replaces the earlier list as a whole; inputs missing from the new one can no longer be read
    // or stored by number.
    isfDeclarations = list;
    setStringOutput(declareIsfControlsId, juce::JSON::toString(isfDeclarations, true));
}

juce::String Pad::getIsfName(int n) const
{
    // Null until an array has been declared, which the check below treats like a number out of
    // range.
    const auto* list = isfDeclarations.getArray();
    // n counts from 1 while the array counts from 0. With two declarations, 1 and 2 are valid and
    // 3 gives an empty name, which storeIsfValue takes as a refusal.
    if (list == nullptr || n < 1 || n > list->size())
        return {};
    return list->getReference(n - 1).getProperty("name", juce::var()).toString();
}

// Looks first for the value stored on the cell under the input's name, then falls back to the
// declared normalValue, and gives 0 when there is no cell or no such input.
juce::var Pad::getIsfValue(int n) const
{
    const auto* list = isfDeclarations.getArray();
    if (samplePad == nullptr || list == nullptr || n < 1 || n > list->size())
        return 0;
    const auto& declaration = list->getReference(n - 1);
    const auto name = getIsfName(n);
    const auto state = samplePad->getGeneratorState();
    // Tests for presence, not for the value, so a stored 0 wins over a declared normalValue of
    // 0.7. The state may be something other than an object, hence the null check.
    if (auto* object = state.getDynamicObject(); object != nullptr && name.isNotEmpty() && object->hasProperty(name))
        return object->getProperty(name);
    return declaration.getProperty("normalValue", 0);
}

void Pad::storeIsfValue(int n, const juce::var& value)
{
    // Only a declared, named input has a place in the state: a value for any other could never be
    // read back.
    const auto name = getIsfName(n);
    if (samplePad == nullptr || name.isEmpty())
        return;
    // Read, modify and write back: the entries of the other inputs stay in the object and are
    // written again with this one.
    auto state = samplePad->getGeneratorState();
    // A cell with no usable state yet gets a fresh object, as the setProperty below needs one.
    if (state.getDynamicObject() == nullptr)
        state = juce::var(new juce::DynamicObject());
    state.getDynamicObject()->setProperty(name, value);
    // The state returns to the cell as one line of JSON, and listeners are told only if the cell
    // reports true.
    if (samplePad->setGeneratorState(juce::JSON::toString(state, true), autoSave))
        notifyListeners([this](Listener& l) { l.padGeneratorStateChanged(this); });
}

// Stores first and then publishes what reads back, so an undeclared input shows 0 instead of the
// refused value. For n = 3 the id is the base plus 4.
template <int n>
void Pad::setIsfFloat(double v)
{
    storeIsfValue(n, v);
    publishControl((uint16_t) (videoIsfFloatControl1Id + 2 * (n - 1)), control::ControlValue::normal(getIsfFloat<n>()));
}

template <int n>
double Pad::getIsfFloat() const
{
    return (double) getIsfValue(n);
}

// Writes the same named entry as setIsfFloat of that number: switching input 2 on makes its float
// read 1.0. The id is one above the float's, so n = 3 gives the base plus 5.
template <int n>
void Pad::setIsfBool(bool on)
{
    storeIsfValue(n, on ? 1 : 0);
    publishLogic((uint16_t) (videoIsfFloatControl1Id + 2 * (n - 1) + 1), getIsfBool<n>());
}

// The conversion to int drops the fraction, so of the values setIsfBool stores, 1 reads on and 0
// off.
template <int n>
bool Pad::getIsfBool() const
{
    return (int) getIsfValue(n) != 0;
}

// The member templates are defined in this file, so other files can link only to the numbers
// instantiated here. A fifth input needs its four lines below and its pair in publishVideoOutputs.
template void Pad::setIsfFloat<1>(double);
template void Pad::setIsfFloat<2>(double);
template void Pad::setIsfFloat<3>(double);
template void Pad::setIsfFloat<4>(double);
template double Pad::getIsfFloat<1>() const;
template double Pad::getIsfFloat<2>() const;
template double Pad::getIsfFloat<3>() const;
template double Pad::getIsfFloat<4>() const;
template void Pad::setIsfBool<1>(bool);
template void Pad::setIsfBool<2>(bool);
template void Pad::setIsfBool<3>(bool);
template void Pad::setIsfBool<4>(bool);
template bool Pad::getIsfBool<1>() const;
template bool Pad::getIsfBool<2>() const;
template bool Pad::getIsfBool<3>() const;
template bool Pad::getIsfBool<4>() const;
} // namespace tarvelion_engine
