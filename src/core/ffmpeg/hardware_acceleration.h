#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

#include <optional>

class ProcessManager;

// Which hardware encoder families (and NVIDIA decoders) the installed FFmpeg offers.
struct HardwareCapabilities
{
    bool hasNvenc = false;
    bool hasNvdec = false;
    bool hasQsv = false;
    bool hasAmf = false;
    bool hasVideoToolbox = false;
    bool hasVaapi = false;
    QStringList encoders;
    QStringList decoders;

    static HardwareCapabilities fromLists(QStringList encoders, QStringList decoders);
    QString toString() const; // "HardwareCapabilities(NVENC, QSV)" or "HardwareCapabilities(none)"
};

// Reads FFmpeg's encoder and decoder lists once and keeps the result.
class HardwareAccelerationDetector final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HardwareAccelerationDetector)

public:
    explicit HardwareAccelerationDetector(QObject *parent = nullptr);

    QCoro::Task<HardwareCapabilities> detect();
    const std::optional<HardwareCapabilities> &capabilities() const { return m_capabilities; }

    // Codec names from an "-encoders"/"-decoders" listing: the second column of each line
    // after the "------" separator.
    static QStringList parseCodecList(const QString &output);

private:
    ProcessManager *m_runner;
    std::optional<HardwareCapabilities> m_capabilities;
};
