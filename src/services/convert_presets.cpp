/*
 * Turns a preset into a complete ConvertSettings value. Each case picks a container, a video part
 * and an audio part, and the two local helpers join them, leaving the fields they do not set at
 * their defaults. An absent video part makes a sound-only recipe.
 */
#include "services/convert_presets.h"

namespace {
ConvertSettings recipe(ContainerFormat format, std::optional<VideoSettings> video, AudioSettings audio)
{
    ConvertSettings settings;
    settings.outputFormat = format;
    settings.videoSettings = std::move(video);
    settings.audioSettings = std::move(audio);
    return settings;
}

AudioSettings audio(AudioCodec codec, qint64 bitrate)
{
    AudioSettings settings;
    settings.codec = codec;
    settings.bitrate = bitrate;
    return settings;
}
} // namespace

ConvertSettings toSettings(ConvertPreset preset)
{
    switch (preset) {
    case ConvertPreset::smartphone:
        return recipe(ContainerFormat::mp4, VideoSettings::standard(), audio(AudioCodec::aac, 128'000));
    case ConvertPreset::messenger: {
        VideoSettings video;
        video.crf = 28;
        video.resolution = Resolution{720, 480};
        video.preset = EncodingPreset::fast;
        return recipe(ContainerFormat::mp4, video, audio(AudioCodec::aac, 96'000));
    }
    case ConvertPreset::email: {
        VideoSettings video;
        video.qualityMode = QualityMode::targetSize;
        // Megabytes of 10^6 bytes, so estimateOutputSize shows this recipe as 10,000,000 /
        // 1,048,576, about 9.54 MiB.
        video.targetSizeMb = 10.0;
        return recipe(ContainerFormat::mp4, video, audio(AudioCodec::aac, 64'000));
    }
    case ConvertPreset::youtube:
        return recipe(ContainerFormat::mp4, VideoSettings::highQuality(), audio(AudioCodec::aac, 256'000));
    case ConvertPreset::mp3Extract:
        return recipe(ContainerFormat::mp3, std::nullopt, audio(AudioCodec::mp3, 320'000));
    case ConvertPreset::flacExtract:
        return recipe(ContainerFormat::flac, std::nullopt, audio(AudioCodec::flac, 0));
    case ConvertPreset::lossless: {
        VideoSettings video;
        video.copyStream = true;
        // The bitrate still counts for a copied stream: the size estimate falls back on it when
        // the source's own rate is unknown.
        AudioSettings sound = audio(AudioCodec::aac, 128'000);
        sound.copyStream = true;
        return recipe(ContainerFormat::mkv, video, sound);
    }
    }
    // Reached only by a value that no case names, such as a number cast to the enum.
    return recipe(ContainerFormat::mp4, VideoSettings::standard(), AudioSettings{});
}
