#pragma once

#include "models/enums.h"

#include <QString>
#include <QStringList>

// The constant attributes of the enumerations: display texts (Korean or English), the names
// FFmpeg is given, file extensions and numbers.

namespace quorvel {

QString displayName(VideoCodec codec);
QString encoder(VideoCodec codec); // software encoder after "-c:v"
QString description(VideoCodec codec);
// The encoder for a codec on a hardware family; falls back to the software encoder.
QString getHwEncoder(VideoCodec codec, HardwareAccel accel);

QString displayName(AudioCodec codec);
QString encoder(AudioCodec codec); // after "-c:a"
QString description(AudioCodec codec);

QString displayName(ContainerFormat format);
QString ffmpegFormat(ContainerFormat format); // the muxer name
QStringList extensions(ContainerFormat format); // each with its dot; the first is the primary one
QString primaryExtension(ContainerFormat format);
bool isVideoFormat(ContainerFormat format);
bool isAudioOnly(ContainerFormat format);

QString label(TaskStatus status);
QString icon(TaskStatus status);

QString ffmpegName(EncodingPreset preset);
QString label(EncodingPreset preset);
int speedLevel(EncodingPreset preset); // 1 fastest … 9 slowest

QString displayName(HardwareAccel accel);
QString description(HardwareAccel accel);
// The accelerators this operating system can have, in the order they are offered: VA-API and
// the NVIDIA and Intel encoders on Linux, AMF instead of VA-API on Windows, VideoToolbox alone
// on macOS. Whether the machine has the hardware is for a trial encode to tell.
QList<HardwareAccel> platformAccelerators();

QString label(QualityMode mode);
QString description(QualityMode mode);

QString label(ResolutionPreset preset);
int width(ResolutionPreset preset);
int height(ResolutionPreset preset);

QString label(RotateAngle angle);
int degrees(RotateAngle angle);

QString label(FlipDirection direction);

QString label(TrimMode mode);
QString description(TrimMode mode);

QString label(SortOption option);
bool isAscending(SortOption option);

QString label(PluginCategory category);
QString englishLabel(PluginCategory category);

} // namespace quorvel
