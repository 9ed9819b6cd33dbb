#pragma once

#include <QList>
#include <QScrollArea>

class CurrentFileCard;
class EditProvider;
class Notice;
class ToolbarButton;
class ChipRow;

// The "회전/뒤집기" tab: a rotation and a mirroring, each chosen from four chips and applied
// by its own button.
class RotateFlipPanel final : public QScrollArea
{
    Q_OBJECT

public:
    explicit RotateFlipPanel(EditProvider &edit, QWidget *parent = nullptr);

    void refresh();

Q_SIGNALS:
    void rotateRequested();
    void flipRequested();

private:
    EditProvider &m_edit;
    CurrentFileCard *m_file;
    ToolbarButton *m_rotate = nullptr;
    ToolbarButton *m_flip = nullptr;
    Notice *m_rotateRefusal = nullptr;
    Notice *m_flipRefusal = nullptr;
    ChipRow *m_angles; // in the order of RotateAngle
    ChipRow *m_directions; // in the order of FlipDirection
};
