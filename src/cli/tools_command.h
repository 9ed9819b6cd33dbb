#pragma once

struct CliCommand;

// quorvel tools: where each tool was found and FFmpeg's version.
CliCommand toolsCommand();
// quorvel install-ffmpeg: downloads and installs FFmpeg and FFprobe into the tools folder.
CliCommand installFFmpegCommand();
