#pragma once

#include <QScrollArea>

class CurrentFileCard;
class EditProvider;
class Notice;
class SegmentedControl;
class TimeInput;
class ToolbarButton;

// The "트리밍" tab: the part of the file to keep, from a start to an end time, cut either at
// key frames without re-encoding or exactly with re-encoding.
class TrimPanel final : public QScrollArea
{
    Q_OBJECT

public:
    explicit TrimPanel(EditProvider &edit, QWidget *parent = nullptr);

    void refresh();

Q_SIGNALS:
    void applyRequested();

private:
    EditProvider &m_edit;
    CurrentFileCard *m_file;
    TimeInput *m_start;
    TimeInput *m_end;
    SegmentedControl *m_mode;
    ToolbarButton *m_apply;
    Notice *m_refusal;
};
