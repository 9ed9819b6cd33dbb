#pragma once

class AppContext;
class QTextStream;

// quorvel tools: where each tool was found and FFmpeg's version.
int runToolsCommand(AppContext &context, QTextStream &out, QTextStream &err);
// quorvel install-ffmpeg: downloads and installs FFmpeg and FFprobe into the tools folder.
int runInstallFFmpegCommand(QTextStream &out, QTextStream &err);
