#pragma once

#include <QObject>
#include <QString>

class CompletionSound;
class ConvertProvider;
class DesktopNotifier;
class SettingsProvider;
struct BatchOutcome;

// Tells the user that a batch of conversions has ended, as the settings ask: a desktop
// notification with the counts, a short sound, the output folder in the file manager. A batch
// the user stopped, or one whose every task was cancelled, is not announced: the user was
// there to see it end.
class CompletionAnnouncer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompletionAnnouncer)

public:
    CompletionAnnouncer(ConvertProvider &convert, const SettingsProvider &settings, DesktopNotifier &notifier,
                        CompletionSound &sound, QObject *parent = nullptr);

    void announce(const BatchOutcome &outcome);

    static QString summaryText(const BatchOutcome &outcome);
    static QString bodyText(const BatchOutcome &outcome);

private:
    const SettingsProvider &m_settings;
    DesktopNotifier &m_notifier;
    CompletionSound &m_sound;
};
