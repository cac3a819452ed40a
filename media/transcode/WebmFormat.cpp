#include "media/transcode/WebmFormat.h"

#include "media/ffmpeg/AvWrapper.h"
#include "media/transcode/Manager.h"
#include "media/transcode/MuxerQdVideo.h"
#include "media/transcode/VideoEncoderQdVideo.h"

namespace transcode
{
namespace
{
/** The end card: the program's name over a dark gradient, made in code at the frame's size (so
    that drawing it needs no scaling). */
juce::Image webmCreateEndCardPicture()
{
    juce::Image picture(juce::Image::ARGB, WebmFormat::frameWidth, WebmFormat::frameHeight, true);
    juce::Graphics g(picture);
    const auto bounds = picture.getBounds().toFloat();
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff20242c), bounds.getCentre(), juce::Colour(0xff05060a),
                                           bounds.getTopLeft(), true));
    g.fillRect(bounds);
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(180.0f, juce::Font::bold));
    g.drawText("Tarvelion", bounds.withTrimmedBottom(180.0f), juce::Justification::centred);
    g.setColour(juce::Colours::white.withAlpha(0.7f));
    g.setFont(juce::Font(72.0f));
    g.drawText("made live", bounds.withTrimmedTop(300.0f), juce::Justification::centred);
    return picture;
}

void webmClear(juce::Image& frame) { frame.clear(frame.getBounds(), juce::Colours::black); }

bool webmEncode(VideoEncoderQdVideo& encoder, const juce::Image& frame, const WebmFormat::PlannedFrame& planned)
{
    const juce::Image::BitmapData pixels(frame, juce::Image::BitmapData::readOnly);
    // An ARGB image keeps its pixels as B, G, R, A bytes on a little-endian machine.
    return encoder.encodeFrame(pixels.data, frame.getWidth(), frame.getHeight(), planned.timeInMs, planned.frameIndex);
}
} // namespace

WebmFormat::WebmFormat() : VideoFormat("Webm video format", { ".webm" }) {}

WebmFormat::~WebmFormat() = default;

juce::AudioFormat* WebmFormat::getAudioFormat(Manager& manager)
{
    return manager.findOutputAudioFormatForExtension(".ogg");
}

std::vector<WebmFormat::PlannedFrame> WebmFormat::planFrames(const juce::Array<Entry>& entries,
                                                             juce::int64 audioLengthInMs, int endCardSeconds)
{
    std::vector<PlannedFrame> frames;
    // Each frame comes at least 1 ms after the one before: the encoder needs increasing times, and
    // entry times come from outside.
    auto add = [&frames](PlannedFrame::Content content, int entryIndex, juce::int64 timeInMs) {
        if (!frames.empty())
            timeInMs = juce::jmax(timeInMs, frames.back().timeInMs + 1);
        frames.push_back({ content, entryIndex, timeInMs, (int) frames.size() });
    };

    add(PlannedFrame::Content::black, -1, 0);
    add(PlannedFrame::Content::black, -1, 40);
    // Each picture appears, like the black lead-in, 40 ms into its own entry's section.
    for (int i = 0; i < entries.size(); ++i)
        add(PlannedFrame::Content::entry, i, entries.getReference(i).timeInMs + 40);
    add(PlannedFrame::Content::black, -1, audioLengthInMs + 80);
    // The end card follows one frame (40 ms) after that black frame, then one frame per second.
    for (int k = 0; k < endCardSeconds; ++k)
        add(PlannedFrame::Content::endCard, -1, audioLengthInMs + 120 + (juce::int64) k * 1000);
    return frames;
}

void WebmFormat::drawEntry(juce::Image& frame, const Entry& entry)
{
    webmClear(frame);
    const int width = frame.getWidth();
    const int height = frame.getHeight();

    auto text = entry.firstLine;
    if (entry.secondLine.isNotEmpty())
        text << (text.isNotEmpty() ? "\n" : "") << entry.secondLine;
    const int textLeft = entry.firstLine.isNotEmpty() ? juce::roundToInt(width / 3.0) : width;
    const int margin = juce::roundToInt(width / 25.0);

    juce::Graphics g(frame);
    if (entry.picture.isValid())
        g.drawImage(entry.picture, juce::Rectangle<int>(margin, 0, textLeft - 2 * margin, height).toFloat(),
                    juce::RectanglePlacement::centred);

    juce::AttributedString attributed;
    attributed.append(text, juce::Font((float) juce::roundToInt(height / 8.0)), juce::Colours::white);
    juce::TextLayout layout;
    layout.createLayout(attributed, (float) (width - textLeft));
    const float x = (width - textLeft - layout.getWidth()) / 2.0f + textLeft;
    const float y = (height - layout.getHeight()) / 2.0f;
    layout.draw(g, { x, y, width - x, height - y });
}

void WebmFormat::drawEndCard(juce::Image& frame)
{
    juce::Graphics g(frame);
    g.drawImage(webmCreateEndCardPicture(), frame.getBounds().toFloat(), juce::RectanglePlacement::centred);
}

juce::int64 WebmFormat::readAudioLengthInMs(const juce::File& audioFile)
{
    auto& av = ffmpegutils::AvWrapper::getInstance();
    AVFormatContext* context = nullptr;
    if (av.openInput(&context, audioFile.getFullPathName().toRawUTF8(), nullptr, nullptr) < 0)
        return 0;
    juce::int64 length = 0;
    if (av.findStreamInfo(context) >= 0 && context->nb_streams > 0
        && context->streams[0]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && context->duration != AV_NOPTS_VALUE)
        length = context->duration / 1000;
    av.closeInput(&context);
    return length;
}

bool WebmFormat::mux(const juce::File& audioFile, const juce::File& outputFile)
{
    VideoEncoderQdVideo encoder;
    MuxerQdVideo muxer(audioFile.getFullPathName(), outputFile.getFullPathName());
    // The end card lies after the audio's end; stopping with the audio would cut it off.
    muxer.setDurationMode(Muxer::videoMayOutlastAudio);

    const auto audioLength = readAudioLengthInMs(audioFile);
    juce::Image frame(juce::Image::ARGB, frameWidth, frameHeight, true);
    // Without an encoder there would be no readable video to put the sound into.
    if (!encoder.open(outputFile.getFullPathName(), frame.getWidth(), frame.getHeight()))
        return false;

    // Single frames may fail to encode; the muxer's result decides.
    const PlannedFrame* previous = nullptr;
    const auto frames = planFrames(getEntries(), audioLength, getEndCardSeconds());
    for (const auto& planned : frames)
    {
        switch (planned.content)
        {
            case PlannedFrame::Content::black: webmClear(frame); break;
            case PlannedFrame::Content::entry: drawEntry(frame, getEntries().getReference(planned.entryIndex)); break;
            case PlannedFrame::Content::endCard:
                // The end-card frames are alike: the card is drawn once.
                if (previous == nullptr || previous->content != PlannedFrame::Content::endCard)
                    drawEndCard(frame);
                break;
        }
        webmEncode(encoder, frame, planned);
        previous = &planned;
    }
    encoder.close();
    return muxer.muxFiles();
}
} // namespace transcode
