#pragma once

#include "widgets/common/card.h"

#include <optional>

class ElidedLabel;
class IconLabel;
class QLabel;
class QPushButton;
struct MediaInfo;

// The file being edited, at the top of the single-file tabs: a film symbol, the file name with
// the full path and then its length and streams under it, and "변경", which lets the user
// choose another file.
class CurrentFileCard final : public Card
{
    Q_OBJECT

public:
    explicit CurrentFileCard(QWidget *parent = nullptr);

    void setPath(const std::optional<QString> &path);
    // The file's length and what it holds, under its path; nothing while it is being read.
    void setMedia(const std::optional<MediaInfo> &info);
    QString details() const;
    QString fileName() const;
    QString path() const;

Q_SIGNALS:
    void changeRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void recolor();

    ElidedLabel *m_name;
    ElidedLabel *m_path;
    QLabel *m_details;
    QPushButton *m_change;
    IconLabel *m_film;
};
