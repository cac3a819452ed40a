// Stand-ins: the pad's tempo tools and video controls. They are registered so
// that skins and mappings find them; until their behaviour is built the setters change nothing and
// the getters answer the pad's first values (or, where it is only a reading, the track's).

#include "engine/session/Pad.h"
#include "engine/session/Session.h"

namespace tarvelion_engine
{
// ---------------------------------------------------------------------------------------------------------------------
// Tempo tools

void Pad::setMediaBeatsCount(int) {}

// Reads the track in use: with an audio substitute loaded on the pad, the beats are the
// substitute's and not those of the pad's own media.
int Pad::getMediaBeatsCount() const
{
    const auto* track = getTrackInUse();
    return track != nullptr ? track->getBeats() : 0;
}

void Pad::setMediaBpm(double) {}

// Follows the same track as the beats count, so both readings describe one record. With no track
// it answers 0.0, which a caller must not divide by.
double Pad::getMediaBpmOutput() const
{
    const auto* track = getTrackInUse();
    return track != nullptr ? track->getBpm() : 0.0;
}

void Pad::dropBpm() {}
void Pad::calcBpm() {}
void Pad::toggleBpm() {}
void Pad::doubleBpm() {}
void Pad::halveBpm() {}
bool Pad::getDoubleBpmEnabled() const { return false; }
bool Pad::getHalveBpmEnabled() const { return false; }

// ---------------------------------------------------------------------------------------------------------------------
// Video

void Pad::setMediaVideoCategoryId(int) {}

// Asks the pad's own track and not the track in use: an audio substitute replaces the sound, so it
// must not hide the category of the picture.
int Pad::getMediaVideoCategoryId() const
{
    return sampleTrack != nullptr ? (int) sampleTrack->getVideoCategoryId() : 0;
}

void Pad::setVideoHue(double) {}
void Pad::setVideoContrast(double) {}
void Pad::setVideoBrightness(double) {}
void Pad::setVideoSaturation(double) {}
void Pad::setVideoKeyOnOff(bool) {}
void Pad::setVideoKeyColor(const juce::String&) {}
void Pad::setVideoKeyColorR(double) {}
void Pad::setVideoKeyColorG(double) {}
void Pad::setVideoKeyColorB(double) {}
void Pad::setVideoKeyParam1(double) {}
void Pad::setVideoKeyParam2(double) {}
void Pad::setVideoScale(double) {}
void Pad::setVideoXPosition(double) {}
void Pad::setVideoYPosition(double) {}
// The getters from here on return constants, whatever was set before: after setVideoHue(0.8) this
// still answers 0.5. A setter that starts to store a value needs its getter changed with it.
double Pad::getVideoHue() const { return 0.5; }
double Pad::getVideoContrast() const { return 0.5; }
double Pad::getVideoBrightness() const { return 0.5; }
double Pad::getVideoSaturation() const { return 0.5; }
bool Pad::getVideoKeyOnOff() const { return false; }
double Pad::getVideoKeyColorR() const { return 0.0; }
double Pad::getVideoKeyColorG() const { return 0.0; }
double Pad::getVideoKeyColorB() const { return 0.0; }
double Pad::getVideoKeyParam1() const { return 0.0; }
double Pad::getVideoKeyParam2() const { return 0.0; }
double Pad::getVideoScale() const { return 0.0; }
double Pad::getVideoXPosition() const { return 0.0; }
double Pad::getVideoYPosition() const { return 0.0; }

// The number n picks the slot and is not used in the body. The four templates are defined here and
// not in a header, so other source files can link only to the instances listed at the end.
template <int n>
void Pad::setIsfFloat(double)
{
}

template <int n>
double Pad::getIsfFloat() const
{
    return 0.0;
}

template <int n>
void Pad::setIsfBool(bool)
{
}

template <int n>
bool Pad::getIsfBool() const
{
    return false;
}

// Explicit instances for slots 1 to 4. They must follow the definitions above. A use of slot 5
// elsewhere would compile against the declaration and then fail to link until its four lines are
// added here.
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
