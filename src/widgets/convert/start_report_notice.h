#pragma once

#include <QWidget>

class ConvertProvider;
class Notice;
class QPushButton;

// What the latest start could not do, above the convert page's right side: no FFmpeg to
// start (with the way to install it), or the files that could not be converted and why (with
// a way to put the notice away). Hidden while there is nothing to say.
class StartReportNotice final : public QWidget
{
    Q_OBJECT

public:
    explicit StartReportNotice(ConvertProvider &convert, QWidget *parent = nullptr);

    // The file names and reasons, a line each; past the first few, how many more.
    static QString refusedText(const ConvertProvider &convert);

Q_SIGNALS:
    void installRequested();

private:
    void refresh();

    ConvertProvider &m_convert;
    Notice *m_missing;
    Notice *m_refused;
};
