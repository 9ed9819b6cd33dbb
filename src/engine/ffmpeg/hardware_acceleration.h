#pragma once

#include "models/enums.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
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

    // Why FFmpeg cannot use the encoder: it is not built in, or (for a hardware encoder) a
    // one-frame trial encode fails because the hardware or its driver is missing. Nothing when
    // it can, or when the lists could not be read (FFmpeg then says what is wrong itself).
    // Trials are made once per encoder.
    QCoro::Task<std::optional<QString>> unusableReason(QString encoder);
    // Reads (or loads) the encoder list now, so that a later check does not wait for it: the
    // command-line tool lets it run beside the first probes.
    QCoro::Task<> prepareEncoderList();
    const std::optional<HardwareCapabilities> &capabilities() const { return m_capabilities; }

    // Tries each hardware accelerator's H.264 encoder once (trials are kept in the data folder
    // per FFmpeg, so later starts pay nothing) and keeps why each one cannot be used here:
    // being built into FFmpeg says nothing about the machine having the hardware. Emits
    // acceleratorsVerified when done.
    QCoro::Task<QHash<HardwareAccel, QString>> verifyAccelerators();
    // The outcome of the last verification; none before one finished.
    const std::optional<QHash<HardwareAccel, QString>> &acceleratorProblems() const { return m_acceleratorProblems; }
    // The encoder an accelerator's trial uses ("h264_nvenc"); empty for none.
    static QString trialEncoder(HardwareAccel accel);
    // How long a trial may take before it counts as failed for this run (a busy or waking GPU
    // driver); 20 s unless set.
    void setTrialTimeout(std::chrono::milliseconds timeout) { m_trialTimeout = timeout; }

    // Codec names from an "-encoders"/"-decoders" listing: the second column of each line
    // after the "------" separator.
    static QStringList parseCodecList(const QString &output);

Q_SIGNALS:
    void acceleratorsVerified();

private:
    // The names of FFmpeg's encoders: from the detection when it ran, else from a list kept in
    // the data folder for this FFmpeg (same path, size and time), else read now and kept.
    QCoro::Task<QStringList> encoderNames();
    // A file of the data folder's cache named for this FFmpeg (its path, size and time), so
    // a replaced FFmpeg is asked again; empty when there is no data folder.
    static QCoro::Task<QString> cacheFileFor(QString ffmpeg, QString prefix);
    void loadTrials(const QString &file);
    void saveTrials() const;

    ProcessManager *m_runner;
    std::optional<QStringList> m_encoderNames;
    std::optional<HardwareCapabilities> m_capabilities;
    QHash<QString, std::optional<QString>> m_trials;
    QString m_trialFile;
    // Trials that ran out of time: unusable for this run, tried again at the next start.
    QSet<QString> m_unsettledTrials;
    std::chrono::milliseconds m_trialTimeout{20'000};
    std::optional<QHash<HardwareAccel, QString>> m_acceleratorProblems;
};
